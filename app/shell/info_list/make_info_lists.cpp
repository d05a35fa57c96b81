// Writes the installed "Partners.txt" and "Thanks.txt" into a program
// folder's "HalvexInformation" folder from their UTF-8 item lists (one item
// a line; blank lines and '#' lines skipped).
//
//   make_info_lists PROGRAM_FOLDER PARTNERS_LIST THANKS_LIST
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "app/shell/info_list/info_list.h"
#include "shared/service_settings/portable_file.h"
#include "shared/text/utf.h"

namespace {

// Appends the kept lines to *items. After a failure the vector may hold the lines before the bad
// one, so the caller must not use it.
bool ReadItems(const char* path, std::vector<std::u16string>* items) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    // Done before the blank test, so that a line holding only a carriage return counts as blank.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::u16string item = halvex::Utf8ToUtf16(line);
    // The length is taken after conversion, in the units a slot is measured in: 127 pass, 128 stop
    // the run, where the reader would cut the item.
    if (item.size() >= halvex::kInfoItemUnits) {
      std::fprintf(stderr, "make_info_lists: %s: an item longer than %zu units\n", path, halvex::kInfoItemUnits - 1);
      return false;
    }
    items->push_back(std::move(item));
  }
  return true;
}

bool WriteList(const std::u16string& folder, halvex::InfoListKind kind, const char* source) {
  std::vector<std::u16string> items;
  if (!ReadItems(source, &items)) return false;
  return halvex::WriteWholeFile(halvex::InfoListPath(folder, kind).c_str(), halvex::EncodeInfoList(items));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_info_lists PROGRAM_FOLDER PARTNERS_LIST THANKS_LIST\n");
    return 2;
  }
  std::u16string folder = halvex::Utf8ToUtf16(argv[1]);
  // InfoListPath joins the folder name directly, so the separator has to be there already.
  if (folder.empty() || folder.back() != u'/') folder.push_back(u'/');
  std::error_code ec;
  // With an error_code the call reports failure without throwing.
  std::filesystem::create_directories(std::filesystem::path(std::string(argv[1])) / "HalvexInformation", ec);
  // A failed partners list stops the run before thanks; a failed thanks list leaves the new
  // partners file in place.
  if (!WriteList(folder, halvex::InfoListKind::kPartners, argv[2]) ||
      !WriteList(folder, halvex::InfoListKind::kThanks, argv[3])) {
    std::fprintf(stderr, "make_info_lists: cannot write the lists into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
