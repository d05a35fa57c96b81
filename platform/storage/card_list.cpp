/*
 * Turns the text of a card list into names and decides whether a path is one of those cards,
 * working on strings without touching the file system. Path checks first drop a drive prefix;
 * RootEntryName then reduces the path to a single component, which CardRootIndex compares with the
 * list.
 */
#include "platform/storage/card_list.h"

#include "shared/text/utf.h"

namespace storage {
namespace {

// Folds ASCII letters alone, so an accented letter matches just its exact form.
char16_t Fold(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c; }

bool SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

// Drops "X:" from the front of a path.
std::u16string_view WithoutDrive(std::u16string_view path) {
  if (path.size() >= 2 && path[1] == u':') path.remove_prefix(2);
  return path;
}

std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && (text.front() == u' ' || text.front() == u'\t' || text.front() == u'\r')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t' || text.back() == u'\r')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::vector<std::u16string> ParseCardList(std::string_view text) {
  std::vector<std::u16string> cards;
  const std::u16string wide = halvex::Utf8ToUtf16(text);
  size_t start = 0;
  // start may equal the size, which yields one empty last line that is dropped; end + 1 then
  // passes the size and ends the loop.
  while (start <= wide.size()) {
    size_t end = wide.find(u'\n', start);
    if (end == std::u16string::npos) end = wide.size();
    const std::u16string_view name = Trim(std::u16string_view(wide).substr(start, end - start));
    if (!name.empty() && name.find(u'\\') == std::u16string_view::npos && name.find(u'/') == std::u16string_view::npos)
      cards.emplace_back(name);
    start = end + 1;
  }
  return cards;
}

namespace {

// The name of a root entry's path, or an empty view.
std::u16string_view RootEntryName(std::u16string_view path) {
  // "D:\Card2\" becomes "\Card2\", then "Card2\", then "Card2". "\" ends up empty, and "\Storage
  // Card\x" still holds a separator, so both count as no root entry.
  path = WithoutDrive(path);
  if (path.empty() || path.front() != u'\\') return {};
  path.remove_prefix(1);
  if (!path.empty() && path.back() == u'\\') path.remove_suffix(1);
  if (path.find(u'\\') != std::u16string_view::npos) return {};
  return path;
}

}  // namespace

bool IsRootEntryPath(std::u16string_view path) { return !RootEntryName(path).empty(); }

int CardRootIndex(const std::vector<std::u16string>& cards, std::u16string_view path) {
  path = RootEntryName(path);
  if (path.empty()) return -1;
  // With duplicate names the first index wins.
  for (size_t i = 0; i < cards.size(); ++i)
    if (SameName(cards[i], path)) return static_cast<int>(i);
  return -1;
}

bool IsDeviceRootFolder(std::u16string_view folder) {
  folder = WithoutDrive(folder);
  // An empty folder, or a bare "D:", also counts as the root.
  return folder == u"\\" || folder.empty();
}

}  // namespace storage
