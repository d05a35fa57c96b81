/*
 * Turns a name stored in a cabinet into one usable as a single file name: refused units become
 * underscores, a name of dots alone is replaced, a device name gets a prefix and the result is cut
 * to kMaxMemberName units.
 */
#include "app/scanning/cab/member_name.h"

#include <algorithm>

#include "app/scanning/cab/cab_layout.h"

namespace halvex::cab {
namespace {

constexpr char16_t kReplacement = u'_';
constexpr char16_t kRefused[] = u"\\/:*?\"<>|";

const char* const kDeviceNames[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4",
                                    "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
                                    "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

bool IsRefusedUnit(char16_t unit) {
  if (unit < 0x20 || unit == 0x7F) return true;
  // The end is moved back by one to leave the array's terminator out of the search.
  return std::find(std::begin(kRefused), std::end(kRefused) - 1, unit) != std::end(kRefused) - 1;
}

char16_t Upper(char16_t unit) { return (unit >= u'a' && unit <= u'z') ? unit - (u'a' - u'A') : unit; }

// "CON", "con.txt", "Com1.exe": Windows opens the device whatever follows.
bool IsDeviceName(const std::u16string& name) {
  const size_t dot = name.find(u'.');
  const std::u16string stem = name.substr(0, dot);
  for (const char* device : kDeviceNames) {
    const std::string d(device);
    if (stem.size() != d.size()) continue;
    if (std::equal(stem.begin(), stem.end(), d.begin(), [](char16_t a, char b) { return Upper(a) == b; })) return true;
  }
  return false;
}

}  // namespace

std::u16string SafeMemberFileName(const std::u16string& name) {
  std::u16string safe = name;
  for (char16_t& unit : safe) {
    if (IsRefusedUnit(unit)) unit = kReplacement;
  }
  // all_of is true for an empty name too, hence the minimum of one: "" becomes "_" and ".."
  // becomes "__".
  if (std::all_of(safe.begin(), safe.end(), [](char16_t u) { return u == u'.'; })) {
    safe.assign(std::max<size_t>(safe.size(), 1), kReplacement);
  }
  // Done before the cut, so the extra unit counts towards the limit: "con.txt" becomes "_con.txt".
  if (IsDeviceName(safe)) safe.insert(safe.begin(), kReplacement);
  if (safe.size() > kMaxMemberName) safe.resize(kMaxMemberName);
  return safe;
}

}  // namespace halvex::cab
