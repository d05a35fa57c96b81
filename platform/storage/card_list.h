// The device's storage cards: folders of the device root that are mount
// points of a card. The device keeps their names, one per line (UTF-8), in
// "\Windows\StorageCards.txt"; `tools/device card insert/remove` edits it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace storage {

// The card names of a list file's text; blank lines and surrounding blanks
// are dropped, as are names holding a path separator.
std::vector<std::u16string> ParseCardList(std::string_view text);

// The card a device path's own entry is, or -1: "\Storage Card" and
// "\Storage Card\" (also after a drive letter "D:") are card roots;
// "\Storage Card\x" is not. Names compare without regard to case.
int CardRootIndex(const std::vector<std::u16string>& cards, std::u16string_view path);

// Whether path names an entry of the device root ("\\X", "\\X\\", "D:\\X").
bool IsRootEntryPath(std::u16string_view path);

// Whether a listing of folder shows the device root's entries.
bool IsDeviceRootFolder(std::u16string_view folder);

}  // namespace storage
