/*
 * Shows the detection list in a list control that stores no row text or icon of its own. Create
 * builds the control, font, icons and cell templates, and Show then adds columns and rows whose
 * content is marked as a callback. The control asks for each cell through OnNotify, which reads
 * the detection list and the row state at that moment, so after a change in either a redraw is
 * enough. Clicks go the other way, through ToggleRow, and focus changes update the soft-key label.
 */
#include "app/scanning/results/detection_view.h"

#include <string>

#include "app/scanning/results/detection_row_text.h"
#include "platform/aygshell/aygshell.h"
#include "shared/text/utf.h"

namespace {

constexpr COLORREF kRowColour = RGB(202, 166, 119);
// IconOf returns an index below this, and LoadIcons fills the image list in the same order.
constexpr int kIconCount = 4;  // unchecked, checked, deleted, repaired

// A FormatMessage template applied to an argument array; empty on failure.
void FormatCell(wchar_t* out, int units, const wchar_t* format_template, DWORD_PTR* arguments) {
  if (!out || units <= 0) return;
  out[0] = 0;
  // With the argument-array flag the last parameter is read as a plain array of DWORD_PTR, hence
  // the cast. A result that does not fit counts as a failure, so the cell is then blank rather
  // than cut.
  if (!FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, format_template, 0, 0, out,
                      static_cast<DWORD>(units), reinterpret_cast<va_list*>(arguments)))
    out[0] = 0;
}

// A string resource into a buffer of units units (cut, NUL-terminated).
void CopyString(DetectionActionsHost& host, UINT id, wchar_t* out, size_t units) {
  const std::wstring text = host.String(id);
  size_t i = 0;
  // Stops one unit early for the NUL: a buffer of 30 takes at most 29 units.
  for (; i < text.size() && i + 1 < units; ++i) out[i] = text[i];
  out[i] = 0;
}

void InsertColumn(HWND list_view, int index, const std::wstring& header, int width) {
  LVCOLUMNW column = {};
  column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
  column.pszText = const_cast<wchar_t*>(header.c_str());
  column.cx = width;
  column.iSubItem = index;
  SendMessageW(list_view, LVM_INSERTCOLUMNW, index, reinterpret_cast<LPARAM>(&column));
}

}  // namespace

bool CDetectionView::Create(HWND parent, HMODULE resources, int width, int height, DetectionActionsHost& host,
                            DetectionList& list, DetectionRows& rows) {
  // Lets Create be called again without leaking the earlier control and font.
  Destroy();
  host_ = &host;
  list_ = &list;
  rows_ = &rows;
  list_view_ = CreateWindowExW(0, WC_LISTVIEWW, L"",
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                               0, 0, width, height, parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kControlId)),
                               GetModuleHandleW(nullptr), nullptr);
  if (!list_view_) return false;
  // The first argument is the mask of bits to change, so other extended styles stay as they are.
  SendMessageW(list_view_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  SendMessageW(list_view_, LVM_SETBKCOLOR, 0, kRowColour);
  // The text background is a separate colour; without it the cells' text would stand on boxes of
  // another shade.
  SendMessageW(list_view_, LVM_SETTEXTBKCOLOR, 0, kRowColour);
  SetRowFont();
  LoadIcons(resources, width, height);
  CopyString(host, kStrDetectionCellFormat, detection_format_, 30);
  CopyString(host, kStrItemCellFormat, item_format_, 30);
  return true;
}

void CDetectionView::Destroy() {
  // The window goes before its font, because a control does not own a font given by WM_SETFONT and
  // may draw with it until it is destroyed.
  if (list_view_) DestroyWindow(list_view_);
  list_view_ = nullptr;
  if (font_) DeleteObject(font_);
  font_ = nullptr;
  if (icons_) ImageList_Destroy(icons_);
  icons_ = nullptr;
}

// The list's text at the handset's density: the control's own font is
// sized for 96 dpi and would be half as tall on a VGA screen.
void CDetectionView::SetRowFont() {
  HFONT base = reinterpret_cast<HFONT>(SendMessageW(list_view_, WM_GETFONT, 0, 0));
  // WM_GETFONT gives null when the control uses the system font.
  if (!base) base = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  LOGFONTW font = {};
  if (!GetObjectW(base, sizeof font, &font)) return;
  // A negative lfHeight is a character height and a positive one a cell height. Only the size is
  // kept: -12 and 12 both end as -ScaleForDpi(12), and 0 falls back to the minimum height.
  const int height = font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
  font.lfHeight = -(height > 0 ? ScaleForDpi(height) : MinimumTextHeight());
  // Zero lets the font mapper choose a width to suit the new height.
  font.lfWidth = 0;
  font_ = CreateFontIndirectW(&font);
  if (font_) SendMessageW(list_view_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
}

// Square icons of 13.3% of the smaller screen side, from bitmaps 150-153.
void CDetectionView::LoadIcons(HMODULE resources, int width, int height) {
  // On a 240 by 320 area this is 0.133 * 240 = 31.92, cut to 31.
  const int side = static_cast<int>(0.133 * (width < height ? width : height));
  if (side <= 0) return;
  icons_ = ImageList_Create(side, side, ILC_COLOR24, kIconCount, 0);
  if (!icons_) return;
  for (int i = 0; i < kIconCount; ++i) {
    HBITMAP bitmap = static_cast<HBITMAP>(
        LoadImageW(resources, MAKEINTRESOURCEW(kBmpRowUnchecked + i), IMAGE_BITMAP, side, side, LR_CREATEDIBSECTION));
    if (bitmap) {
      ImageList_Add(icons_, bitmap, nullptr);
      // The image list has its own copy by now.
      DeleteObject(bitmap);
    }
  }
  SendMessageW(list_view_, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(icons_));
}

void CDetectionView::AddColumns(int width) {
  InsertColumn(list_view_, 0, host_->String(kStrDetectionColumn), static_cast<int>(0.45 * width));
  // The item column is wide enough for the longest item, at least the rest
  // of the screen.
  const int rest = static_cast<int>(0.55 * width);
  // Ten pixels for each unit of the longest path. On a 240-pixel screen rest is 132: 14 units give
  // 140 and set the width, while 12 units give 120, so rest less the scroll bar size is used.
  const int longest = static_cast<int>(10 * list_->longest_item());
  InsertColumn(list_view_, 1, host_->String(kStrItemColumn),
               longest >= rest ? longest : rest - GetSystemMetrics(SM_CYHSCROLL));
}

// Expects a control fresh from Create and a list already filled: columns and rows are added to
// whatever is there, and the item column is sized once from the longest path.
void CDetectionView::Show(uint32_t count) {
  if (!list_view_) return;
  AddColumns(GetSystemMetrics(SM_CXSCREEN));
  rows_->Reset(count);
  for (uint32_t row = 0; row < count; ++row) {
    LVITEMW item = {};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = static_cast<int>(row);
    item.pszText = LPSTR_TEXTCALLBACKW;
    item.iImage = I_IMAGECALLBACK;
    SendMessageW(list_view_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
  LVITEMW first = {};
  first.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  first.state = LVIS_SELECTED | LVIS_FOCUSED;
  // The change of focus also raises LVN_ITEMCHANGED, which sets the first soft-key label.
  SendMessageW(list_view_, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&first));
}

int CDetectionView::FocusedRow() const {
  if (!list_view_) return -1;
  // The search starts after the given item, so -1 is needed for row 0 to be found.
  return static_cast<int>(SendMessageW(list_view_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
}

UINT CDetectionView::SoftKeyLabelForFocusedRow() const {
  const int row = FocusedRow();
  // A row of -1 is turned away before the cast, which would make it a huge index.
  const bool checked = row >= 0 && static_cast<uint32_t>(row) < rows_->size() && rows_->checked[row];
  return checked ? kStrSoftKeyUncheck : kStrSoftKeyCheck;
}

void CDetectionView::RedrawRows() {
  if (!list_view_) return;
  const LRESULT count = SendMessageW(list_view_, LVM_GETITEMCOUNT, 0, 0);
  // The range includes its last row, hence count - 1. This only marks the rows; UpdateWindow
  // paints them at once.
  if (count > 0) SendMessageW(list_view_, LVM_REDRAWITEMS, 0, count - 1);
  UpdateWindow(list_view_);
}

int CDetectionView::IconOf(uint32_t row) const {
  if (row >= rows_->size()) return 0;
  // Handling is tested before the check mark, so a deleted or repaired row keeps its icon even
  // when checked again.
  if (rows_->handling[row] == kRowDeleted) return 2;
  if (rows_->handling[row] == kRowRepaired) return 3;
  return rows_->checked[row] ? 1 : 0;
}

void CDetectionView::FillDisplayInfo(NMLVDISPINFOW* info) {
  LVITEMW& item = info->item;
  if (item.iItem < 0 || static_cast<uint32_t>(item.iItem) >= list_->count()) return;
  const uint32_t row = static_cast<uint32_t>(item.iItem);
  // Answered before the text test below, since one request may ask for the icon alone.
  if ((item.mask & LVIF_IMAGE) && item.iSubItem == 0) item.iImage = IconOf(row);
  if (!(item.mask & LVIF_TEXT) || !item.pszText || item.cchTextMax <= 0) return;
  if (item.iSubItem == 0) {
    DWORD_PTR arguments[] = {static_cast<DWORD_PTR>(row + 1),
                             reinterpret_cast<DWORD_PTR>(AsWide(list_->name(row)))};
    FormatCell(item.pszText, item.cchTextMax, detection_format_, arguments);
  } else {
    // The argument array holds only a pointer, so this string has to live until FormatCell
    // returns.
    const std::u16string text = DetectionItemText(*list_, row, DetectionList::kItemUnits);
    DWORD_PTR arguments[] = {reinterpret_cast<DWORD_PTR>(AsWide(text.c_str()))};
    FormatCell(item.pszText, item.cchTextMax, item_format_, arguments);
  }
}

bool CDetectionView::OnNotify(const NMHDR* header, LRESULT* result) {
  // While Create is still inside CreateWindowExW, list_view_ is null and early notifications are
  // left to the caller.
  if (!header || !list_view_ || header->hwndFrom != list_view_) return false;
  *result = 0;
  switch (header->code) {
    case LVN_GETDISPINFOW:
      FillDisplayInfo(reinterpret_cast<NMLVDISPINFOW*>(const_cast<NMHDR*>(header)));
      return true;
    case NM_CLICK:
    case LVN_ITEMACTIVATE: {
      const int row = reinterpret_cast<const NMITEMACTIVATE*>(header)->iItem;
      // A click beside the rows carries -1 and toggles nothing.
      if (row >= 0) ToggleRow(*host_, *rows_, static_cast<uint32_t>(row));
      return true;
    }
    case LVN_ITEMCHANGED:
      // Worked out from the focused row, not from the item in the notification, which may be the
      // one that just lost the focus.
      host_->SetSoftKeyLabel(SoftKeyLabelForFocusedRow());
      return true;
    default:
      return false;
  }
}
