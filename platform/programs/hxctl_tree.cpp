// hxctl tree and tree-open: the folder tree (control 101) of a window,
// read and opened from outside.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include <commctrl.h>

#include "platform/programs/hxctl_common.h"

namespace hxctl {
namespace {

constexpr int kTreeControlId = 101;

// Callback for EnumChildWindows, which also visits nested children. The first match is stored
// through param, and FALSE then ends the search. A hidden tree with the same class and id is
// passed over.
BOOL CALLBACK FindTree(HWND child, LPARAM param) {
  wchar_t cls[32] = L"";
  GetClassNameW(child, cls, 32);
  if (_wcsicmp(cls, L"SysTreeView32") == 0 && GetDlgCtrlID(child) == kTreeControlId && IsWindowVisible(child)) {
    *reinterpret_cast<HWND*>(param) = child;
    return FALSE;
  }
  return TRUE;
}

// Polls every 50 ms until the tree is there or kDefaultTimeoutMs has gone by, and then gives null.
// The window is looked up afresh in each round, so one that appears during the wait is still
// found.
HWND WaitForTree(const wchar_t* cls, const wchar_t* title) {
  const DWORD start = GetTickCount();
  for (;;) {
    HWND tree = nullptr;
    if (HWND window = FindWindowW(cls, title)) EnumChildWindows(window, FindTree, reinterpret_cast<LPARAM>(&tree));
    // The unsigned difference stays right when the tick count wraps: a start of 0xFFFFFFF0 and a
    // present count of 0x10 give 32 ms.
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
  explicit RemoteTree(HWND tree) : tree_(tree), block_(tree, kBlockBytes) {}
  bool ok() const { return block_.ok(); }

  HTREEITEM Next(HTREEITEM item, UINT how) const {
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
  }

  // The request is copied into the block, the tree fills it in there, and the record and its text
  // are copied back. The entry is written only once both copies have succeeded.
  bool Read(HTREEITEM item, TreeEntry* entry) const {
    TVITEMW request = {};
    request.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_IMAGE | TVIF_STATE | TVIF_CHILDREN;
    request.hItem = item;
    request.stateMask = TVIS_EXPANDED | TVIS_SELECTED;
    // The text buffer follows the record in the block. The pointer is meant for the tree's process
    // and must not be followed here.
    request.pszText = static_cast<wchar_t*>(block_.at(sizeof(TVITEMW)));
    request.cchTextMax = kTextUnits;
    if (!block_.Write(0, &request, sizeof request)) return false;
    if (!SendMessageW(tree_, TVM_GETITEMW, 0, block_.address())) return false;
    TVITEMW answer = {};
    wchar_t text[kTextUnits] = L"";
    if (!block_.Read(0, &answer, sizeof answer) || !block_.Read(sizeof(TVITEMW), text, sizeof text)) return false;
    // Ends the text inside the buffer even if 260 units came back without a terminator.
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
    if (!block_.Write(0, &request, sizeof request)) return false;
    if (!SendMessageW(tree_, TVM_GETITEMRECT, TRUE, block_.address())) return false;
    if (!block_.Read(0, rect, sizeof *rect)) return false;
    // The rectangle counts as two points, moved from the tree's client area to the screen.
    MapWindowPoints(tree_, nullptr, reinterpret_cast<POINT*>(rect), 2);
    return true;
  }

 private:
  static constexpr int kTextUnits = 260;
  // The text takes 260 * 2 = 520 bytes after the record. TextRect uses the start of the same block
  // for its smaller RECT, so a call overwrites what the last one left.
  static constexpr SIZE_T kBlockBytes = sizeof(TVITEMW) + kTextUnits * sizeof(wchar_t);
  HWND tree_;
  RemoteBlock block_;
};

// Counts the steps up to the item without a parent: 0 for a root, 2 for a grandchild of one. Each
// step is a message to the other process.
int Depth(const RemoteTree& remote, HTREEITEM item) {
  int depth = 0;
  while ((item = remote.Next(item, TVGN_PARENT)) != nullptr) ++depth;
  return depth;
}

// Waits until the item is expanded or has lost its expand button (an empty
// or vanished folder).
bool WaitForExpansion(const RemoteTree& remote, HTREEITEM item) {
  const DWORD start = GetTickCount();
  for (;;) {
    TreeEntry entry;
    // A failed read ends the wait at once and is not tried again.
    if (!remote.Read(item, &entry)) return false;
    if ((entry.state & TVIS_EXPANDED) || !entry.button) return true;
    if (GetTickCount() - start >= kDefaultTimeoutMs) return false;
    Sleep(50);
  }
}

// Selects the item but waits no longer than the timeout for a tree that does not answer. The
// call's own return value only tells that an answer came; result holds the tree's verdict, so both
// must be nonzero.
bool Select(HWND tree, HTREEITEM item) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item), SMTO_NORMAL,
                             kDefaultTimeoutMs, &result) && result;
}

}  // namespace

// Prints depth, image, flags, text rectangle and text for each item, separated by tabs. An
// expanded, selected root with a button and image 3 starts with 0, 3 and "es+". A failed read
// gives 1, but the items before it are already printed.
int Tree(int, wchar_t** argv) {
  HWND tree = WaitForTree(argv[2], argv[3]);
  if (!tree) return 1;
  RemoteTree remote(tree);
  if (!remote.ok()) return 1;
  // Goes down the items in display order; those below a collapsed folder are left out.
  for (HTREEITEM item = remote.Next(nullptr, TVGN_ROOT); item; item = remote.Next(item, TVGN_NEXTVISIBLE)) {
    TreeEntry entry;
    if (!remote.Read(item, &entry)) return 1;
    std::wstring flags;
    if (entry.state & TVIS_EXPANDED) flags += L'e';
    if (entry.state & TVIS_SELECTED) flags += L's';
    if (entry.button) flags += L'+';
    wchar_t head[32];
    wsprintfW(head, L"%d\t%d\t", Depth(remote, item), entry.image);
    // Stays "-" for an item without a rectangle, so the column is not lost.
    wchar_t where[64] = L"-";
    RECT rect;
    if (remote.TextRect(item, &rect)) wsprintfW(where, L"%d,%d,%d,%d", rect.left, rect.top, rect.right, rect.bottom);
    PrintUtf8(head + (flags.empty() ? L"-" : flags) + L"\t" + where + L"\t" + entry.text);
  }
  return 0;
}

int TreeOpen(int, wchar_t** argv) {
  HWND tree = WaitForTree(argv[2], argv[3]);
  if (!tree) return 1;
  RemoteTree remote(tree);
  if (!remote.ok()) return 1;
  std::vector<std::wstring> names;
  // Splits the path at backslashes and drops empty parts: "\A\\B\" gives "A" and "B". An empty
  // path gives no names, and then just the root is selected.
  for (const wchar_t* at = argv[4]; *at;) {
    const wchar_t* end = wcschr(at, L'\\');
    if (!end) end = at + wcslen(at);
    if (end > at) names.emplace_back(at, end);
    at = *end ? end + 1 : end;
  }
  // The walk starts below the first root item, so the path does not name the root itself.
  HTREEITEM item = remote.Next(nullptr, TVGN_ROOT);
  if (!item || !Select(tree, item)) return 1;
  for (const std::wstring& name : names) {
    TreeEntry entry;
    if (!remote.Read(item, &entry)) return 1;
    // An expanded folder gets no key, since the right arrow would move the selection to its first
    // child.
    if (!(entry.state & TVIS_EXPANDED)) {
      // The right-arrow key opens the selected folder as a user's would.
      PostMessageW(tree, WM_KEYDOWN, VK_RIGHT, 0);
      PostMessageW(tree, WM_KEYUP, VK_RIGHT, 0);
      // Posted keys are only queued, so the children can be looked up only after the tree has
      // handled them.
      if (!WaitForExpansion(remote, item)) return 1;
    }
    // The first child whose name matches, ignoring case, is taken; one that cannot be read is
    // passed over. Without a match the folders opened so far stay open.
    HTREEITEM found = nullptr;
    for (HTREEITEM child = remote.Next(item, TVGN_CHILD); child && !found; child = remote.Next(child, TVGN_NEXT))
      if (remote.Read(child, &entry) && _wcsicmp(entry.text.c_str(), name.c_str()) == 0) found = child;
    if (!found || !Select(tree, found)) return 1;
    // The child is selected already, as the next key press needs. The last folder named is
    // selected but not expanded.
    item = found;
  }
  return 0;
}

}  // namespace hxctl
