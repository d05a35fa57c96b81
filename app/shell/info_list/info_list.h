// The lists of the partners and thanks views: "Partners.txt" and
// "Thanks.txt" in the program folder's "HalvexInformation" folder.
//
// A file is UTF-16LE text holding one "<Count>N</Count>" element and then N
// "<Item>text</Item>" elements; anything outside the elements is ignored.
// The reader takes what a file really holds, whatever it claims:
//   - a count larger than the items present gives the items present, a
//     smaller one gives that many items; a count that is no decimal number,
//     or a missing "</Count>", gives an empty list;
//   - an "<Item>" without a later "</Item>" ends the list;
//   - an item is cut to 127 units (its slot holds 128 with the terminator),
//     never inside a surrogate pair, and at its first NUL;
//   - an odd last byte is no unit and is ignored;
//   - a file larger than kInfoListMaxBytes is not read (empty list).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace halvex {

constexpr size_t kInfoItemUnits = 128;  // one slot, terminator included
constexpr size_t kInfoListMaxBytes = 256 * 1024;

enum class InfoListKind { kPartners, kThanks };

// The items of one information file, in file order.
struct InfoList {
  std::vector<std::u16string> items;
};

// The file's name: "Partners.txt" or "Thanks.txt".
const char16_t* InfoListFileName(InfoListKind kind);

// program folder (with its separator) + "HalvexInformation" + separator +
// file name.
std::u16string InfoListPath(std::u16string_view program_folder, InfoListKind kind);

// The items of a file's bytes (rules above).
InfoList ParseInfoList(std::string_view bytes);

// Replaces *list with the items of the file at path; returns their count.
// A file that cannot be opened or read gives an empty list and 0.
size_t ReadInfoList(const std::u16string& path, InfoList* list);

// The text box's text: every item followed by "\r\n", in file order.
std::u16string InfoListText(const InfoList& list);

// The file holding exactly these items (with a byte-order mark), as the
// installed samples are written. Items longer than a slot are written whole.
std::string EncodeInfoList(const std::vector<std::u16string>& items);

}  // namespace halvex
