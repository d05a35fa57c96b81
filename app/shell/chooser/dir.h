// The folder chooser's view of the device's file system: listing one folder
// into the tree (AddFolderContent), the full path of a tree item, and the
// search pattern of a folder. Portable: the listing comes from a
// FolderSource, the reports go to a ChooserReports.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "app/shell/chooser/treeview.h"

namespace chooser {

// The attribute bits of a directory entry that the chooser reads.
constexpr uint32_t kAttributeDirectory = 0x10;
constexpr uint32_t kAttributeTemporary = 0x100;  // a storage card's mount point

// The platform's error codes the chooser tells apart.
constexpr uint32_t kErrorFileNotFound = 2;
constexpr uint32_t kErrorNoMoreFiles = 18;

struct FolderEntry {
  std::u16string name;
  bool folder = false;
  bool card = false;  // a folder carrying the storage-card attribute
};

// An entry from a listing's name (at most max_units units read) and
// attributes.
FolderEntry EntryFromListing(const char16_t* name, size_t max_units, uint32_t attributes);

struct ListResult {
  enum Kind { kListed, kNothing, kFailed } kind;
  uint32_t error;  // the platform's error code when not kListed
};

class FolderSource {
 public:
  virtual ~FolderSource() = default;
  // Lists pattern ("folder\*.*"), handing each entry to each until it
  // returns false; kNothing when the folder has no entry (error 18, or 2
  // for an empty drive), kFailed for any other failure of the first call.
  virtual ListResult List(const std::u16string& pattern, const std::function<bool(const FolderEntry&)>& each) = 0;
};

// Where the chooser's failures go: the debug output and the error box.
class ChooserReports {
 public:
  virtual ~ChooserReports() = default;
  virtual void Debug(const char16_t* text) = 0;
  // ErrorBox: "Generic, Line=%d, File=%s" with the error in the caption.
  virtual void ErrorBox(int line, const char16_t* source, uint32_t error) = 0;
};

// The search pattern of a folder path: path + "\*.*", or "\*.*" for the
// root "\".
std::u16string SearchPattern(const std::u16string& path);

// The full path of item: its text with each parent's text and a backslash
// before it ("\" joins without one). Empty when it would not fit in
// kTreeTextUnits units.
std::u16string FullPath(const TreeControl& tree, TreeItem item);

// Lists pattern into the tree under parent (AddFolderContent). Stops at the
// first failed insert (false). Entries whose full path would not fit in
// kTreeTextUnits units are left out, so every item of the tree has a path
// that the platform can open. When nothing was added the parent loses its
// expand button; a listing that fails for another reason reports to the
// debug output and the error box (false).
bool AddFolderContent(TreeControl& tree, FolderSource& source, ChooserReports& reports, const std::u16string& pattern,
                      TreeItem parent);

}  // namespace chooser
