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

namespace {

constexpr DWORD kDefaultTimeoutMs = 10000;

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

// Polls for a top-level window until the timeout (message boxes and
// dialogs have the class "#32770").
HWND WaitForWindow(const wchar_t* cls, const wchar_t* title, DWORD timeout) {
  const DWORD start = GetTickCount();
  for (;;) {
    HWND window = FindWindowW(cls, title);
    if (window && IsWindowVisible(window)) return window;
    if (GetTickCount() - start >= timeout) return nullptr;
    Sleep(50);
  }
}

DWORD Timeout(int argc, wchar_t** argv, int index) {
  return argc > index ? static_cast<DWORD>(_wtoi(argv[index])) : kDefaultTimeoutMs;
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
  // UTF-8 out, so that the caller reads any text.
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, search.text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(bytes > 0 ? bytes : 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, search.text.c_str(), -1, &out[0], bytes, nullptr, nullptr);
  printf("%s\n", out.c_str());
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

// ---- the folder tree of a window ------------------------------------------

constexpr int kTreeControlId = 101;

BOOL CALLBACK FindTree(HWND child, LPARAM param) {
  wchar_t cls[32] = L"";
  GetClassNameW(child, cls, 32);
  if (_wcsicmp(cls, L"SysTreeView32") == 0 && GetDlgCtrlID(child) == kTreeControlId && IsWindowVisible(child)) {
    *reinterpret_cast<HWND*>(param) = child;
    return FALSE;
  }
  return TRUE;
}

HWND WaitForTree(const wchar_t* cls, const wchar_t* title) {
  const DWORD start = GetTickCount();
  for (;;) {
    HWND tree = nullptr;
    if (HWND window = FindWindowW(cls, title)) EnumChildWindows(window, FindTree, reinterpret_cast<LPARAM>(&tree));
    if (tree || GetTickCount() - start >= kDefaultTimeoutMs) return tree;
    Sleep(50);
  }
}

struct TreeEntry {
  std::wstring text;
  int image = -1;
  UINT state = 0;
  bool button = false;
};

// Reads items of a tree in another process: the item record and its text
// buffer live in a block of that process's memory.
class RemoteTree {
 public:
  explicit RemoteTree(HWND tree) : tree_(tree) {
    DWORD process_id = 0;
    GetWindowThreadProcessId(tree, &process_id);
    process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, process_id);
    if (process_) block_ = VirtualAllocEx(process_, nullptr, kBlockBytes, MEM_COMMIT, PAGE_READWRITE);
  }
  ~RemoteTree() {
    if (block_) VirtualFreeEx(process_, block_, 0, MEM_RELEASE);
    if (process_) CloseHandle(process_);
  }
  bool ok() const { return block_ != nullptr; }

  HTREEITEM Next(HTREEITEM item, UINT how) const {
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
  }

  bool Read(HTREEITEM item, TreeEntry* entry) const {
    auto* remote_text = reinterpret_cast<wchar_t*>(static_cast<char*>(block_) + sizeof(TVITEMW));
    TVITEMW request = {};
    request.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_IMAGE | TVIF_STATE | TVIF_CHILDREN;
    request.hItem = item;
    request.stateMask = TVIS_EXPANDED | TVIS_SELECTED;
    request.pszText = remote_text;
    request.cchTextMax = kTextUnits;
    if (!WriteProcessMemory(process_, block_, &request, sizeof request, nullptr)) return false;
    if (!SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(block_))) return false;
    TVITEMW answer = {};
    wchar_t text[kTextUnits] = L"";
    if (!ReadProcessMemory(process_, block_, &answer, sizeof answer, nullptr) ||
        !ReadProcessMemory(process_, remote_text, text, sizeof text, nullptr))
      return false;
    text[kTextUnits - 1] = L'\0';
    entry->text = text;
    entry->image = answer.iImage;
    entry->state = answer.state;
    entry->button = answer.cChildren != 0;
    return true;
  }

  // The rectangle of the item's text on the screen; false while it is
  // scrolled out of the tree.
  bool TextRect(HTREEITEM item, RECT* rect) const {
    RECT request = {};
    memcpy(&request, &item, sizeof item);  // the message takes the item in the rectangle
    if (!WriteProcessMemory(process_, block_, &request, sizeof request, nullptr)) return false;
    if (!SendMessageW(tree_, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(block_))) return false;
    if (!ReadProcessMemory(process_, block_, rect, sizeof *rect, nullptr)) return false;
    MapWindowPoints(tree_, nullptr, reinterpret_cast<POINT*>(rect), 2);
    return true;
  }

 private:
  static constexpr int kTextUnits = 260;
  static constexpr SIZE_T kBlockBytes = sizeof(TVITEMW) + kTextUnits * sizeof(wchar_t);
  HWND tree_;
  HANDLE process_ = nullptr;
  void* block_ = nullptr;
};

void PrintUtf8(const std::wstring& text) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(bytes > 0 ? bytes : 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], bytes, nullptr, nullptr);
  printf("%s\n", out.c_str());
}

int Depth(const RemoteTree& remote, HTREEITEM item) {
  int depth = 0;
  while ((item = remote.Next(item, TVGN_PARENT)) != nullptr) ++depth;
  return depth;
}

int Tree(int, wchar_t** argv) {
  HWND tree = WaitForTree(argv[2], argv[3]);
  if (!tree) return 1;
  RemoteTree remote(tree);
  if (!remote.ok()) return 1;
  for (HTREEITEM item = remote.Next(nullptr, TVGN_ROOT); item; item = remote.Next(item, TVGN_NEXTVISIBLE)) {
    TreeEntry entry;
    if (!remote.Read(item, &entry)) return 1;
    std::wstring flags;
    if (entry.state & TVIS_EXPANDED) flags += L'e';
    if (entry.state & TVIS_SELECTED) flags += L's';
    if (entry.button) flags += L'+';
    wchar_t head[32];
    wsprintfW(head, L"%d\t%d\t", Depth(remote, item), entry.image);
    wchar_t where[64] = L"-";
    RECT rect;
    if (remote.TextRect(item, &rect)) wsprintfW(where, L"%d,%d,%d,%d", rect.left, rect.top, rect.right, rect.bottom);
    PrintUtf8(head + (flags.empty() ? L"-" : flags) + L"\t" + where + L"\t" + entry.text);
  }
  return 0;
}

// Waits until the item is expanded or has lost its expand button (an empty
// or vanished folder).
bool WaitForExpansion(const RemoteTree& remote, HTREEITEM item) {
  const DWORD start = GetTickCount();
  for (;;) {
    TreeEntry entry;
    if (!remote.Read(item, &entry)) return false;
    if ((entry.state & TVIS_EXPANDED) || !entry.button) return true;
    if (GetTickCount() - start >= kDefaultTimeoutMs) return false;
    Sleep(50);
  }
}

bool Select(HWND tree, HTREEITEM item) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item), SMTO_NORMAL,
                             kDefaultTimeoutMs, &result) && result;
}

int TreeOpen(int, wchar_t** argv) {
  HWND tree = WaitForTree(argv[2], argv[3]);
  if (!tree) return 1;
  RemoteTree remote(tree);
  if (!remote.ok()) return 1;
  std::vector<std::wstring> names;
  for (const wchar_t* at = argv[4]; *at;) {
    const wchar_t* end = wcschr(at, L'\\');
    if (!end) end = at + wcslen(at);
    if (end > at) names.emplace_back(at, end);
    at = *end ? end + 1 : end;
  }
  HTREEITEM item = remote.Next(nullptr, TVGN_ROOT);
  if (!item || !Select(tree, item)) return 1;
  for (const std::wstring& name : names) {
    TreeEntry entry;
    if (!remote.Read(item, &entry)) return 1;
    if (!(entry.state & TVIS_EXPANDED)) {
      // The right-arrow key opens the selected folder as a user's would.
      PostMessageW(tree, WM_KEYDOWN, VK_RIGHT, 0);
      PostMessageW(tree, WM_KEYUP, VK_RIGHT, 0);
      if (!WaitForExpansion(remote, item)) return 1;
    }
    HTREEITEM found = nullptr;
    for (HTREEITEM child = remote.Next(item, TVGN_CHILD); child && !found; child = remote.Next(child, TVGN_NEXT))
      if (remote.Read(child, &entry) && _wcsicmp(entry.text.c_str(), name.c_str()) == 0) found = child;
    if (!found || !Select(tree, found)) return 1;
    item = found;
  }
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
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  for (const Verb& verb : kVerbs)
    if (argc >= 2 + verb.min_args && wcscmp(argv[1], verb.name) == 0) return verb.run(argc, argv);
  fwprintf(stderr,
           L"usage: hxctl click CAPTION BUTTON [MS] | text CAPTION [MS] | command CLASS TITLE ID |"
           L" wait CLASS TITLE [MS] | gone CLASS TITLE [MS] | tap X Y | screen WIDTH HEIGHT |"
           L" key CLASS TITLE KEY... | tree CLASS TITLE | tree-open CLASS TITLE PATH | menu-metrics\n");
  return 2;
}
