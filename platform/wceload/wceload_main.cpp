// wceload: the handset's package installer.
//
//   wceload [/silent] [/dest \CARD] PACKAGE.cab   install (main memory unless /dest)
//   wceload [/silent] /uninstall APPNAME          remove an installed application
//
// The package's own dialogs (its setup library's) always show; /silent only
// keeps the installer's own result box away, the result is printed either
// way. Exit status: 0 done, 1 cancelled by the package, 2 refused, 3 failed
// (and undone), 4 bad command line.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "platform/wceload/installer.h"

namespace {

constexpr wchar_t kWindowClass[] = L"WCELOAD";

struct CommandLine {
  bool silent = false;
  bool remove = false;
  std::wstring location;
  std::wstring target;  // the cabinet, or the application to remove
};

bool ParseCommandLine(int argc, wchar_t** argv, CommandLine* line) {
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    if (_wcsicmp(arg.c_str(), L"/silent") == 0 || _wcsicmp(arg.c_str(), L"/noui") == 0) {
      line->silent = true;
    } else if (_wcsicmp(arg.c_str(), L"/dest") == 0 && i + 1 < argc) {
      line->location = argv[++i];
      while (line->location.size() > 1 && line->location.back() == L'\\') line->location.pop_back();
    } else if (_wcsicmp(arg.c_str(), L"/uninstall") == 0 && i + 1 < argc) {
      line->remove = true;
      line->target = argv[++i];
    } else if (line->target.empty() && arg[0] != L'/') {
      line->target = arg;
    } else {
      return false;
    }
  }
  return !line->target.empty();
}

LRESULT CALLBACK InstallerProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    wchar_t title[128];
    GetWindowTextW(window, title, 128);
    RECT client;
    GetClientRect(window, &client);
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, title, -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    EndPaint(window, &paint);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// The installer's own screen, owner of the package's dialogs.
HWND MakeInstallerWindow(const wchar_t* title) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = InstallerProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = kWindowClass;
  RegisterClassW(&wc);
  return CreateWindowW(kWindowClass, title, WS_POPUP | WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                       GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, wc.hInstance, nullptr);
}

void Print(const std::wstring& text) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(bytes > 0 ? bytes : 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], bytes, nullptr, nullptr);
  printf("%s\n", out.c_str());
  fflush(stdout);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  CommandLine line;
  if (!ParseCommandLine(argc, argv, &line)) {
    fwprintf(stderr, L"usage: wceload [/silent] [/dest \\CARD] PACKAGE.cab | wceload [/silent] /uninstall APPNAME\n");
    return 4;
  }
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  HWND window = MakeInstallerWindow(line.remove ? L"Removing programs..." : L"Installing...");
  std::wstring message;
  const halvex::wceload::Outcome outcome =
      line.remove ? halvex::wceload::RemoveApplication(line.target, window, &message)
                  : halvex::wceload::InstallPackage({line.target, line.location, window}, &message);
  Print(message);
  if (!line.silent) MessageBoxW(window, message.c_str(), L"Installation", MB_OK | MB_ICONINFORMATION);
  if (window) DestroyWindow(window);
  return static_cast<int>(outcome);
}
