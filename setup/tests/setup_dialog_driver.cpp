/*
 * Finds dialogs by class and title, polling until they show, and then reads them or posts input to
 * them. Input is posted rather than sent, so the driving thread does not wait while the modal
 * dialog handles it.
 */
#include "setup_dialog_driver.h"

namespace setuptest {

HWND WaitForDialog(const wchar_t* title) {
  for (int round = 0; round < 400; ++round) {
    // "#32770" is the system's window class for dialogs, which message boxes share.
    HWND window = FindWindowW(L"#32770", title);
    if (window && IsWindowVisible(window)) return window;
    Sleep(25);
  }
  return nullptr;
}

std::wstring WindowText(HWND window) {
  const LRESULT length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
  // WM_GETTEXT also writes a terminator, so one extra character is reserved and cut off
  // afterwards.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]));
  text.resize(static_cast<size_t>(length));
  return text;
}

bool PostCommandTo(const wchar_t* title, UINT command) {
  HWND dialog = WaitForDialog(title);
  return dialog && PostMessageW(dialog, WM_COMMAND, command, 0);
}

namespace {

struct ButtonSearch {
  const wchar_t* text;
  HWND found;
};

// Ampersands marking access keys are dropped before comparing, so "&No" matches "No". Returning
// FALSE stops the enumeration at the first match.
BOOL CALLBACK FindButton(HWND child, LPARAM param) {
  auto* search = reinterpret_cast<ButtonSearch*>(param);
  wchar_t cls[32], text[64];
  GetClassNameW(child, cls, 32);
  GetWindowTextW(child, text, 64);
  std::wstring plain;
  for (const wchar_t* p = text; *p; ++p)
    if (*p != L'&') plain += *p;
  if (_wcsicmp(cls, L"Button") == 0 && plain == search->text) {
    search->found = child;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

bool ClickBox(const wchar_t* caption, const wchar_t* button) {
  HWND box = WaitForDialog(caption);
  if (!box) return false;
  ButtonSearch search = {button, nullptr};
  EnumChildWindows(box, FindButton, reinterpret_cast<LPARAM>(&search));
  return search.found && PostMessageW(search.found, BM_CLICK, 0, 0);
}

}  // namespace setuptest
