/*
 * Opens, sizes, saves and tears down the settings dialog and the property sheet inside it. Open
 * creates the view, whose WM_INITDIALOG runs Initialise to build the sheet; the pages then report
 * through OnPageNotify, which keeps their windows and counts the pages shown. Saving goes either
 * through Save, in one pass over the pages, or through the sheet's PSN_APPLY to each page, and
 * both end in Close. Reset has to run before the sheet is made and again once the window is gone.
 */
#include "app/shell/settings_dialog/settings_dialog.h"

#include <prsht.h>

#include "app/log/write_log.h"
#include "app/shell/command_router.h"
#include "app/shell/drawing.h"
#include "app/shell/settings_dialog/page_saves.h"
#include "app/shell/settings_dialog/settings_pages.h"
#include "app/shell/shell_state.h"
#include "app/shell/views.h"
#include "platform/aygshell/aygshell.h"
#include "platform/prsht/property_sheet.h"
#include "resources/halvex_rc_ids.h"

namespace {

// The handset's header flags of the settings sheet (0x2500).
constexpr DWORD kSheetFlags = PSH_MAXIMIZE | PSH_MODELESS | PSH_USECALLBACK;

// SaveLogPage empties the vector it is given, so it gets a copy, and the dialog's own list is
// freed afterwards. Another save before the page initialises again would find no entries and leave
// the connection choice alone.
void SaveLogAndNetworkPage(HWND page) {
  std::vector<ConnectionEntry> list = TheSettingsDialog().connections();
  SaveLogPage(page, &list);
  TheSettingsDialog().FreeConnections();
}

// In the order the save command saves them. The schedule page's save
// comes with the scheduler's date rule and timer.
void (*const kPageSaves[kSettingsPageCount])(HWND page) = {SaveScanPage, SaveProtectionPage, nullptr,
                                                           SaveLogAndNetworkPage};

// The input panel goes down before the dialog opens.
void LowerInputPanel(HWND from) {
  SIPINFO sip = {};
  // SipGetInfo needs the size filled in beforehand; if the call fails, the panel is left as it is.
  sip.cbSize = sizeof sip;
  if (SipGetInfo(&sip) && (sip.fdwFlags & SIPF_ON)) SHSipPreference(from, SIP_FORCEDOWN);
}

}  // namespace

// The dialog's messages, dispatched through a constant table.
struct SettingsDialogMessages {
  using Handler = INT_PTR (*)(CSettingsDialog* dialog, HWND window, WPARAM wparam, LPARAM lparam);
  struct Entry {
    UINT message;
    Handler handle;
  };

  // The return value of WM_INITDIALOG only decides the default focus and cannot report a failure,
  // so the window is destroyed here. window_, set by Initialise, is cleared before that.
  static INT_PTR OnInitDialog(CSettingsDialog* dialog, HWND window, WPARAM, LPARAM) {
    if (!dialog->Initialise(window)) {
      dialog->window_ = nullptr;
      DestroyWindow(window);
      return FALSE;
    }
    return TRUE;
  }
  static INT_PTR OnActivate(CSettingsDialog* dialog, HWND, WPARAM wparam, LPARAM) {
    if (LOWORD(wparam) != WA_INACTIVE)
      if (HWND focus = dialog->FocusTarget()) SetFocus(focus);
    return FALSE;
  }
  static INT_PTR OnCommand(CSettingsDialog*, HWND window, WPARAM wparam, LPARAM lparam) {
    RouteToCommands(window, wparam, lparam);
    return TRUE;
  }
  // May come before there is a sheet; PlaceSheet then does nothing, and Initialise places the
  // sheet itself.
  static INT_PTR OnSize(CSettingsDialog* dialog, HWND, WPARAM, LPARAM lparam) {
    dialog->PlaceSheet(LOWORD(lparam), HIWORD(lparam));
    return TRUE;
  }
  static INT_PTR OnEraseBackground(CSettingsDialog*, HWND window, WPARAM wparam, LPARAM) {
    // A dialog procedure gives a message's result through DWLP_MSGRESULT; the TRUE returned below
    // only says that the message was handled.
    SetWindowLongPtrW(window, DWLP_MSGRESULT, EraseWithBackground(window, reinterpret_cast<HDC>(wparam)));
    return TRUE;
  }
  static constexpr Entry kTable[] = {
      {WM_INITDIALOG, OnInitDialog}, {WM_ACTIVATE, OnActivate},           {WM_COMMAND, OnCommand},
      {WM_SIZE, OnSize},             {WM_ERASEBKGND, OnEraseBackground},
  };
};

// Made on the first call and kept until the program ends, so its state carries over from one
// opening to the next unless Reset clears it.
CSettingsDialog& TheSettingsDialog() {
  static CSettingsDialog dialog;
  return dialog;
}

INT_PTR CALLBACK CSettingsDialog::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // lParam is the object that Open passed to OpenView. Messages that arrive earlier, such as
  // WM_SETFONT, find a null pointer and get the default handling.
  if (message == WM_INITDIALOG) SetWindowLongPtrW(window, GWLP_USERDATA, lparam);
  auto* dialog = reinterpret_cast<CSettingsDialog*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!dialog) return FALSE;
  for (const SettingsDialogMessages::Entry& entry : SettingsDialogMessages::kTable)
    if (entry.message == message) return entry.handle(dialog, window, wparam, lparam);
  return FALSE;
}

void CSettingsDialog::Reset() {
  sheet_ = nullptr;
  for (int i = 0; i < kSettingsPageCount; ++i) {
    pages_[i] = nullptr;
    shown_[i] = false;
  }
  shown_count_ = 0;
  FreeConnections();
}

bool CSettingsDialog::Initialise(HWND window) {
  // Must come before the sheet is made: the first page is activated from inside
  // HandsetPropertySheet, and a later reset would lose that page's window and its count.
  Reset();
  window_ = window;
  HPROPSHEETPAGE pages[kSettingsPageCount] = {};
  for (int i = 0; i < kSettingsPageCount; ++i) {
    const PROPSHEETPAGEW described = DescribeSettingsPage(static_cast<SettingsPage>(i));
    pages[i] = HandsetCreatePropertySheetPage(&described);
  }
  PROPSHEETHEADERW header = {};
  header.dwSize = sizeof header;
  header.dwFlags = kSheetFlags;
  header.hwndParent = window;
  header.hInstance = g_shell.resources;
  header.nPages = kSettingsPageCount;
  header.nStartPage = 0;
  header.phpage = pages;
  const INT_PTR sheet = HandsetPropertySheet(&header);
  // A modeless sheet returns its window handle, so failure is the value -1 and not null.
  if (sheet == -1) {
    for (HPROPSHEETPAGE page : pages) HandsetDestroyPropertySheetPage(page);
    return false;
  }
  sheet_ = reinterpret_cast<HWND>(sheet);
  RECT client = {};
  GetClientRect(window, &client);
  PlaceSheet(client.right, client.bottom);
  return true;
}

// Below a caption's height of the dialog's own background, to the
// dialog's bottom edge less its frame.
void CSettingsDialog::PlaceSheet(int width, int height) {
  if (!sheet_) return;
  const int top = GetSystemMetrics(SM_CYCAPTION);
  int sheet_height = height - GetSystemMetrics(SM_CYDLGFRAME) - GetSystemMetrics(SM_CYEDGE);
  // The sheet starts one caption height down, so this keeps its bottom edge on the dialog. With a
  // height of 320, a caption of 24 and 5 for frame and edge, 315 is cut to 296.
  if (sheet_height > height - top) sheet_height = height - top;
  MoveWindow(sheet_, 0, top, width, sheet_height > 0 ? sheet_height : 0, TRUE);
}

bool CSettingsDialog::Open(HWND from) {
  LowerInputPanel(from);
  // Discard and not Close, since Close would also bring back the main screen. Unsaved changes in
  // the open dialog are lost.
  if (window_) Discard();
  HWND made = OpenView(IDD_SETTINGS, Procedure, reinterpret_cast<LPARAM>(this));
  // Replaces whatever Initialise left in window_, so a view that could not be made leaves null.
  window_ = made;
  return made != nullptr;
}

HWND CSettingsDialog::FocusTarget() const {
  if (!sheet_) return window_;
  HWND current = reinterpret_cast<HWND>(SendMessageW(sheet_, PSM_GETCURRENTPAGEHWND, 0, 0));
  return current ? current : sheet_;
}

// Does nothing for a page that has no window yet or no entry in kPageSaves.
void CSettingsDialog::SavePage(SettingsPage which) {
  if (pages_[which] && kPageSaves[which]) kPageSaves[which](pages_[which]);
}

void CSettingsDialog::OnPageNotify(SettingsPage which, HWND page, const NMHDR* header) {
  if (which < 0 || which >= kSettingsPageCount) return;
  // Kept for each notification, before the filter below. That filter asks for the page's parent
  // because sheet_ is still null while the sheet is being made.
  pages_[which] = page;
  // The sheet's notifications (the first page's first one comes while the
  // sheet is being made).
  if (!header || header->hwndFrom != GetParent(page)) return;
  if (header->code == PSN_SETACTIVE && !shown_[which]) {
    shown_[which] = true;
    ++shown_count_;
  } else if (header->code == PSN_APPLY) {
    SavePage(which);
    // With two pages shown, the count goes 2, 1, 0, and the page that brings it to 0 logs the
    // change and closes, so one confirmation gives one record. The flag keeps a page from being
    // subtracted twice.
    if (shown_[which]) {
      shown_[which] = false;
      --shown_count_;
    }
    if (shown_count_ == 0) {
      WriteLogOperation(kLogChangeSettings);
      Close();
    }
  }
}

void CSettingsDialog::Save() {
  if (!window_) return;
  WriteLogOperation(kLogChangeSettings);
  for (int i = 0; i < kSettingsPageCount; ++i) SavePage(static_cast<SettingsPage>(i));
  for (bool& flag : shown_) flag = false;
  shown_count_ = 0;
  Close();
}

void CSettingsDialog::Discard() {
  HWND window = window_;
  // Cleared before the window is destroyed, so a Close that arrives during the destruction returns
  // at once. Reset comes last to drop page windows noted up to then.
  window_ = nullptr;
  if (window && IsWindow(window)) DestroyWindow(window);
  Reset();
}

void CSettingsDialog::Close() {
  if (!window_) return;
  // The bar belongs to the page's soft keys and goes before the dialog does; ReturnToMainScreen
  // comes last, when the dialog no longer exists.
  if (g_shell.menuBar) DestroyWindow(g_shell.menuBar);
  g_shell.menuBar = nullptr;
  Discard();
  ReturnToMainScreen();
}

void OnSettingsCommand(HWND window, UINT, LPARAM, UINT) { TheSettingsDialog().Open(window); }

void OnSaveSettingsCommand(HWND, UINT, LPARAM, UINT) { TheSettingsDialog().Save(); }

void OnCloseSettingsCommand(HWND, UINT, LPARAM, UINT) { TheSettingsDialog().Close(); }
