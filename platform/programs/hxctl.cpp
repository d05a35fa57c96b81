// hxctl: works a device's windows from outside, as a user's finger would.
//
//   hxctl click CAPTION BUTTON [TIMEOUT_MS]   presses BUTTON of the message box
//                                             or dialog titled CAPTION
//   hxctl text CAPTION [TIMEOUT_MS]           prints the box's text
//   hxctl command CLASS TITLE ID              posts WM_COMMAND ID to the window
//   hxctl wait CLASS TITLE [TIMEOUT_MS]       waits until the window exists
//   hxctl gone CLASS TITLE [TIMEOUT_MS]       waits until the window is gone
//   hxctl tap X Y                             taps the screen at X,Y (the
//                                             window there gets a press and
//                                             a release)
//   hxctl screen WIDTH HEIGHT                 turns the screen to that size
//   hxctl menu-metrics                        prints the height of the
//                                             menus' font (its em, in
//                                             pixels) and of a menu item
//   hxctl tree CLASS TITLE                    prints the items of the shown
//                                             tree (control 101) in the
//                                             window: depth, image, flags
//                                             (e expanded, s selected, +
//                                             expand button), the text's
//                                             rectangle on the screen
//                                             (left,top,right,bottom or -)
//                                             and the text, tab-separated
//   hxctl tree-open CLASS TITLE PATH          opens each folder of PATH in
//                                             that tree as the arrow keys do
//                                             and selects its last item
//   hxctl key CLASS TITLE KEY...              presses each key (up, down,
//                                             left, right, return, space, or
//                                             a virtual-key number) in the
//                                             window that has the focus in
//                                             that window's program, in order
//   hxctl controls CLASS TITLE                prints the shown controls in
//                                             the window, a line each: id,
//                                             class, rectangle on the screen
//                                             (left,top,right,bottom), state
//                                             (check box, combo selection,
//                                             tab) and text, tab-separated;
//                                             then each tab ("tab") and each
//                                             soft key ("softkey") as a line
//
// Exit status 0 on success, 1 when the window or button did not show up in
// time, 2 for a bad command line. Button texts compare without the "&".
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include <commctrl.h>

#include "platform/programs/hxctl_common.h"

using namespace hxctl;

namespace {

std::wstring WithoutAmpersand(const wchar_t* text) {
  std::wstring out;
  for (; *text; ++text)
    if (*text != L'&') out += *text;
  return out;
}

struct ButtonSearch {
  const wchar_t* text;
  HWND found;
};

BOOL CALLBACK FindButton(HWND child, LPARAM param) {
  auto* search = reinterpret_cast<ButtonSearch*>(param);
  wchar_t cls[32], text[128];
  GetClassNameW(child, cls, 32);
  GetWindowTextW(child, text, 128);
  if (_wcsicmp(cls, L"Button") == 0 && WithoutAmpersand(text) == search->text) {
    search->found = child;
    return FALSE;
  }
  return TRUE;
}

struct TextSearch {
  std::wstring text;
};

BOOL CALLBACK CollectStatic(HWND child, LPARAM param) {
  wchar_t cls[32], text[1024];
  GetClassNameW(child, cls, 32);
  if (_wcsicmp(cls, L"Static") == 0 && GetWindowTextW(child, text, 1024) > 0) {
    auto* search = reinterpret_cast<TextSearch*>(param);
    if (!search->text.empty()) search->text += L"\n";
    search->text += text;
  }
  return TRUE;
}

int Click(int argc, wchar_t** argv) {
  HWND box = WaitForWindow(L"#32770", argv[2], Timeout(argc, argv, 4));
  if (!box) return 1;
  ButtonSearch search = {argv[3], nullptr};
  const DWORD start = GetTickCount();
  while (!search.found && GetTickCount() - start < 2000) {
    EnumChildWindows(box, FindButton, reinterpret_cast<LPARAM>(&search));
    if (!search.found) Sleep(50);
  }
  if (!search.found) return 1;
  PostMessageW(search.found, BM_CLICK, 0, 0);
  return 0;
}

int Text(int argc, wchar_t** argv) {
  HWND box = WaitForWindow(L"#32770", argv[2], Timeout(argc, argv, 3));
  if (!box) return 1;
  TextSearch search;
  EnumChildWindows(box, CollectStatic, reinterpret_cast<LPARAM>(&search));
  PrintUtf8(search.text);
  return 0;
}

int Command(int, wchar_t** argv) {
  HWND window = WaitForWindow(argv[2], argv[3], kDefaultTimeoutMs);
  if (!window) return 1;
  return PostMessageW(window, WM_COMMAND, static_cast<WPARAM>(_wtoi(argv[4])), 0) ? 0 : 1;
}

int Wait(int argc, wchar_t** argv) { return WaitForWindow(argv[2], argv[3], Timeout(argc, argv, 4)) ? 0 : 1; }

int Gone(int argc, wchar_t** argv) {
  const DWORD timeout = Timeout(argc, argv, 4);
  const DWORD start = GetTickCount();
  while (FindWindowW(argv[2], argv[3])) {
    if (GetTickCount() - start >= timeout) return 1;
    Sleep(50);
  }
  return 0;
}

// A finger's tap: the window under the point gets the press and the release
// at the point, in its own coordinates.
int Tap(int, wchar_t** argv) {
  POINT at = {_wtoi(argv[2]), _wtoi(argv[3])};
  HWND window = WindowFromPoint(at);
  if (!window) return 1;
  ScreenToClient(window, &at);
  const LPARAM where = MAKELPARAM(at.x, at.y);
  PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, where);
  PostMessageW(window, WM_LBUTTONUP, 0, where);
  return 0;
}

// The handset turning: the display takes the new size and every program
// hears of it.
int Screen(int, wchar_t** argv) {
  DEVMODEW mode = {};
  mode.dmSize = sizeof mode;
  mode.dmPelsWidth = static_cast<DWORD>(_wtoi(argv[2]));
  mode.dmPelsHeight = static_cast<DWORD>(_wtoi(argv[3]));
  mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
  return ChangeDisplaySettingsExW(nullptr, &mode, nullptr, 0, nullptr) == DISP_CHANGE_SUCCESSFUL ? 0 : 1;
}

// What popup and tray menus are drawn with: the desktop's menu font and the
// height of one item, as the device's settings give them.
int MenuMetrics(int, wchar_t**) {
  NONCLIENTMETRICSW metrics = {};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return 1;
  const LONG font = metrics.lfMenuFont.lfHeight;
  wprintf(L"font %ld item %d\n", font < 0 ? -font : font, metrics.iMenuHeight);
  return 0;
}

struct KeyName {
  const wchar_t* name;
  UINT key;
};

const KeyName kKeyNames[] = {{L"up", VK_UP},       {L"down", VK_DOWN},     {L"left", VK_LEFT},
                             {L"right", VK_RIGHT}, {L"return", VK_RETURN}, {L"space", VK_SPACE}};

UINT VirtualKey(const wchar_t* name) {
  for (const KeyName& key : kKeyNames)
    if (_wcsicmp(name, key.name) == 0) return key.key;
  return static_cast<UINT>(_wtoi(name));
}

// A finger on the handset's keys: each key goes down and up in the window
// that has the keyboard focus on the thread of the found window, one after
// the other, as the program's message loop takes them.
int Key(int argc, wchar_t** argv) {
  HWND window = WaitForWindow(argv[2], argv[3], kDefaultTimeoutMs);
  if (!window) return 1;
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) || !info.hwndFocus) return 1;
  for (int i = 4; i < argc; ++i) {
    const UINT key = VirtualKey(argv[i]);
    if (!key) return 2;
    PostMessageW(info.hwndFocus, WM_KEYDOWN, key, 1);
    PostMessageW(info.hwndFocus, WM_KEYUP, key, 1 | (1u << 30) | (1u << 31));
  }
  return 0;
}

struct Verb {
  const wchar_t* name;
  int min_args;  // arguments after the verb
  int (*run)(int argc, wchar_t** argv);
};

const Verb kVerbs[] = {
    {L"click", 2, Click}, {L"text", 1, Text}, {L"command", 3, Command}, {L"wait", 2, Wait},
    {L"gone", 2, Gone},   {L"tap", 2, Tap},   {L"screen", 2, Screen}, {L"key", 3, Key},
    {L"tree", 2, Tree},   {L"tree-open", 3, TreeOpen}, {L"menu-metrics", 0, MenuMetrics},
    {L"controls", 2, Controls},
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  for (const Verb& verb : kVerbs)
    if (argc >= 2 + verb.min_args && wcscmp(argv[1], verb.name) == 0) return verb.run(argc, argv);
  fwprintf(stderr,
           L"usage: hxctl click CAPTION BUTTON [MS] | text CAPTION [MS] | command CLASS TITLE ID |"
           L" wait CLASS TITLE [MS] | gone CLASS TITLE [MS] | tap X Y | screen WIDTH HEIGHT |"
           L" key CLASS TITLE KEY... | tree CLASS TITLE | tree-open CLASS TITLE PATH | menu-metrics |"
           L" controls CLASS TITLE\n");
  return 2;
}
