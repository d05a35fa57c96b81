#include "client/main_window.h"

#include "client/comm_state.h"
#include "client/halvex_link.h"
#include "client/service_session.h"
#include "client/view_art.h"
#include "client/view_commands.h"

namespace {

LRESULT OnCommand(HWND window, WPARAM wparam, LPARAM) {
  RouteViewCommand(window, wparam);
  return 0;
}

// Minimised, the job ends at once (a running transaction is cancelled and
// HalvexPPC comes back); in every case the view fills the screen.
LRESULT OnSize(HWND, WPARAM wparam, LPARAM) {
  if (wparam == SIZE_MINIMIZED && g_comm.view) {
    if (g_comm.running) {
      g_comm.running = false;
      CancelTransaction();
    }
    SendResult(WM_UPDATE_CANCELLED, 0, 0);
    FinishJob();
    return 0;
  }
  FillScreenWithView(g_comm.view);
  return 0;
}

LRESULT OnFocusView(HWND, WPARAM, LPARAM) {
  FocusFirstChild(g_comm.view);
  return 0;
}

struct WindowHandler {
  UINT message;
  LRESULT (*handle)(HWND, WPARAM, LPARAM);
};

// Searched in order; anything else goes to DefWindowProc.
const WindowHandler kMainWindowHandlers[] = {
    {WM_COMMAND, OnCommand},
    {WM_SIZE, OnSize},
    {WM_FOCUS_VIEW, OnFocusView},
};

}  // namespace

LRESULT CALLBACK CommMainWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  for (const WindowHandler& handler : kMainWindowHandlers)
    if (handler.message == message) return handler.handle(window, wparam, lparam);
  return DefWindowProcW(window, message, wparam, lparam);
}

bool RegisterMainWindowClass(HINSTANCE instance) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = CommMainWindowProc;
  wc.hInstance = instance;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = kMainClass;
  return RegisterClassW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}
