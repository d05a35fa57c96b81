// The soft-key menu bar: a toolbar popup window along the bottom of the
// screen, owned by the window it serves.
#include "platform/aygshell/aygshell.h"

#include <commctrl.h>

namespace {

// The bar keeps its state as properties on its own window, so each bar carries its own set.
// MenuBarProc frees the menu and the font and removes all four when the window goes.
const wchar_t kTargetProp[] = L"HalvexMenuBarTarget";
const wchar_t kMenuProp[] = L"HalvexMenuBarMenu";
const wchar_t kOldProcProp[] = L"HalvexMenuBarProc";
const wchar_t kFontProp[] = L"HalvexMenuBarFont";

// One of the menu's first two items. popup is the item's submenu, null for a plain command; it is
// part of the loaded menu and lives only as long as that menu does.
struct SoftKey {
  UINT id = 0;
  HMENU popup = nullptr;
  wchar_t text[64] = L"";
};

// Reads the item at a position, not the one with a command id, and returns false when the menu has
// none there. A text longer than 63 characters is cut to fit the buffer.
bool ReadSoftKey(HMENU menu, int index, SoftKey* key) {
  MENUITEMINFOW info = {};
  info.cbSize = sizeof info;
  info.fMask = MIIM_ID | MIIM_STRING | MIIM_SUBMENU;
  info.dwTypeData = key->text;
  info.cch = sizeof key->text / sizeof key->text[0];
  if (!GetMenuItemInfoW(menu, index, TRUE, &info)) return false;
  key->id = info.wID;
  key->popup = info.hSubMenu;
  // Menu texts may carry an accelerator marker; a soft key shows none.
  wchar_t* out = key->text;
  // Compacts the text in place, so "E&xit" becomes "Exit". out never gets ahead of in, so no
  // character is overwritten before it is read.
  for (const wchar_t* in = key->text; *in; ++in)
    if (*in != L'&') *out++ = *in;
  *out = 0;
  return true;
}

// Opens the right key's popup upwards, its bottom right corner on the bar's top right corner. The
// chosen item's WM_COMMAND goes to the target window, not to the bar.
void ShowRightMenu(HWND bar) {
  TBBUTTONINFOW info = {};
  info.cbSize = sizeof info;
  info.dwMask = TBIF_BYINDEX | TBIF_LPARAM;
  if (SendMessageW(bar, TB_GETBUTTONINFOW, 1, reinterpret_cast<LPARAM>(&info)) < 0 || !info.lParam) return;
  RECT bar_rect;
  GetWindowRect(bar, &bar_rect);
  HWND target = static_cast<HWND>(GetPropW(bar, kTargetProp));
  TrackPopupMenuEx(reinterpret_cast<HMENU>(info.lParam), TPM_RIGHTALIGN | TPM_BOTTOMALIGN, bar_rect.right,
                   bar_rect.top, target, nullptr);
}

// The button's lParam is the popup handle that AddSoftKeys stored in dwData. It is zero for a
// plain command, whose press is then left to the toolbar.
bool RightKeyHasPopup(HWND bar) {
  TBBUTTONINFOW info = {};
  info.cbSize = sizeof info;
  info.dwMask = TBIF_BYINDEX | TBIF_LPARAM;
  return SendMessageW(bar, TB_GETBUTTONINFOW, 1, reinterpret_cast<LPARAM>(&info)) >= 0 && info.lParam;
}

// Sits in front of the toolbar's own procedure. It handles a press on a right key with a popup,
// cleans up at the end, and passes the rest on to the procedure kept under kOldProcProp.
LRESULT CALLBACK MenuBarProc(HWND bar, UINT message, WPARAM wparam, LPARAM lparam) {
  WNDPROC old = reinterpret_cast<WNDPROC>(GetPropW(bar, kOldProcProp));
  if (message == WM_LBUTTONDOWN) {
    POINT at = {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
    if (SendMessageW(bar, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&at)) == 1 && RightKeyHasPopup(bar)) {
      // The menu opens on the press itself, and the toolbar doesn't get this message, so the press
      // sends no button command of its own.
      ShowRightMenu(bar);
      return 0;
    }
  }
  if (message == WM_NCDESTROY) {
    // Destroying the menu also destroys the submenu that the right key points to, so this must
    // wait until the bar is finished.
    if (HMENU menu = static_cast<HMENU>(GetPropW(bar, kMenuProp))) DestroyMenu(menu);
    if (HFONT font = static_cast<HFONT>(GetPropW(bar, kFontProp))) DeleteObject(font);
    RemovePropW(bar, kMenuProp);
    RemovePropW(bar, kFontProp);
    RemovePropW(bar, kTargetProp);
    RemovePropW(bar, kOldProcProp);
    // old was read at the top, before its property was removed, so the call below can still hand
    // this last message to the toolbar.
    SetWindowLongPtrW(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
  }
  return CallWindowProcW(old, bar, message, wparam, lparam);
}

// For a popup window the parent argument names an owner, so the bar is destroyed along with it.
// The CCS_ styles stop the toolbar from moving or sizing itself, which keeps it at the position
// and height given here.
HWND MakeBarWindow(HWND target, HINSTANCE module) {
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = MenuBarHeight();
  return CreateWindowExW(WS_EX_TOOLWINDOW, TOOLBARCLASSNAMEW, L"",
                         WS_POPUP | WS_VISIBLE | TBSTYLE_FLAT | CCS_NOPARENTALIGN | CCS_NORESIZE |
                             CCS_NODIVIDER,
                         0, FullScreenHeight(), width, height, target, nullptr, module, nullptr);
}

// Soft-key texts scale with the bar, as on the handset's larger screens.
void SetSoftKeyFont(HWND bar) {
  // A negative height asks for the character height without internal leading. A bar 26 pixels high
  // gives 26 * 11 / 20 = 14, one of 52 gives 28.
  HFONT font = CreateFontW(-(MenuBarHeight() * 11 / 20), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS,
                           L"Tahoma");
  if (!font) return;
  // WM_SETFONT doesn't hand over ownership, so the property keeps the font for MenuBarProc to
  // delete.
  SetPropW(bar, kFontProp, font);
  SendMessageW(bar, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

void AddSoftKeys(HWND bar, const SoftKey& left, const SoftKey& right) {
  // A toolbar made with CreateWindowExW must learn the TBBUTTON size before any button is added.
  SendMessageW(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  SetSoftKeyFont(bar);
  SendMessageW(bar, TB_SETBITMAPSIZE, 0, MAKELPARAM(0, 0));
  TBBUTTON buttons[2] = {};
  buttons[0].iBitmap = I_IMAGENONE;
  buttons[0].idCommand = static_cast<int>(left.id);
  buttons[0].fsState = TBSTATE_ENABLED;
  buttons[0].fsStyle = BTNS_BUTTON | BTNS_SHOWTEXT;
  buttons[0].iString = reinterpret_cast<INT_PTR>(left.text);
  buttons[1].iBitmap = I_IMAGENONE;
  // A right key without a popup is a plain command, like the left one.
  buttons[1].idCommand = right.popup ? static_cast<int>(kMenuBarPopupButtonId) : static_cast<int>(right.id);
  buttons[1].fsState = TBSTATE_ENABLED;
  buttons[1].fsStyle = BTNS_BUTTON | BTNS_SHOWTEXT;
  // ShowRightMenu and RightKeyHasPopup read this handle back as the button's lParam.
  buttons[1].dwData = reinterpret_cast<DWORD_PTR>(right.popup);
  buttons[1].iString = reinterpret_cast<INT_PTR>(right.text);
  SendMessageW(bar, TB_ADDBUTTONSW, 2, reinterpret_cast<LPARAM>(buttons));
  const int half = GetSystemMetrics(SM_CXSCREEN) / 2;
  // Equal minimum and maximum widths fix each key at half the screen: 120 pixels on a screen 240
  // wide.
  SendMessageW(bar, TB_SETBUTTONWIDTH, 0, MAKELPARAM(half, half));
  SendMessageW(bar, TB_SETBUTTONSIZE, 0, MAKELPARAM(half, MenuBarHeight()));
}

}  // namespace

int MenuBarHeight() { return GetSystemMetrics(SM_CYSCREEN) * 26 / 320; }

int FullScreenHeight() { return GetSystemMetrics(SM_CYSCREEN) - MenuBarHeight(); }

// Builds the bar from a menu resource whose first two items become the left and right keys. Once
// the arguments are accepted, hwndMB is null on every failure and is set only when the bar is
// complete.
BOOL SHCreateMenuBar(SHMENUBARINFO* info) {
  if (!info || info->cbSize != sizeof(SHMENUBARINFO)) return FALSE;
  info->hwndMB = nullptr;
  if (!(info->dwFlags & SHCMBF_HMENU)) return FALSE;
  HMENU menu = LoadMenuW(info->hInstRes, MAKEINTRESOURCEW(info->nToolBarId));
  if (!menu) return FALSE;
  SoftKey left, right;
  // Until the bar exists the menu belongs to this function, so each failing path from here on
  // destroys it.
  if (GetMenuItemCount(menu) < 2 || !ReadSoftKey(menu, 0, &left) || !ReadSoftKey(menu, 1, &right)) {
    DestroyMenu(menu);
    return FALSE;
  }
  HWND bar = MakeBarWindow(info->hwndParent, info->hInstRes);
  if (!bar) {
    DestroyMenu(menu);
    return FALSE;
  }
  SetPropW(bar, kMenuProp, menu);
  SetPropW(bar, kTargetProp, info->hwndParent);
  // The old procedure must be stored before MenuBarProc is installed, since MenuBarProc looks it
  // up for each message it gets.
  SetPropW(bar, kOldProcProp, reinterpret_cast<HANDLE>(GetWindowLongPtrW(bar, GWLP_WNDPROC)));
  SetWindowLongPtrW(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MenuBarProc));
  // The left key's WM_COMMAND goes to the window the bar serves.
  SendMessageW(bar, TB_SETPARENT, reinterpret_cast<WPARAM>(info->hwndParent), 0);
  AddSoftKeys(bar, left, right);
  if (info->dwFlags & SHCMBF_HIDDEN) ShowWindow(bar, SW_HIDE);
  info->hwndMB = bar;
  return TRUE;
}
