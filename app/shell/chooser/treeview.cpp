/*
 * Chooses the image for a new row of the folder tree and inserts the row through the TreeControl
 * interface, so the same logic runs over any implementation of it.
 */
#include "app/shell/chooser/treeview.h"

#include "shared/file_types/file_type_rule.h"

namespace chooser {

int ItemImage(std::u16string_view name, bool folder, bool card) {
  if (folder) return card ? kImageCard : kImageFolder;
  return EndsWithIgnoringCase(name, u".exe") ? kImageProgram : kImageFile;
}

bool IsDotEntry(std::u16string_view name) { return name == u"." || name == u".."; }

AddResult AddTreeItem(TreeControl& tree, std::u16string_view name, TreeItem parent, bool folder, bool card) {
  if (IsDotEntry(name)) return {AddOutcome::kSkipped, kNoItem};
  // A card flag on a file is dropped here, so no file gets the card mark.
  const bool is_card = folder && card;
  const TreeItem item = tree.Insert(parent, name, ItemImage(name, folder, is_card), folder, is_card);
  return {item == kNoItem ? AddOutcome::kFailed : AddOutcome::kAdded, item};
}

}  // namespace chooser
