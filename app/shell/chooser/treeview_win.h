// The chooser's tree on the platform: a SysTreeView32 (control 101) and its
// image list cut from bitmap 154.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "app/shell/chooser/treeview.h"

namespace chooser {

constexpr int kTreeControlId = 101;
constexpr COLORREF kTreeMaskColour = RGB(0, 255, 0);

// The tree control behind the chooser's logic. Items carry 1 in their
// lParam when they are a storage card.
class CTreeViewControl : public TreeControl {
 public:
  explicit CTreeViewControl(HWND tree = nullptr) : tree_(tree) {}
  void Attach(HWND tree) { tree_ = tree; }
  HWND window() const { return tree_; }

  TreeItem Insert(TreeItem parent, std::u16string_view text, int image, bool folder, bool card) override;
  bool SetImage(TreeItem item, int image) override;
  bool ClearChildren(TreeItem item) override;
  bool IsCard(TreeItem item) const override;
  std::u16string Text(TreeItem item) const override;
  TreeItem Parent(TreeItem item) const override;
  void DeleteChildren(TreeItem item) override;

 private:
  HWND tree_;
};

// The tree control: a visible child of dialog with buttons and lines, over
// the dialog's client area less the dialog frame and edge; null on failure.
HWND CreateTreeControl(HWND dialog, HINSTANCE instance);

// The tree's font: the handset's smallest text size at its density; the
// caller deletes it.
HFONT CreateTreeFont();

// The image sizes for a screen whose shorter side is short_side.
SIZE TreeImageSize(int short_side);

// The image list from bitmap 154 of resources, stretched to five images of
// TreeImageSize; null when the bitmap cannot be added. *images gets the
// number of images it holds.
HIMAGELIST CreateTreeImages(HMODULE resources, int short_side, int* images);

}  // namespace chooser
