/*
 * Turns the bytes of an information file into items, and items back into such bytes. Reading first
 * joins the bytes into 16-bit units, then takes an upper limit from the first count element, then
 * collects item elements in one forward scan until the limit or an incomplete element ends it.
 * Each item is cut to its slot on the way into the list. Nothing is kept between calls, so a
 * result depends only on the bytes given.
 */
#include "app/shell/info_list/info_list.h"

#include "shared/service_settings/portable_file.h"

namespace halvex {
namespace {

constexpr std::u16string_view kCountOpen = u"<Count>";
constexpr std::u16string_view kCountClose = u"</Count>";
constexpr std::u16string_view kItemOpen = u"<Item>";
constexpr std::u16string_view kItemClose = u"</Item>";
// No file of kInfoListMaxBytes holds more items than this; a larger count
// is only a larger lie.
constexpr size_t kCountCeiling = kInfoListMaxBytes / 2;

// Little-endian units of the bytes; an odd last byte is dropped.
std::u16string UnitsOf(std::string_view bytes) {
  std::u16string units(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    // Where char is signed, a byte of 0x80 or more would be sign-extended and spoil the other half
    // of the unit; the casts prevent that. Bytes 41 00 give 0x0041.
    const auto low = static_cast<unsigned char>(bytes[2 * i]);
    const auto high = static_cast<unsigned char>(bytes[2 * i + 1]);
    units[i] = static_cast<char16_t>(low | (high << 8));
  }
  return units;
}

bool IsBlank(char16_t unit) { return unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\n'; }

// The decimal number between the count tags, blanks around it allowed;
// false for anything else.
bool ParseCount(std::u16string_view text, size_t* count) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  if (begin == end) return false;
  size_t value = 0;
  for (size_t i = begin; i < end; ++i) {
    if (text[i] < u'0' || text[i] > u'9') return false;
    value = value * 10 + static_cast<size_t>(text[i] - u'0');
    // Clamping at every digit keeps value at 131072 or less, so the next step reaches at most
    // 1310729 and cannot wrap however long the number is. The loop still runs on, because a later
    // non-digit must reject the count.
    if (value > kCountCeiling) value = kCountCeiling;
  }
  *count = value;
  return true;
}

// The item as its slot holds it: up to the first NUL, at most 127 units,
// and no high surrogate left without its partner by the cut.
std::u16string SlotText(std::u16string_view text) {
  // The NUL cut comes before the length check, so 200 units with a NUL at index 50 become 50 units
  // and need no second cut.
  const size_t nul = text.find(u'\0');
  if (nul != std::u16string_view::npos) text = text.substr(0, nul);
  if (text.size() > kInfoItemUnits - 1) {
    size_t keep = kInfoItemUnits - 1;
    // keep is 127 here, so text[126] is the last unit kept. If it is a high surrogate, its partner
    // lies past the cut, and 126 units are kept instead.
    if (text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF) --keep;
    text = text.substr(0, keep);
  }
  return std::u16string(text);
}

void AppendUnit(std::string* bytes, char16_t unit) {
  // Low byte first, the order UnitsOf reads: 0xFEFF is written as FF FE.
  bytes->push_back(static_cast<char>(unit & 0xFF));
  bytes->push_back(static_cast<char>(unit >> 8));
}

void AppendUnits(std::string* bytes, std::u16string_view units) {
  for (char16_t unit : units) AppendUnit(bytes, unit);
}

}  // namespace

const char16_t* InfoListFileName(InfoListKind kind) {
  return kind == InfoListKind::kPartners ? u"Partners.txt" : u"Thanks.txt";
}

std::u16string InfoListPath(std::u16string_view program_folder, InfoListKind kind) {
  std::u16string path(program_folder);
  path += u"HalvexInformation";
  path.push_back(kPathSeparator);
  path += InfoListFileName(kind);
  return path;
}

InfoList ParseInfoList(std::string_view bytes) {
  InfoList list;
  const std::u16string units = UnitsOf(bytes);
  const std::u16string_view text(units);
  const size_t count_open = text.find(kCountOpen);
  if (count_open == std::u16string_view::npos) return list;
  const size_t count_begin = count_open + kCountOpen.size();
  const size_t count_close = text.find(kCountClose, count_begin);
  if (count_close == std::u16string_view::npos) return list;
  size_t count = 0;
  if (!ParseCount(text.substr(count_begin, count_close - count_begin), &count)) return list;

  size_t position = count_close + kCountClose.size();
  while (list.items.size() < count) {
    const size_t open = text.find(kItemOpen, position);
    if (open == std::u16string_view::npos) break;
    const size_t begin = open + kItemOpen.size();
    // Searching from begin passes over a stray close tag that stands before the item, and makes a
    // nested "<Item>" part of the text.
    const size_t close = text.find(kItemClose, begin);
    if (close == std::u16string_view::npos) break;
    list.items.push_back(SlotText(text.substr(begin, close - begin)));
    position = close + kItemClose.size();
  }
  return list;
}

size_t ReadInfoList(const std::u16string& path, InfoList* list) {
  // Cleared before the read, so a failure cannot leave the items of an earlier file.
  list->items.clear();
  std::string bytes;
  if (!ReadWholeFile(path.c_str(), kInfoListMaxBytes, &bytes)) return 0;
  *list = ParseInfoList(bytes);
  return list->items.size();
}

std::u16string InfoListText(const InfoList& list) {
  std::u16string text;
  for (const std::u16string& item : list.items) {
    text += item;
    text += u"\r\n";
  }
  return text;
}

std::string EncodeInfoList(const std::vector<std::u16string>& items) {
  std::string bytes;
  AppendUnit(&bytes, 0xFEFF);
  AppendUnits(&bytes, kCountOpen);
  for (char digit : std::to_string(items.size())) AppendUnit(&bytes, static_cast<char16_t>(digit));
  AppendUnits(&bytes, kCountClose);
  AppendUnits(&bytes, u"\r\n");
  for (const std::u16string& item : items) {
    AppendUnits(&bytes, kItemOpen);
    AppendUnits(&bytes, item);
    AppendUnits(&bytes, kItemClose);
    AppendUnits(&bytes, u"\r\n");
  }
  return bytes;
}

}  // namespace halvex
