// tmail: the stand-in for the handset's messaging application. It shows its
// main window (class "Inbox.MainWnd", title "Messaging") until the window is
// closed or the program is ended; the setup hooks close it so that it loads
// the inbox rules afresh when it next starts.
#include <windows.h>

namespace {

LRESULT CALLBACK MessagingProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = MessagingProc;
  wc.hInstance = instance;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = L"Inbox.MainWnd";
  if (!RegisterClassW(&wc)) return 1;
  HWND window = CreateWindowW(L"Inbox.MainWnd", L"Messaging", WS_POPUP | WS_VISIBLE, 0, 0,
                              GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
                              instance, nullptr);
  if (!window) return 1;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
