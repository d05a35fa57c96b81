// The scan-folder chooser (dialog 129, command 128): a tree of the device's
// folders and files from the root "\", read as the user opens them. Its
// confirmation makes the selected item the target of the next scan job; it
// starts no scan. Leaving it hides it, so the tree keeps its state until the
// program ends (the shutdown destroys it).
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "app/help/help_anchors.h"
#include "app/shell/chooser/dir_win.h"
#include "app/shell/chooser/folder_tree.h"
#include "app/shell/chooser/treeview_win.h"
#include "app/shell/view_registry.h"

class CScanDirView : public SecondaryView {
 public:
  // Command 128: makes the chooser, or shows the hidden one again with its
  // tree focused and its menu bar; the main screen goes under it.
  void Open();
  // The chooser while it is shown (a hidden chooser is no open view).
  HWND window() const override;
  // Command 40134 (and CloseSecondaryView): hides it and goes back to the
  // main screen.
  void Close() override;
  // The shutdown: destroys the tree, the chooser and the tree's images.
  void Discard() override;
  HWND FocusTarget() const override { return tree_.window(); }
  const char16_t* HelpAnchor() const override { return help::kScanVirus; }
  // Command 40135: the selected path becomes the scan target (when the
  // chooser exists), then as Close.
  void Confirm();

  // The chooser's window whether shown or hidden, and its tree.
  HWND dialog() const { return window_; }
  HWND tree() const { return tree_.window(); }
  const std::u16string& selected_path() const { return model_.selected_path(); }

 private:
  struct Handler {
    UINT message;
    void (CScanDirView::*handle)(HWND window, WPARAM wparam, LPARAM lparam);
  };
  static const Handler kHandlers[];
  static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  void OnInitDialog(HWND window, WPARAM wparam, LPARAM lparam);
  void OnActivate(HWND window, WPARAM wparam, LPARAM lparam);
  void OnCommand(HWND window, WPARAM wparam, LPARAM lparam);
  void OnSize(HWND window, WPARAM wparam, LPARAM lparam);
  void OnNotify(HWND window, WPARAM wparam, LPARAM lparam);
  void OnEraseBackground(HWND window, WPARAM wparam, LPARAM lparam);
  bool MakeTree(HWND window);
  void DestroyTree();
  void Hide();

  HWND window_ = nullptr;
  HIMAGELIST images_ = nullptr;
  HFONT font_ = nullptr;
  chooser::CTreeViewControl tree_;
  chooser::CDeviceFolders folders_;
  chooser::CChooserReports reports_;
  chooser::FolderTree model_{tree_, folders_, reports_};
};

// The one chooser of the program.
CScanDirView& TheScanDirView();

void OnScanFolderCommand(HWND window, UINT id, LPARAM lparam, UINT code);
void OnChooserBackCommand(HWND window, UINT id, LPARAM lparam, UINT code);
void OnChooserConfirmCommand(HWND window, UINT id, LPARAM lparam, UINT code);
