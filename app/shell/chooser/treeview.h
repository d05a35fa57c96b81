// The folder chooser's tree as the chooser logic sees it: items with a
// text, an image and an expand button, under a parent. The Win32 side puts
// a SysTreeView32 behind this; the tests put a plain in-memory tree.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace chooser {

using TreeItem = std::uintptr_t;
constexpr TreeItem kNoItem = 0;  // as a parent: the tree's top level

// The five images of the tree's image list, in the order of bitmap 154.
enum TreeImage : int {
  kImageOpenFolder = 0,
  kImageFolder = 1,
  kImageProgram = 2,  // a file whose name ends in ".exe"
  kImageCard = 3,     // a storage card's mount point
  kImageFile = 4,
  kTreeImageCount = 5,
};

// Item texts are read with up to this many units (the terminating NUL
// included), as are the paths built from them.
constexpr size_t kTreeTextUnits = 260;

class TreeControl {
 public:
  virtual ~TreeControl() = default;
  // Inserts text under parent in sorted position with image as its normal
  // and selected image; folders get an expand button before their content
  // is read. kNoItem when the insert fails.
  virtual TreeItem Insert(TreeItem parent, std::u16string_view text, int image, bool folder, bool card) = 0;
  virtual bool SetImage(TreeItem item, int image) = 0;
  // Takes the expand button away (the folder has nothing to show).
  virtual bool ClearChildren(TreeItem item) = 0;
  virtual bool IsCard(TreeItem item) const = 0;
  // The item's text, at most kTreeTextUnits - 1 units.
  virtual std::u16string Text(TreeItem item) const = 0;
  virtual TreeItem Parent(TreeItem item) const = 0;
  // Deletes every item under item, so that its next expansion reads the
  // folder again.
  virtual void DeleteChildren(TreeItem item) = 0;
};

// The image of a new item: folders 1 (a card 3), files whose name ends in
// ".exe" without regard to case 2, every other file 4.
int ItemImage(std::u16string_view name, bool folder, bool card);

// "." and "..": listed by the file system, never shown.
bool IsDotEntry(std::u16string_view name);

enum class AddOutcome { kAdded, kSkipped, kFailed };
struct AddResult {
  AddOutcome outcome;
  TreeItem item;  // the new item when kAdded
};

// Adds name under parent (AddTreeItem): "." and ".." are skipped as a
// success without an item.
AddResult AddTreeItem(TreeControl& tree, std::u16string_view name, TreeItem parent, bool folder, bool card = false);

}  // namespace chooser
