/*
 * Starts the shell and then runs its message loop until WM_QUIT. StartShell fills g_shell step by
 * step: the resource library first, because the background image comes from it, then the check for
 * a running instance, the images, the window class, the main window and its screen. HalvexPPCMain
 * enters the loop only if StartShell returns true, and otherwise returns the exit code at once.
 */
#include "app/shell/startup.h"

#include <commctrl.h>

#include "app/shell/command_router.h"
#include "app/shell/command_table.h"
#include "app/shell/communication.h"
#include "app/shell/drawing.h"
#include "app/shell/foreground_message_box.h"
#include "app/shell/main_screen.h"
#include "app/shell/main_window.h"
#include "app/shell/resource_text.h"
#include "app/shell/scan_session.h"
#include "app/shell/settings/settings_store.h"
#include "app/shell/shell_state.h"
#include "app/shell/views.h"
#include "platform/aygshell/aygshell.h"
#include "platform/clock/device_clock.h"
#include "resources/halvex_rc_ids.h"
#include "shared/ui/gdi_objects.h"

namespace {

constexpr DWORD kBootWindowMs = 50000;
constexpr UINT kProtectionOnIconId = 101;
constexpr UINT kProtectionOffIconId = 102;

void InitialiseCommonControls() {
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_TREEVIEW_CLASSES};
  InitCommonControlsEx(&controls);
}

bool LoadResourceLibrary(const wchar_t* name) {
  g_shell.resources = LoadLibraryW(name);
  if (g_shell.resources) return true;
  // The texts are literals because the resource library is not loaded at this point.
  ForegroundMessageBox(L"Load the HalvexRcDll.dll Failed", L"Error!", MB_ICONEXCLAMATION);
  return false;
}

// A running Communication, or a running HalvexPPC, is brought forward.
bool BringRunningInstanceForward() {
  // Communication is looked for first, and when it is found the main window is not searched for.
  // True tells StartShell to give up this start.
  if (HWND communication = FindCommunicationWindow()) {
    BringToFront(communication);
    return true;
  }
  HWND running = FindWindowW(kMainWindowClass, ResString(IDS_MAIN_TITLE));
  if (!running) return false;
  ShowWindow(running, SW_SHOW);
  BringToFront(running);
  return true;
}

bool LoadBackgroundAndIcons() {
  Bitmap image(SHLoadImageResource(g_shell.resources, IDB_BACKGROUND));
  // Only a missing image makes this function fail. A strip, brush or icon that could not be made
  // just leaves its field null.
  if (!image) return false;
  const ScreenSize screen = GetScreenSize();
  // The sizes follow the short side of the screen and are cut to whole pixels: 480 gives 4 here
  // (4.032) and icons of 64 (64.32) below.
  g_shell.backgroundStrip = StretchBitmap(image.get(), static_cast<int>(screen.Short() * 0.0084), screen.Long());
  if (g_shell.backgroundStrip) g_shell.backgroundBrush = CreatePatternBrush(g_shell.backgroundStrip);
  const int side = static_cast<int>(screen.Short() * 0.134);
  g_shell.protectionOnIcon = static_cast<HICON>(
      LoadImageW(g_shell.instance, MAKEINTRESOURCEW(kProtectionOnIconId), IMAGE_ICON, side, side, 0));
  g_shell.protectionOffIcon = static_cast<HICON>(
      LoadImageW(g_shell.instance, MAKEINTRESOURCEW(kProtectionOffIconId), IMAGE_ICON, side, side, 0));
  return true;
}

bool RegisterMainWindowClass() {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = MainWindowProc;
  wc.hInstance = g_shell.instance;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = kMainWindowClass;
  return RegisterClassW(&wc) != 0;
}

// The handset makes every top-level window fill the screen above the menu
// bar; the desktop platform is asked for exactly that.
HWND CreateMainWindow() {
  return CreateWindowExW(0, kMainWindowClass, ResString(IDS_MAIN_TITLE), WS_POPUP | WS_VISIBLE, 0, 0,
                         GetSystemMetrics(SM_CXSCREEN), FullScreenHeight(), nullptr, nullptr, g_shell.instance,
                         nullptr);
}

}  // namespace

bool StartShell(HINSTANCE instance, const wchar_t* resource_library, int* exit_code) {
  // Drops the values of an earlier run in the same process, so it has to come before anything is
  // stored in g_shell.
  g_shell = ShellState{};
  g_shell.instance = instance;
  SetCommandRouter(RouteCommand);
  SetProgressSource(CurrentProgressTexts);
  *exit_code = 0;
  InitialiseCommonControls();
  if (!LoadResourceLibrary(resource_library)) return false;
  // A start within 50 seconds of the device's own start counts as a start at boot: a tick count of
  // 30000 does, 50000 does not.
  if (DeviceTickCount() < kBootWindowMs) g_shell.startedAtBoot = true;
  // The order matters: the search for a running instance comes first, so a second start ends
  // before it makes images or registers the class. Each of the three outcomes gives the library
  // back.
  if (BringRunningInstanceForward() || !LoadBackgroundAndIcons() || !RegisterMainWindowClass()) {
    FreeLibrary(g_shell.resources);
    g_shell.resources = nullptr;
    return false;
  }
  g_shell.connectionThread = StartConnectionChoiceThread();
  HWND window = CreateMainWindow();
  if (!IsWindow(window)) return false;
  if (g_shell.startedAtBoot) {
    // The window is created with WS_VISIBLE, so a start at boot has to hide it again. The flag is
    // cleared once it has been acted on.
    ShowWindow(window, SW_HIDE);
    g_shell.startedAtBoot = false;
  }
  g_shell.mainScreen = CreateMainScreen(window);
  LayOutViews(0);
  return true;
}

int RunMessageLoop() {
  MSG message;
  // GetMessageW returns 0 for WM_QUIT and -1 for an error, and the comparison ends the loop on
  // both.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // For WM_QUIT, wParam is the value given to PostQuitMessage, which is 0 in the shutdown
  // sequence.
  return static_cast<int>(message.wParam);
}

int HalvexPPCMain(HINSTANCE instance) {
  int exit_code = 0;
  if (!StartShell(instance, kResourceLibraryName, &exit_code)) return exit_code;
  return RunMessageLoop();
}
