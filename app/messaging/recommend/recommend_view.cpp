/*
 * Runs the contact picker from opening to sending. Open creates the dialog, whose WM_INITDIALOG
 * leads to Initialise, which builds the menu bar and list and starts the loader; its message
 * brings the rows to OnContactsLoaded. Clicks and activations go through Toggle, and Send packs
 * the ticked rows into a job for the sender, whose end arrives in OnSendingDone. The opening
 * number travels with each thread and comes back in its message, so results for a closed view are
 * dropped.
 */
#include "app/messaging/recommend/recommend_view.h"

#include <commctrl.h>

#include <utility>

#include "app/messaging/recommend/contact_selection.h"
#include "app/messaging/recommend/recommend_workers.h"
#include "app/messaging/recommend/recommendation_text.h"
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

// With LVS_OWNERDATA the list stores no row contents; it asks for them with LVN_GETDISPINFOW,
// which FillDisplayInfo answers from contacts_.
constexpr DWORD kListStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_OWNERDATA | LVS_REPORT;
// A COLORREF is laid out as 0x00BBGGRR, so this is red CA, green A6 and blue 77.
constexpr COLORREF kListColour = 0x0077A6CA;

// Both soft keys of the current menu bar (buttons 0 and 1).
void EnableSoftKeys(bool enable) {
  if (!g_shell.menuBar) return;
  for (int index = 0; index < 2; ++index) {
    TBBUTTON button = {};
    // TB_GETBUTTON takes a position but TB_ENABLEBUTTON a command id, so the button is fetched
    // first to learn its id.
    if (SendMessageW(g_shell.menuBar, TB_GETBUTTON, index, reinterpret_cast<LPARAM>(&button)))
      SendMessageW(g_shell.menuBar, TB_ENABLEBUTTON, button.idCommand, MAKELPARAM(enable ? TRUE : FALSE, 0));
  }
}

void CopyResource(UINT id, wchar_t* out, size_t units) { CopyText(out, units, ResString(id)); }

void InsertColumn(HWND list, int index, UINT header, int width) {
  LVCOLUMNW column = {};
  column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
  // The structure's text field is not const because it also serves for reading; on insertion the
  // text is only read.
  column.pszText = const_cast<wchar_t*>(ResString(header));
  column.cx = width;
  column.iSubItem = index;
  SendMessageW(list, LVM_INSERTCOLUMNW, index, reinterpret_cast<LPARAM>(&column));
}

void Warn(HWND owner, UINT text) {
  HandsetMessageBox(owner, ResString(text), ResString(IDS_UPDATE_CAPTION), MB_ICONEXCLAMATION);
}

}  // namespace

CRecommendView& TheRecommendView() {
  static CRecommendView view;
  return view;
}

bool CRecommendView::Open() {
  Discard();
  // Passes this object along so that Procedure can find it from WM_INITDIALOG on.
  window_ = OpenView(IDD_RECOMMEND, Procedure, reinterpret_cast<LPARAM>(this));
  return window_ != nullptr;
}

// The two columns (45% of the screen's width and the rest less 2 pixels)
// and the two images, over the screen above the menu bar.
bool CRecommendView::CreateList() {
  const int width = GetSystemMetrics(SM_CXSCREEN);
  list_ = CreateWindowExW(0, WC_LISTVIEWW, L"", kListStyle, 0, 0, width, FullScreenHeight(), window_,
                          reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IDC_CONTACT_LIST)), GetModuleHandleW(nullptr),
                          nullptr);
  if (!list_) return false;
  SendMessageW(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  SendMessageW(list_, LVM_SETBKCOLOR, 0, kListColour);
  SendMessageW(list_, LVM_SETTEXTBKCOLOR, 0, kListColour);
  const int name_width = static_cast<int>(0.45 * width);
  InsertColumn(list_, 0, IDS_CONTACT_NAME_COLUMN, name_width);
  // On a screen 240 pixels wide the columns get 108 and 240 - 108 - 2 = 130 pixels.
  InsertColumn(list_, 1, IDS_CONTACT_NUMBER_COLUMN, width - name_width - 2);
  AddImages();
  return true;
}

// Image 0 unticked (bitmap 145), image 1 ticked (144), each stretched to
// 0.7 h x h, h being 8.3% of the screen's shorter side, and masked with
// bitmap 146 stretched alike. The list frees the image list.
void CRecommendView::AddImages() {
  const int shorter = GetSystemMetrics(SM_CXSCREEN) < GetSystemMetrics(SM_CYSCREEN) ? GetSystemMetrics(SM_CXSCREEN)
                                                                                     : GetSystemMetrics(SM_CYSCREEN);
  // Both products are truncated: with a shorter side of 240, the height is 19 (from 19.92) and the
  // width 13 (from 13.3).
  const int height = static_cast<int>(0.083 * shorter);
  const int width = static_cast<int>(0.7 * height);
  if (width <= 0 || height <= 0) return;
  HIMAGELIST images = ImageList_Create(width, height, ILC_COLOR24 | ILC_MASK, 2, 0);
  if (!images) return;
  // The order matters: the first image added gets index 0 and the second 1, the values of
  // ContactEntry::selected that FillDisplayInfo hands out as image numbers.
  for (const UINT id : {IDB_CONTACT_UNTICKED, IDB_CONTACT_TICKED}) {
    auto* picture = static_cast<HBITMAP>(
        LoadImageW(g_shell.resources, MAKEINTRESOURCEW(id), IMAGE_BITMAP, width, height, LR_CREATEDIBSECTION));
    auto* mask = static_cast<HBITMAP>(
        LoadImageW(g_shell.resources, MAKEINTRESOURCEW(IDB_CONTACT_MASK), IMAGE_BITMAP, width, height, LR_MONOCHROME));
    if (picture) ImageList_Add(images, picture, mask);
    // ImageList_Add copies the bitmaps, so both are deleted here in each round.
    if (picture) DeleteObject(picture);
    if (mask) DeleteObject(mask);
  }
  SendMessageW(list_, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
}

bool CRecommendView::Initialise(HWND window) {
  window_ = window;
  // Gives this opening its own number before the loader is started with it.
  ++opening_;
  if (!ReplaceCurrentMenuBar(window, IDM_RECOMMEND_MENU_BAR)) return false;
  chosen_ = 0;
  // Has to follow the menu bar's replacement, because EnableSoftKeys works on whichever bar is
  // current. The keys stay disabled until the rows are in.
  EnableSoftKeys(false);
  CopyResource(IDS_DETECTION_CELL, name_format_, 30);
  CopyResource(IDS_ITEM_CELL, number_format_, 20);
  if (!CreateList()) return false;
  LayOutViews(0);
  // Started after the list exists, since OnContactsLoaded ignores rows that arrive without one.
  busy_ = StartContactLoader(window, opening_);
  SetFocus(list_);
  return true;
}

// The loader's rows: one list row each, then row 0 focused and selected and
// the soft keys enabled. A row that cannot be added stops the filling, and
// the soft keys stay disabled.
void CRecommendView::OnContactsLoaded(WPARAM opening, std::vector<ContactEntry>* loaded) {
  // If the loader was started as opening 3 and the view has since been discarded, opening_ is at
  // least 4 and its rows are ignored.
  if (opening != opening_ || !loaded || !list_) return;
  busy_ = false;
  // Moved in before any row is inserted, because the list may ask for a row's text and image as
  // soon as it has the row.
  contacts_ = std::move(*loaded);
  for (size_t row = 0; row < contacts_.size(); ++row) {
    LVITEMW item = {};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = static_cast<int>(row);
    // Text and image are both left to callbacks, so a later tick needs only a redraw and no change
    // to the item.
    item.pszText = LPSTR_TEXTCALLBACKW;
    item.iImage = I_IMAGECALLBACK;
    if (SendMessageW(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)) < 0) return;
  }
  LVITEMW first = {};
  first.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  first.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(list_, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&first));
  EnableSoftKeys(true);
}

void CRecommendView::OnSendingDone(WPARAM opening) {
  // The end of a sending begun in an earlier opening must not clear busy_ or enable the keys of
  // the present one.
  if (opening != opening_ || !window_) return;
  busy_ = false;
  EnableSoftKeys(true);
}

void CRecommendView::FillDisplayInfo(NMLVDISPINFOW* info) const {
  LVITEMW& item = info->item;
  // The list may ask about a row outside contacts_; the request is then left unanswered.
  if (item.iItem < 0 || static_cast<size_t>(item.iItem) >= contacts_.size()) return;
  const ContactEntry& entry = contacts_[static_cast<size_t>(item.iItem)];
  // Only the first column carries the tick image.
  if ((item.mask & LVIF_IMAGE) && item.iSubItem == 0) item.iImage = static_cast<int>(entry.selected);
  if (!(item.mask & LVIF_TEXT) || !item.pszText || item.cchTextMax <= 0) return;
  // The name cell is given a number counted from 1 as well as the name, so row 0 is formatted with
  // 1.
  if (item.iSubItem == 0)
    FormatString(item.pszText, static_cast<DWORD>(item.cchTextMax), name_format_, item.iItem + 1, AsWide(entry.name));
  else
    FormatString(item.pszText, static_cast<DWORD>(item.cchTextMax), number_format_, AsWide(entry.number));
}

void CRecommendView::Toggle(int row, bool activation) {
  // A click beside the rows gives -1, and so does the search for a focused row when there is none.
  if (row < 0) return;
  if (ToggleContact(&contacts_, static_cast<uint32_t>(row), &chosen_) == ToggleOutcome::kLimitReached) {
    Warn(window_, IDS_TOO_MANY_CONTACTS);
    // The warning took the focus away; after an activation it is put back on the list.
    if (activation) SetFocus(list_);
  }
  // Redraws the row, which makes the list ask for its image again and so show the new tick.
  SendMessageW(list_, LVM_UPDATE, static_cast<WPARAM>(row), 0);
}

void CRecommendView::OnNotify(const NMHDR* header) {
  // Notifications from other controls, such as the list's own column header, are dropped before
  // the header is cast to a larger structure.
  if (!header || !list_ || header->hwndFrom != list_ || header->idFrom != IDC_CONTACT_LIST) return;
  switch (header->code) {
    case LVN_GETDISPINFOW:
      FillDisplayInfo(reinterpret_cast<NMLVDISPINFOW*>(const_cast<NMHDR*>(header)));
      break;
    case NM_CLICK:
      Toggle(reinterpret_cast<const NMITEMACTIVATE*>(header)->iItem, false);
      break;
    case LVN_ITEMACTIVATE:
      // The activated row is the focused one. The action key's activation
      // may come as a bare header, so no row number is read from it.
      Toggle(static_cast<int>(SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED)), true);
      break;
    default:
      break;
  }
}

void CRecommendView::Send() {
  // Guards against a second job while the loader or sender runs, even if the command comes by a
  // way other than the soft key.
  if (!window_ || busy_) return;
  const std::vector<const ContactEntry*> chosen = ChosenContacts(contacts_);
  if (chosen.empty()) {
    Warn(window_, IDS_NO_CONTACT_CHOSEN);
    SetFocus(list_);
    return;
  }
  // The job gets the window, the opening number and the prepared texts, so the sender has no need
  // to read contacts_.
  auto* job = new RecommendationJob;
  job->view = window_;
  job->opening = opening_;
  job->result_caption = ResString(IDS_RECOMMEND_RESULT_CAPTION);
  for (const ContactEntry* entry : chosen)
    job->messages.push_back(
        {AsWide(entry->number), AsWide(RecommendationText(AsU16(g_shell.clientId), entry->number).c_str())});
  // Disabled before the start and enabled again by OnSendingDone, or just below if the sender
  // could not be started.
  EnableSoftKeys(false);
  busy_ = StartRecommendationSender(job);
  if (!busy_) EnableSoftKeys(true);
}

void CRecommendView::Discard() {
  ++opening_;  // threads still running belong to an earlier opening now
  busy_ = false;
  // The members are cleared before the windows are destroyed, because destruction sends messages
  // back into Procedure, and its handlers test list_ and window_ for null.
  HWND list = list_, window = window_;
  list_ = window_ = nullptr;
  if (list) DestroyWindow(list);
  if (window) DestroyWindow(window);
}

void CRecommendView::Close() {
  // With no view open nothing happens, not even the return to the main screen.
  if (!window_) return;
  Discard();
  ReturnToMainScreen();
}

INT_PTR CALLBACK CRecommendView::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Messages that reach the dialog before this one find no stored pointer and are left to the
  // default handling.
  if (message == WM_INITDIALOG) SetWindowLongPtrW(window, GWLP_USERDATA, lparam);
  auto* view = reinterpret_cast<CRecommendView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!view) return FALSE;
  switch (message) {
    case WM_INITDIALOG:
      if (!view->Initialise(window)) {
        view->Discard();
        return FALSE;
      }
      return FALSE;  // the list has the focus
    case WM_ACTIVATE:
      // Activation gives the focus back to the list, once there is one.
      if (LOWORD(wparam) != WA_INACTIVE && view->list_) SetFocus(view->list_);
      return TRUE;
    case WM_COMMAND:
      RouteToCommands(window, wparam, lparam);
      return TRUE;
    case WM_NOTIFY:
      view->OnNotify(reinterpret_cast<const NMHDR*>(lparam));
      // A dialog procedure's return value says only whether the message was handled; the result
      // for the sender goes into DWLP_MSGRESULT.
      SetWindowLongPtrW(window, DWLP_MSGRESULT, 0);
      return TRUE;
    case WM_SIZE:
      return TRUE;
    case WM_PAINT:
      // Nothing to draw beneath the list; the area is validated so that no
      // further WM_PAINT follows.
      ValidateRect(window, nullptr);
      return TRUE;
    case WM_ERASEBKGND:
      // The outcome of the erasing is passed on in the same way, as the message's result.
      SetWindowLongPtrW(window, DWLP_MSGRESULT, EraseWithBackground(window, reinterpret_cast<HDC>(wparam)));
      return TRUE;
    case WM_RECOMMEND_CONTACTS_LOADED:
      view->OnContactsLoaded(wparam, reinterpret_cast<std::vector<ContactEntry>*>(lparam));
      return TRUE;
    case WM_RECOMMEND_SENDING_DONE:
      view->OnSendingDone(wparam);
      return TRUE;
    default:
      return FALSE;
  }
}

void OnRecommendCommand(HWND window, UINT, LPARAM, UINT) {
  if (HandsetMessageBox(window, ResString(IDS_RECOMMEND_CONFIRM), ResString(IDS_UPDATE_CAPTION),
                        MB_YESNO | MB_ICONQUESTION) == IDYES)
    TheRecommendView().Open();
}

void OnSendRecommendationsCommand(HWND, UINT, LPARAM, UINT) { TheRecommendView().Send(); }

// Not while a thread runs (its soft key is disabled then).
void OnRecommendBackCommand(HWND, UINT, LPARAM, UINT) {
  // Close does not look at busy_ itself, so the check has to be made here.
  if (!TheRecommendView().busy()) TheRecommendView().Close();
}
