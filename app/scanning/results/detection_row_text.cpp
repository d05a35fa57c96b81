/*
 * Puts a row's text together from the list's separate columns: Description picks the wording by
 * status, then DetectionItemText adds a recorded outcome and cuts the result to the caller's
 * limit.
 */
#include "app/scanning/results/detection_row_text.h"

#include "app/scanning/results/detection_list.h"

namespace {

// "name (folder)" for a path; a file in the root has the folder "\".
std::u16string NameThenFolder(const std::u16string& path) {
  const size_t slash = path.find_last_of(u"\\/");
  if (slash == std::u16string::npos) return path;
  // For "\a.exe" the slash is at index 0 and is itself the folder.
  const std::u16string folder = slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
  return path.substr(slash + 1) + u" (" + folder + u")";
}

std::u16string Description(const DetectionList& list, uint32_t row) {
  // The caller has already checked the row, as a null path could not become a string.
  const std::u16string path(list.path(row));
  const std::u16string detail(list.detail(row));
  switch (list.status(row)) {
    case kDetectionTextMessage:
      return detail.empty() ? path : detail + u" (" + path + u")";
    case kDetectionCabinetMember:
      return detail.empty() ? NameThenFolder(path) : detail + u" in " + NameThenFolder(path);
    default:
      return NameThenFolder(path);
  }
}

}  // namespace

std::u16string DetectionItemText(const DetectionList& list, uint32_t row, size_t units) {
  if (row >= list.count() || units == 0) return std::u16string();
  const std::u16string outcome(list.outcome(row));
  std::u16string text = Description(list, row);
  // Added before the cut, so an overlong text keeps its outcome and loses its end.
  if (!outcome.empty()) text = outcome + u": " + text;
  if (text.size() > units - 1) text.resize(units - 1);
  return text;
}
