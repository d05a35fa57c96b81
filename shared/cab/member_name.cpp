#include "shared/cab/member_name.h"

#include <algorithm>

#include "shared/cab/cab_layout.h"

namespace halvex::cab {
namespace {

constexpr char16_t kReplacement = u'_';
constexpr char16_t kRefused[] = u"\\/:*?\"<>|";

// Every name Windows opens as a device, whatever extension follows. Member
// name bytes are units of the same value, so the superscript digits that
// Windows also counts (COM¹, LPT³) are the Latin-1 units B9, B2 and B3.
const char16_t* const kDeviceNames[] = {
    u"CON",  u"PRN",  u"AUX",  u"NUL",  u"CONIN$", u"CONOUT$", u"COM0", u"COM1", u"COM2", u"COM3",
    u"COM4", u"COM5", u"COM6", u"COM7", u"COM8",   u"COM9",    u"LPT0", u"LPT1", u"LPT2", u"LPT3",
    u"LPT4", u"LPT5", u"LPT6", u"LPT7", u"LPT8",   u"LPT9",    u"COM\u00B9", u"COM\u00B2", u"COM\u00B3",
    u"LPT\u00B9", u"LPT\u00B2", u"LPT\u00B3"};

bool IsRefusedUnit(char16_t unit) {
  if (unit < 0x20 || unit == 0x7F) return true;
  return std::find(std::begin(kRefused), std::end(kRefused) - 1, unit) != std::end(kRefused) - 1;
}

char16_t Upper(char16_t unit) { return (unit >= u'a' && unit <= u'z') ? unit - (u'a' - u'A') : unit; }

// "CON", "con.txt", "NUL ", "AUX .txt", "Com1.exe": Windows drops trailing
// blanks and dots from the part before the first dot and opens the device.
bool IsDeviceName(const std::u16string& name) {
  std::u16string stem = name.substr(0, name.find(u'.'));
  while (!stem.empty() && (stem.back() == u' ' || stem.back() == u'.')) stem.pop_back();
  for (const char16_t* device : kDeviceNames) {
    const std::u16string d(device);
    if (stem.size() == d.size() &&
        std::equal(stem.begin(), stem.end(), d.begin(), [](char16_t a, char16_t b) { return Upper(a) == b; })) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::u16string SafeMemberFileName(const std::u16string& name) {
  std::u16string safe = name;
  for (char16_t& unit : safe) {
    if (IsRefusedUnit(unit)) unit = kReplacement;
  }
  if (std::all_of(safe.begin(), safe.end(), [](char16_t u) { return u == u'.'; })) {
    safe.assign(std::max<size_t>(safe.size(), 1), kReplacement);
  }
  if (IsDeviceName(safe)) safe.insert(safe.begin(), kReplacement);
  if (safe.size() > kMaxMemberName) safe.resize(kMaxMemberName);
  return safe;
}

}  // namespace halvex::cab
