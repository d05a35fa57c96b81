/*
 * Runs the scan-folder chooser as a dialog with one tree control filling it. Open creates the
 * dialog and passes the view along, Procedure stores that pointer and dispatches messages through
 * a table, and OnNotify turns tree events into calls on the model. Confirm copies the model's
 * selected path into the shared shell state. Hiding keeps the window and tree for the next Open;
 * Discard destroys them.
 */
#include "app/shell/chooser/ScanDirSettingsWindows.h"

#include "app/shell/command_router.h"
#include "app/shell/drawing.h"
#include "app/shell/menu_bar.h"
#include "app/shell/shell_state.h"
#include "app/shell/views.h"
#include "resources/halvex_rc_ids.h"
#include "shared/text/utf.h"
#include "shared/ui/drawing.h"

// The view is constructed on the first call, and later calls return the same object.
CScanDirView& TheScanDirView() {
  static CScanDirView view;
  return view;
}

const CScanDirView::Handler CScanDirView::kHandlers[] = {
    {WM_INITDIALOG, &CScanDirView::OnInitDialog}, {WM_ACTIVATE, &CScanDirView::OnActivate},
    {WM_COMMAND, &CScanDirView::OnCommand},       {WM_SIZE, &CScanDirView::OnSize},
    {WM_NOTIFY, &CScanDirView::OnNotify},         {WM_ERASEBKGND, &CScanDirView::OnEraseBackground},
};

// Runs every handler of the message. The background is the only message
// whose answer the dialog manager needs (it is erased here, not again).
INT_PTR CALLBACK CScanDirView::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // For this message lparam is the view that Open handed to OpenView.
  if (message == WM_INITDIALOG) SetWindowLongPtrW(window, GWLP_USERDATA, lparam);
  auto* view = reinterpret_cast<CScanDirView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Messages that reach the dialog before WM_INITDIALOG find no stored view and get the default
  // handling.
  if (!view) return FALSE;
  for (const Handler& handler : kHandlers)
    if (handler.message == message) (view->*handler.handle)(window, wparam, lparam);
  // FALSE for WM_INITDIALOG also tells the dialog manager to leave the focus where OnInitDialog
  // put it.
  return message == WM_ERASEBKGND ? TRUE : FALSE;
}

bool CScanDirView::MakeTree(HWND window) {
  HWND tree = chooser::CreateTreeControl(window, GetModuleHandleW(nullptr));
  if (!tree) {
    chooser::ErrorBox(72, L"ScanDirSettingsWindows", GetLastError());
    return false;
  }
  // Attached before the later steps, because DestroyTree finds the window through tree_ and the
  // model works on the tree through it.
  tree_.Attach(tree);
  // Text at the handset's density, as its own controls have.
  font_ = chooser::CreateTreeFont();
  if (font_) SendMessageW(tree, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  int images = 0;
  images_ = chooser::CreateTreeImages(g_shell.resources, GetScreenSize().Short(), &images);
  if (!images_) {
    // The error code is read before DestroyTree, whose calls could overwrite it.
    chooser::ErrorBox(89, L"treeview", GetLastError());
    DestroyTree();
    return false;
  }
  if (images < 3) {
    DestroyTree();
    return false;
  }
  // The control does not take ownership of the image list, so DestroyTree has to free it.
  SendMessageW(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images_));
  if (model_.AddRoot() == chooser::kNoItem) {
    chooser::ErrorBox(121, L"dir", GetLastError());
    return false;
  }
  return true;
}

// The window goes first, as it uses the font and the images. Each handle is cleared after release,
// so a second call does nothing.
void CScanDirView::DestroyTree() {
  if (HWND tree = tree_.window()) DestroyWindow(tree);
  tree_.Attach(nullptr);
  if (images_) ImageList_Destroy(images_);
  images_ = nullptr;
  if (font_) DeleteObject(font_);
  font_ = nullptr;
}

void CScanDirView::OnInitDialog(HWND window, WPARAM, LPARAM) {
  window_ = window;
  if (!ReplaceCurrentMenuBar(window, IDM_CHOOSER_MENU_BAR)) {
    // Open is still waiting in OpenView here, so the handle is cleared before the dialog destroys
    // itself.
    window_ = nullptr;
    DestroyWindow(window);
    return;
  }
  if (MakeTree(window)) SetFocus(tree_.window());
}

void CScanDirView::OnActivate(HWND, WPARAM wparam, LPARAM) {
  // The low word holds the activation state; the high word tells whether the window is minimized.
  if (LOWORD(wparam) != WA_INACTIVE && tree_.window()) SetFocus(tree_.window());
}

void CScanDirView::OnCommand(HWND window, WPARAM wparam, LPARAM lparam) { RouteToCommands(window, wparam, lparam); }

void CScanDirView::OnSize(HWND, WPARAM, LPARAM lparam) {
  if (HWND tree = tree_.window()) MoveWindow(tree, 0, 0, LOWORD(lparam), HIWORD(lparam), TRUE);
}

void CScanDirView::OnNotify(HWND, WPARAM, LPARAM lparam) {
  const auto* header = reinterpret_cast<const NMHDR*>(lparam);
  // The cast below is meant for tree notifications, so those of other controls stop here.
  if (!header || !tree_.window() || header->hwndFrom != tree_.window()) return;
  const auto* change = reinterpret_cast<const NMTREEVIEWW*>(lparam);
  const chooser::TreeItem item = reinterpret_cast<chooser::TreeItem>(change->itemNew.hItem);
  // Masks off modifier flags such as TVE_COLLAPSERESET, so the comparisons below see only the
  // direction.
  const UINT action = change->action & (TVE_COLLAPSE | TVE_EXPAND);
  switch (header->code) {
    case TVN_ITEMEXPANDINGW:
    case TVN_ITEMEXPANDINGA:
      // The model is told before the branch opens, which lets it act on the item first. Procedure
      // answers FALSE, so the expansion is allowed.
      if (action == TVE_EXPAND) model_.Expanding(item);
      if (action == TVE_COLLAPSE) model_.Collapsing(item);
      break;
    case TVN_ITEMEXPANDEDW:
    case TVN_ITEMEXPANDEDA:
      if (action == TVE_COLLAPSE) model_.Collapsed(item);
      break;
    case TVN_SELCHANGEDW:
    case TVN_SELCHANGEDA:
      model_.Selected(item);
      break;
    default:
      break;
  }
}

void CScanDirView::OnEraseBackground(HWND window, WPARAM wparam, LPARAM) {
  // A dialog procedure returns a message's result through DWLP_MSGRESULT; the TRUE from Procedure
  // makes it count.
  SetWindowLongPtrW(window, DWLP_MSGRESULT, EraseWithBackground(window, reinterpret_cast<HDC>(wparam)));
}

HWND CScanDirView::window() const {
  // Tests the dialog's own style bit, whereas IsWindowVisible would also depend on its parents.
  return window_ && (GetWindowLongPtrW(window_, GWL_STYLE) & WS_VISIBLE) ? window_ : nullptr;
}

void CScanDirView::Open() {
  if (window_ && IsWindow(window_)) {
    ShowWindow(window_, SW_SHOW);
    if (tree_.window()) SetFocus(tree_.window());
    ReplaceCurrentMenuBar(window_, IDM_CHOOSER_MENU_BAR);
    CoverMainScreen();
    return;
  }
  window_ = nullptr;
  HWND made = OpenView(IDD_CHOOSER, Procedure, reinterpret_cast<LPARAM>(this));
  // OnInitDialog may have destroyed the dialog already, so a dead handle is not kept.
  window_ = made && IsWindow(made) ? made : nullptr;
}

void CScanDirView::Hide() {
  if (window_) ShowWindow(window_, SW_HIDE);
}

void CScanDirView::Close() {
  Hide();
  ReturnToMainScreen();
}

void CScanDirView::Confirm() {
  // Without a dialog the earlier scan target stays as it is, and the main screen still returns.
  if (window_ && IsWindow(window_)) {
    CopyText(g_shell.scanTarget, MAX_PATH, AsWide(model_.selected_path().c_str()));
    Hide();
  }
  ReturnToMainScreen();
}

void CScanDirView::Discard() {
  DestroyTree();
  HWND window = window_;
  // Cleared before DestroyWindow, so handlers that run during destruction no longer find the
  // window.
  window_ = nullptr;
  if (window) DestroyWindow(window);
}

void OnScanFolderCommand(HWND, UINT, LPARAM, UINT) { TheScanDirView().Open(); }
void OnChooserBackCommand(HWND, UINT, LPARAM, UINT) { TheScanDirView().Close(); }
void OnChooserConfirmCommand(HWND, UINT, LPARAM, UINT) { TheScanDirView().Confirm(); }
