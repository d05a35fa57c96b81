#include "app/shell/chooser/folder_tree.h"

namespace chooser {

TreeItem FolderTree::AddRoot() {
  const AddResult root = AddTreeItem(tree_, u"\\", kNoItem, true);
  return root.outcome == AddOutcome::kAdded ? root.item : kNoItem;
}

// A storage card keeps its own image whether open or closed.
void FolderTree::Expanding(TreeItem item) {
  if (!tree_.IsCard(item)) tree_.SetImage(item, kImageOpenFolder);
  tree_.DeleteChildren(item);  // never listed twice, however the tree was opened
  const std::u16string path = FullPath(tree_, item);
  if (path.empty()) {
    tree_.ClearChildren(item);
    return;
  }
  AddFolderContent(tree_, source_, reports_, SearchPattern(path), item);
}

void FolderTree::Collapsing(TreeItem item) {
  if (!tree_.IsCard(item)) tree_.SetImage(item, kImageFolder);
}

void FolderTree::Collapsed(TreeItem item) { tree_.DeleteChildren(item); }

void FolderTree::Selected(TreeItem item) { selected_ = FullPath(tree_, item); }

}  // namespace chooser
