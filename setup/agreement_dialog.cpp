// Dialog 104: the licence agreement with the Agree / Cancel soft keys.
#include <windows.h>

#include "platform/aygshell/aygshell.h"
#include "setup/dialogs.h"
#include "setup/setup_ids.h"
#include "setup/setup_state.h"

namespace halvex::setup {
namespace {

// The answer travels through the shared state, which ShowAgreement reads; the EndDialog value is
// not used there.
void EndAgreement(HWND dialog, bool agreed) {
  State().confirmed = agreed;
  EndDialog(dialog, agreed ? 1 : 0);
}

INT_PTR OnInit(HWND dialog, WPARAM, LPARAM) {
  SetupState& state = State();
  state.dialog = dialog;
  SetWindowTextW(dialog, kAgreementTitle);
  SHMENUBARINFO bar = {};
  bar.cbSize = sizeof bar;
  bar.hwndParent = dialog;
  bar.dwFlags = SHCMBF_HMENU;
  bar.nToolBarId = IDM_AGREEMENT_BAR;
  bar.hInstRes = state.module;
  // Without the menu bar there are no soft keys to agree with, so failure counts as a refusal.
  if (!SHCreateMenuBar(&bar)) {
    MessageBoxW(dialog, L"Fail to create menubar", L"Fail", MB_OK);
    EndAgreement(dialog, false);
    return TRUE;
  }
  // Kept so that OnDestroy can destroy the bar.
  state.menu_bar = bar.hwndMB;
  MoveWindow(dialog, 0, GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYDLGFRAME),
             GetSystemMetrics(SM_CXSCREEN), FullScreenHeight(), TRUE);
  SetDlgItemTextW(dialog, IDC_AGREEMENT_TEXT, AgreementText());
  SetForegroundWindow(dialog);
  ShowWindow(dialog, SW_SHOW);
  return TRUE;
}

INT_PTR OnSize(HWND dialog, WPARAM wparam, LPARAM) {
  // Minimising counts as declining, which keeps a hidden modal dialog from blocking setup.
  if (wparam == SIZE_MINIMIZED) {
    EndAgreement(dialog, false);
    return TRUE;
  }
  MoveWindow(GetDlgItem(dialog, IDC_AGREEMENT_TEXT), 0, 0, GetSystemMetrics(SM_CXSCREEN), FullScreenHeight(), TRUE);
  return TRUE;
}

INT_PTR OnActivate(HWND dialog, WPARAM wparam, LPARAM) {
  if (LOWORD(wparam) != WA_INACTIVE) SetFocus(dialog);
  return TRUE;
}

INT_PTR OnCommand(HWND dialog, WPARAM wparam, LPARAM) {
  switch (LOWORD(wparam)) {
    case IDC_AGREE:
      EndAgreement(dialog, true);
      return TRUE;
    case IDC_AGREEMENT_CANCEL:
    // The dialog manager sends IDCANCEL for the Escape key, so it is treated like the Cancel soft
    // key.
    case IDCANCEL:
      EndAgreement(dialog, false);
      return TRUE;
  }
  // Other commands are reported as not handled.
  return FALSE;
}

INT_PTR OnClose(HWND dialog, WPARAM, LPARAM) {
  EndAgreement(dialog, false);
  return TRUE;
}

INT_PTR OnDestroy(HWND, WPARAM, LPARAM) {
  SetupState& state = State();
  // The bar is missing if its creation failed. Clearing both handles keeps later code from using
  // destroyed windows.
  if (state.menu_bar) DestroyWindow(state.menu_bar);
  state.menu_bar = nullptr;
  state.dialog = nullptr;
  return FALSE;
}

struct Handler {
  UINT message;
  INT_PTR (*handle)(HWND, WPARAM, LPARAM);
};

// A new message needs only a row here; AgreementProc runs the first match.
const Handler kHandlers[] = {
    {WM_INITDIALOG, OnInit}, {WM_SIZE, OnSize},   {WM_ACTIVATE, OnActivate},
    {WM_COMMAND, OnCommand}, {WM_CLOSE, OnClose}, {WM_DESTROY, OnDestroy},
};

INT_PTR CALLBACK AgreementProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  for (const Handler& handler : kHandlers)
    if (handler.message == message) return handler.handle(dialog, wparam, lparam);
  // FALSE leaves the message to the dialog manager's default handling.
  return FALSE;
}

}  // namespace

bool ShowAgreement(HWND parent) {
  // Cleared first, so an earlier acceptance cannot survive if the dialog fails to open.
  State().confirmed = false;
  // Modal: returns only once EndAgreement has ended the dialog or creation has failed.
  DialogBoxParamW(State().module, MAKEINTRESOURCEW(IDD_AGREEMENT), parent, AgreementProc, 0);
  // Brings the parent back to the front after either answer.
  if (parent) {
    ShowWindow(parent, SW_SHOW);
    SetForegroundWindow(parent);
  }
  return State().confirmed;
}

}  // namespace halvex::setup
