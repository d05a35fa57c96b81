/*
 * Shows the event log as a virtual list: Fill copies the records into rows_ once, and the list
 * control asks for each cell's text by notification when it draws. Opening runs from the command
 * through OpenView to WM_INITDIALOG, where Initialise makes the menu bar, loads the cell
 * templates, creates the list and fills it. Since the list itself stores no text, rows_ and the
 * item count it is given have to change together. Details and redrawing use that copy and never go
 * back to the store. Closing destroys the windows first and frees the rows after.
 */
#include "app/log/log_view.h"

#include "app/log/write_log.h"
#include "app/shell/command_router.h"
#include "app/shell/drawing.h"
#include "app/shell/menu_bar.h"
#include "app/shell/resource_text.h"
#include "app/shell/shell_state.h"
#include "app/shell/views.h"
#include "platform/aygshell/aygshell.h"
#include "platform/aygshell/message_box.h"
#include "resources/halvex_rc_ids.h"
#include "shared/text/utf.h"

namespace {

constexpr DWORD kListStyle = WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA;
constexpr COLORREF kRowColour = RGB(202, 166, 119);
constexpr double kNameColumnShare = 0.45;
// The handset's smallest text: the time stamps then fit their column on a
// portrait screen.
constexpr int kTextPoints = 8;

// Copies at most units - 1 characters and always terminates, so units must be at least 1. With
// units 4, "abcdef" becomes "abc"; a null text gives an empty string.
void CopyUnits(char16_t* out, size_t units, const char16_t* text) {
  size_t i = 0;
  for (; text && text[i] && i + 1 < units; ++i) out[i] = text[i];
  out[i] = 0;
}

void CopyTemplate(wchar_t* out, size_t units, UINT id) { CopyText(out, units, ResString(id)); }

void InsertColumn(HWND list, int index, UINT header_id, int width) {
  LVCOLUMNW column = {};
  column.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
  column.fmt = LVCFMT_LEFT;
  column.pszText = const_cast<wchar_t*>(ResString(header_id));
  column.cx = width;
  column.iSubItem = index;
  SendMessageW(list, LVM_INSERTCOLUMNW, index, reinterpret_cast<LPARAM>(&column));
}

}  // namespace

CLogView& TheLogView() {
  static CLogView view;
  return view;
}

// A page that is still open is destroyed first, so a repeated command reads the log afresh. The
// this pointer travels as the init parameter, from which Procedure finds the view.
bool CLogView::Open() {
  Discard();
  page_ = OpenView(IDD_INFO_PAGE, Procedure, reinterpret_cast<LPARAM>(this));
  return page_ != nullptr;
}

bool CLogView::Initialise(HWND page) {
  // WM_INITDIALOG arrives before OpenView has returned, so page_ is set here already; CreateList
  // and LayOut depend on it.
  page_ = page;
  if (!ReplaceCurrentMenuBar(page, IDM_LOG_MENU_BAR)) return false;
  CopyTemplate(row_template_, 30, IDS_LOG_ROW_CELL);
  CopyTemplate(stamp_template_, 30, IDS_LOG_STAMP_CELL);
  if (!CreateList()) return false;
  Fill();
  SetFocus(list_);
  return true;
}

// The list covers the page, which the main window keeps over the screen
// above the soft-key bar.
bool CLogView::CreateList() {
  RECT client = {};
  GetClientRect(page_, &client);
  list_ = CreateWindowExW(0, WC_LISTVIEWW, L"", kListStyle, 0, 0, client.right, client.bottom, page_,
                          reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kListId)), GetModuleHandleW(nullptr), nullptr);
  if (!list_) return false;
  // A negative height asks for the character height without internal leading: 8 points at 96 dpi
  // give MulDiv(8, 96, 72) = 11, passed as -11. The list only borrows the font, so font_ must keep
  // it while the list exists.
  font_.Reset(CreateFontW(-MulDiv(kTextPoints, HandsetDpi(), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS,
                          L"Tahoma"));
  if (font_) SendMessageW(list_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
  // With a mask of 0 the set message replaces all extended styles, so the present ones are read
  // first and kept.
  const LRESULT extended = SendMessageW(list_, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
  SendMessageW(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, extended | LVS_EX_FULLROWSELECT);
  SendMessageW(list_, LVM_SETBKCOLOR, 0, kRowColour);
  SendMessageW(list_, LVM_SETTEXTBKCOLOR, 0, kRowColour);
  const int name_width = static_cast<int>(kNameColumnShare * client.right);
  InsertColumn(list_, 0, IDS_LOG_NAME_COLUMN, name_width);
  InsertColumn(list_, 1, IDS_LOG_TIME_COLUMN, client.right - name_width);
  return true;
}

// One record at a time, each read under the log's lock: a row whose record
// cannot be read stays empty.
void CLogView::Fill() {
  CLog& log = EventLog();
  // The log keeps at most 500 records; a volume that claims more is read
  // that far.
  const uint32_t count = log.GetCount();
  rows_.assign(count < kLogLimitMax ? count : kLogLimitMax, Row{});
  for (size_t r = 0; r < rows_.size(); ++r) {
    Row& row = rows_[r];
    uint16_t code = 0;
    if (!log.ReadEntry(static_cast<uint32_t>(r), row.stamp, sizeof row.stamp / sizeof row.stamp[0], &code)) continue;
    // The name comes from the code, not from the record's text, which is kept for the details box
    // only.
    CopyUnits(row.name, kLogOperationNameUnits, LogOperationName(code));
    log.ReadText(static_cast<uint32_t>(r), row.text, sizeof row.text / sizeof row.text[0]);
  }
  // From here on the list may ask for cells, so the rows are complete before it learns their
  // number.
  SendMessageW(list_, LVM_SETITEMCOUNT, rows_.size(), 0);
  // Focusing the first row lets the details command work at once; an empty log gets no focused
  // row.
  if (!rows_.empty()) {
    LVITEMW first = {};
    first.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    first.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list_, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&first));
  }
  LayOut();
}

// The list follows the page when the main window lays the views out (a
// turned screen); the time column takes the width the name column leaves,
// less a scroll bar when the rows do not fit.
void CLogView::LayOut() {
  // A resize can arrive before the list is made, or after DestroyPage has cleared the handles.
  if (!page_ || !list_) return;
  RECT client = {};
  GetClientRect(page_, &client);
  MoveWindow(list_, 0, 0, client.right, client.bottom, TRUE);
  const int name_width = static_cast<int>(kNameColumnShare * client.right);
  int rest = client.right - name_width;
  // Asked only after the move, because the answer depends on the list's new height. On a page 240
  // wide the name column gets 108 and the time column 132, less the scroll bar if there are more
  // rows than fit.
  const LRESULT per_page = SendMessageW(list_, LVM_GETCOUNTPERPAGE, 0, 0);
  if (static_cast<LRESULT>(rows_.size()) > per_page) rest -= GetSystemMetrics(SM_CXVSCROLL);
  SendMessageW(list_, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(name_width, 0));
  // A negative rest is sent as 0, because MAKELPARAM keeps only 16 bits and would lose the sign.
  SendMessageW(list_, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(rest > 0 ? rest : 0, 0));
}

void CLogView::FillDisplayInfo(NMLVDISPINFOW* info) const {
  LVITEMW& item = info->item;
  if (!(item.mask & LVIF_TEXT) || !item.pszText || item.cchTextMax <= 0) return;
  // The buffer is emptied before the range test, so an index beyond rows_ draws blank instead of
  // showing leftover text.
  item.pszText[0] = 0;
  if (item.iItem < 0 || static_cast<size_t>(item.iItem) >= rows_.size()) return;
  const Row& row = rows_[item.iItem];
  const DWORD units = static_cast<DWORD>(item.cchTextMax);
  if (item.iSubItem == 0)
    FormatString(item.pszText, units, row_template_, item.iItem + 1, AsWide(row.name));
  else if (item.iSubItem == 1)
    FormatString(item.pszText, units, stamp_template_, AsWide(row.stamp));
}

// True means handled, and Procedure then hands result to the dialog manager; false leaves the
// notification to default handling.
bool CLogView::OnNotify(const NMHDR* header, LRESULT* result) {
  if (!header || header->hwndFrom != list_) return false;
  *result = 0;
  switch (header->code) {
    case LVN_GETDISPINFOW:
      FillDisplayInfo(reinterpret_cast<NMLVDISPINFOW*>(const_cast<NMHDR*>(header)));
      return true;
    case LVN_ITEMACTIVATE:
      ShowDetails();
      return true;
    case LVN_ODFINDITEMW:
      return true;  // no incremental search
    default:
      return false;
  }
}

void CLogView::ShowDetails() {
  if (!list_) return;
  // The search starts before the first row (-1) and answers -1 when no row has the focus.
  const int row = static_cast<int>(SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
  if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return;
  HandsetMessageBox(page_, AsWide(rows_[row].text), ResString(IDS_LOG_DETAILS_CAPTION), MB_OK);
  SetFocus(list_);
}

void CLogView::ClearAll() {
  if (!list_) return;
  // Clearing comes before logging; the other way round, the record of the clearing would be
  // deleted too.
  EventLog().Clear();
  WriteLogOperation(kLogClearAllLogs);
  SendMessageW(list_, LVM_DELETEALLITEMS, 0, 0);
  rows_.clear();
  Fill();
}

void CLogView::DestroyPage() {
  // DestroyWindow sends messages to Procedure before it returns, so the members are cleared first
  // and those messages find a closed view. A second call finds null handles and does nothing.
  HWND list = list_, page = page_;
  list_ = page_ = nullptr;
  if (list) DestroyWindow(list);
  if (page) DestroyWindow(page);
}

void CLogView::Discard() {
  DestroyPage();
  rows_.clear();
}

void CLogView::Close() {
  if (!page_) return;
  DestroyPage();
  // If the main screen cannot be restored the rows stay, until the Discard in the next Open clears
  // them.
  if (ReturnToMainScreen()) rows_.clear();
}

INT_PTR CALLBACK CLogView::Procedure(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) SetWindowLongPtrW(page, GWLP_USERDATA, lparam);
  // Messages sent before WM_INITDIALOG find no view pointer yet and get default handling.
  auto* view = reinterpret_cast<CLogView*>(GetWindowLongPtrW(page, GWLP_USERDATA));
  if (!view) return FALSE;
  switch (message) {
    case WM_INITDIALOG:
      if (!view->Initialise(page)) {
        view->Discard();
        return FALSE;
      }
      return FALSE;  // the list has the focus
    case WM_ACTIVATE:
      if (LOWORD(wparam) != WA_INACTIVE) SetFocus(page);
      return TRUE;
    case WM_COMMAND:
      RouteToCommands(page, wparam, lparam);
      return TRUE;
    case WM_SIZE:
      if (view->page_ == page) view->LayOut();
      return TRUE;
    case WM_NOTIFY: {
      LRESULT result = 0;
      if (!view->OnNotify(reinterpret_cast<const NMHDR*>(lparam), &result)) return FALSE;
      // A dialog procedure's return value only says whether the message was handled; the actual
      // result goes through DWLP_MSGRESULT.
      SetWindowLongPtrW(page, DWLP_MSGRESULT, result);
      return TRUE;
    }
    case WM_ERASEBKGND:
      SetWindowLongPtrW(page, DWLP_MSGRESULT, EraseWithBackground(page, reinterpret_cast<HDC>(wparam)));
      return TRUE;
    default:
      return FALSE;
  }
}

// The handlers ignore their arguments and act on the one view. Without an open page, back, clear
// and details do nothing, as each method tests its handle first.
void OnLogViewCommand(HWND, UINT, LPARAM, UINT) { TheLogView().Open(); }
void OnLogBackCommand(HWND, UINT, LPARAM, UINT) { TheLogView().Close(); }
void OnLogClearCommand(HWND, UINT, LPARAM, UINT) { TheLogView().ClearAll(); }
void OnLogDetailsCommand(HWND, UINT, LPARAM, UINT) { TheLogView().ShowDetails(); }
