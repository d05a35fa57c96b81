/*
 * Serves the chooser's tree interface by sending messages to a SysTreeView32, and builds the
 * window, font and image list for such a tree. An item handle crosses the interface as an integer,
 * and zero means no item on both sides. While no window is attached, the methods send nothing and
 * answer with zero, false or an empty string. The card mark stored at insertion is what IsCard
 * reads back later.
 */
#include "app/shell/chooser/treeview_win.h"

#include <string>

#include "platform/aygshell/aygshell.h"
#include "resources/halvex_rc_ids.h"
#include "shared/text/utf.h"
#include "shared/ui/drawing.h"
#include "shared/ui/gdi_objects.h"

namespace chooser {

namespace {

HTREEITEM Handle(TreeItem item) { return reinterpret_cast<HTREEITEM>(item); }
TreeItem Item(HTREEITEM handle) { return reinterpret_cast<TreeItem>(handle); }

}  // namespace

TreeItem CTreeViewControl::Insert(TreeItem parent, std::u16string_view text, int image, bool folder, bool card) {
  if (!tree_) return kNoItem;
  // The label is a writable, NUL-terminated copy: pszText is a non-const pointer without a length,
  // and a string view need not end in a NUL.
  std::wstring label(AsWide(text.data()), text.size());
  TVINSERTSTRUCTW insert = {};
  insert.hParent = parent == kNoItem ? TVI_ROOT : Handle(parent);
  insert.hInsertAfter = TVI_SORT;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
  insert.item.pszText = &label[0];
  insert.item.iImage = image;
  insert.item.iSelectedImage = image;
  insert.item.lParam = card ? 1 : 0;
  if (folder) {
    // The child count is a claim that the control does not check, so a folder can show its button
    // while it has no items yet.
    insert.item.mask |= TVIF_CHILDREN;
    insert.item.cChildren = 1;
  }
  return Item(reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert))));
}

bool CTreeViewControl::SetImage(TreeItem item, int image) {
  TVITEMW change = {};
  change.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  change.hItem = Handle(item);
  change.iImage = image;
  change.iSelectedImage = image;
  return tree_ && SendMessageW(tree_, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&change));
}

// Changes only the child flag. Items that already exist under the folder are not deleted, unlike
// in DeleteChildren.
bool CTreeViewControl::ClearChildren(TreeItem item) {
  TVITEMW change = {};
  change.mask = TVIF_HANDLE | TVIF_CHILDREN;
  change.hItem = Handle(item);
  change.cChildren = 0;
  return tree_ && SendMessageW(tree_, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&change));
}

bool CTreeViewControl::IsCard(TreeItem item) const {
  TVITEMW read = {};
  read.mask = TVIF_HANDLE | TVIF_PARAM;
  read.hItem = Handle(item);
  // A failed read counts as "not a card".
  return tree_ && SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&read)) && read.lParam == 1;
}

std::u16string CTreeViewControl::Text(TreeItem item) const {
  wchar_t text[kTreeTextUnits] = L"";
  TVITEMW read = {};
  read.mask = TVIF_HANDLE | TVIF_TEXT;
  read.hItem = Handle(item);
  read.pszText = text;
  read.cchTextMax = static_cast<int>(kTreeTextUnits);
  if (!tree_ || !SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&read))) return {};
  // Ends the buffer in any case, so that a text that filled it completely can still be measured as
  // a string.
  text[kTreeTextUnits - 1] = L'\0';
  // The control may answer with its own copy of the text.
  const wchar_t* shown = read.pszText ? read.pszText : text;
  return std::u16string(AsU16(shown), halvex::U16Length(AsU16(shown), kTreeTextUnits - 1));
}

TreeItem CTreeViewControl::Parent(TreeItem item) const {
  if (!tree_) return kNoItem;
  return Item(reinterpret_cast<HTREEITEM>(
      SendMessageW(tree_, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(Handle(item)))));
}

void CTreeViewControl::DeleteChildren(TreeItem item) {
  if (!tree_) return;
  // Asks for the first child anew each time, because a deleted handle can no longer lead to its
  // sibling. Deleting a child takes its whole subtree along. A deletion that fails also ends the
  // loop, which would otherwise ask for the same child forever.
  for (;;) {
    const LPARAM child = SendMessageW(tree_, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(Handle(item)));
    if (!child || !SendMessageW(tree_, TVM_DELETEITEM, 0, child)) break;
  }
  // The control takes the expand button away with the last child, and sends
  // its expansion notifications for a program's expansions only until the
  // item was expanded once: the folder gets its button back and counts as
  // never expanded, so the next expansion, a tap's or a program's, reads it
  // again.
  TVITEMW reset = {};
  reset.mask = TVIF_HANDLE | TVIF_STATE | TVIF_CHILDREN;
  reset.hItem = Handle(item);
  // The mask names this one bit, so the item's other state, such as its selection, stays as it is.
  reset.stateMask = TVIS_EXPANDEDONCE;
  reset.state = 0;
  reset.cChildren = 1;
  SendMessageW(tree_, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&reset));
}

HWND CreateTreeControl(HWND dialog, HINSTANCE instance) {
  RECT client = {};
  GetClientRect(dialog, &client);
  // A client area 300 high with a frame of 3 and an edge of 2 leaves 295. A very small dialog can
  // make this negative, hence the clamp to 0 in the call below.
  const int height = client.bottom - client.top - (GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYEDGE));
  return CreateWindowExW(0, WC_TREEVIEWW, L"Tree View Control",
                         WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, 0, 0,
                         client.right - client.left, height > 0 ? height : 0, dialog,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTreeControlId)), instance, nullptr);
}

HFONT CreateTreeFont() {
  // A negative height asks for the character height; a positive one would be taken as the cell
  // height, leading included, and give smaller letters.
  return CreateFontW(-MinimumTextHeight(), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Tahoma");
}

SIZE TreeImageSize(int short_side) {
  // The casts drop the fraction: a short side of 240 gives 16 by 15, and 480 gives 32 by 30. Below
  // 16 the height becomes 0, which CreateTreeImages refuses.
  return {static_cast<LONG>(short_side * 0.067), static_cast<LONG>(short_side * 0.0625)};
}

HIMAGELIST CreateTreeImages(HMODULE resources, int short_side, int* images) {
  *images = 0;
  const SIZE size = TreeImageSize(short_side);
  if (size.cx <= 0 || size.cy <= 0) return nullptr;
  Bitmap source(SHLoadImageResource(resources, IDB_TREE_IMAGES));
  // The strip holds the five images side by side, 80 by 15 for a short side of 240. Its width must
  // be a multiple of the image width, because the image list cuts it into pieces that wide.
  Bitmap strip(source ? StretchBitmap(source.get(), kTreeImageCount * size.cx, size.cy) : nullptr);
  HIMAGELIST list = ImageList_Create(size.cx, size.cy, ILC_MASK | ILC_COLOR24, 3, 2);
  if (!list) return nullptr;
  // A negative index means that the add failed. The list is destroyed here because the caller gets
  // null and could not free it. On success the list has its own copy of the pixels and no longer
  // needs the strip.
  if (!strip || ImageList_AddMasked(list, strip.get(), kTreeMaskColour) < 0) {
    ImageList_Destroy(list);
    return nullptr;
  }
  *images = ImageList_GetImageCount(list);
  return list;
}

}  // namespace chooser
