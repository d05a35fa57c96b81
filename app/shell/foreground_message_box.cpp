/*
 * Picks the owner of a message box from the foreground window's class and title.
 */
#include "app/shell/foreground_message_box.h"

#include <cwchar>

#include "platform/aygshell/message_box.h"

int ForegroundMessageBox(const wchar_t* text, const wchar_t* caption, UINT flags) {
  HWND front = GetForegroundWindow();
  // Nine characters are enough: a longer class name is cut and still differs from "Dialog".
  wchar_t window_class[10] = L"";
  wchar_t title[10] = L"";
  if (front) {
    GetClassNameW(front, window_class, 10);
    GetWindowTextW(front, title, 10);
  }
  HWND owner = front;
  if (wcscmp(window_class, L"Dialog") == 0 && title[0] == 0) owner = nullptr;
  return HandsetMessageBox(owner, text, caption, flags);
}
