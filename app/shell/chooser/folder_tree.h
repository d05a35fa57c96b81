// The chooser's tree of the device's folders, filled lazily: a folder is
// read when it is expanded and forgotten when it is collapsed, so the next
// expansion shows what it holds then. Portable; the dialog feeds it the
// tree control's notifications.
#pragma once

#include <string>

#include "app/shell/chooser/dir.h"
#include "app/shell/chooser/treeview.h"

namespace chooser {

class FolderTree {
 public:
  FolderTree(TreeControl& tree, FolderSource& source, ChooserReports& reports)
      : tree_(tree), source_(source), reports_(reports) {}

  // Adds the root item "\" (a folder, not yet read); kNoItem on failure.
  TreeItem AddRoot();
  // The tree is about to expand item: it shows the open-folder image and
  // the folder is read into it.
  void Expanding(TreeItem item);
  // The tree is about to collapse item: the closed-folder image.
  void Collapsing(TreeItem item);
  // The tree has collapsed item: its children go.
  void Collapsed(TreeItem item);
  // item became the selection: its full path is the selected path.
  void Selected(TreeItem item);

  // The full path of the item last selected; empty until one is.
  const std::u16string& selected_path() const { return selected_; }

 private:
  TreeControl& tree_;
  FolderSource& source_;
  ChooserReports& reports_;
  std::u16string selected_;
};

}  // namespace chooser
