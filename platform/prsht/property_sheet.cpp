/*
 * Shows a modeless property sheet as a child window that fills its parent, with the tabs at the
 * bottom and one page's dialog above them. HandsetPropertySheet takes over the pages, creates the
 * window and hangs a Sheet on it; SheetProcedure then finds the handler for a message in a table.
 * Dialogs are made when first shown. A page may destroy the sheet while it handles a notification,
 * so these go through Notify, and after a false from it the Sheet must not be touched again.
 */
#include "platform/prsht/property_sheet.h"

#include <commctrl.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/aygshell/aygshell.h"

// A page as the caller described it, and its dialog once shown.
struct _PSP {
  // A copy of the caller's structure; the dialog procedure gets a pointer to it, so it has to live
  // as long as the dialog.
  PROPSHEETPAGEW page;
  std::wstring title;
  // Null until the page is first shown; Apply and Cancel skip such pages.
  HWND window = nullptr;
};

namespace {

constexpr wchar_t kSheetClass[] = L"HandsetPropertySheet";
constexpr int kTabId = 0x3020;  // the desktop sheet's tab control id

// Belongs to its window, whose user data points to it, and is freed after the window is destroyed.
struct Sheet {
  HWND window = nullptr;
  HWND tabs = nullptr;
  HFONT font = nullptr;
  // Owned by the sheet and deleted with it. The index of a page is also the index of its tab.
  std::vector<HPROPSHEETPAGE> pages;
  // Index into pages, or -1 before the first page is shown.
  int current = -1;
  // Makes PSM_GETCURRENTPAGEHWND answer null, which is how the owner of a modeless sheet learns
  // that it should destroy the window.
  bool ended = false;  // confirmed or cancelled
  // Notifications in progress; a sheet destroyed meanwhile is freed when
  // the last of them returns.
  int busy = 0;
  bool destroyed = false;
};

// Null until the window's creation has returned, and again from WM_NCDESTROY on.
Sheet* SheetOf(HWND window) { return reinterpret_cast<Sheet*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

// Deletes the pages too, so pages that still belong to the caller must be taken off the list
// first.
void FreeSheet(Sheet* sheet) {
  for (HPROPSHEETPAGE page : sheet->pages) delete page;
  if (sheet->font) DeleteObject(sheet->font);
  delete sheet;
}

// Sends a notification to a page's dialog and gives its DWLP_MSGRESULT.
// False when the sheet was destroyed while the page handled it.
bool Notify(Sheet* sheet, HPROPSHEETPAGE page, UINT code, LPARAM lparam, LRESULT* result) {
  PSHNOTIFY notify = {};
  notify.hdr.hwndFrom = sheet->window;
  notify.hdr.idFrom = 0;
  notify.hdr.code = code;
  notify.lParam = lparam;
  HWND window = page->window;
  // While this is above zero, WM_NCDESTROY only marks the sheet as destroyed, so it can still be
  // read after the send.
  ++sheet->busy;
  // A page that sets no result then answers 0 and not what it left from an earlier notification.
  SetWindowLongPtrW(window, DWLP_MSGRESULT, 0);
  SendMessageW(window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
  const LRESULT answer = IsWindow(window) ? GetWindowLongPtrW(window, DWLP_MSGRESULT) : 0;
  --sheet->busy;
  if (sheet->destroyed) {
    // Notifications can nest: with two in progress the inner return leaves busy at 1 and frees
    // nothing, and the outer one brings it to 0 and frees the sheet.
    if (sheet->busy == 0) FreeSheet(sheet);
    return false;
  }
  if (result) *result = answer;
  return true;
}

// The client area less the height of the tabs. In a window lower than its tabs the area has no
// height, never a negative one.
RECT PageArea(const Sheet* sheet) {
  RECT area = {};
  GetClientRect(sheet->window, &area);
  RECT tabs = {};
  if (sheet->tabs) GetWindowRect(sheet->tabs, &tabs);
  area.bottom -= tabs.bottom - tabs.top;
  if (area.bottom < area.top) area.bottom = area.top;
  return area;
}

// The tabs along the bottom, as tall as their labels; the pages above.
void LayOut(Sheet* sheet) {
  RECT client = {};
  GetClientRect(sheet->window, &client);
  // At least 22 scaled units, more for tall labels: if ScaleForDpi changed nothing, a label of 20
  // would give 24.
  int tab_height = ScaleForDpi(22);
  RECT item = {};
  if (TabCtrl_GetItemRect(sheet->tabs, 0, &item) && item.bottom - item.top + ScaleForDpi(4) > tab_height)
    tab_height = item.bottom - item.top + ScaleForDpi(4);
  MoveWindow(sheet->tabs, 0, client.bottom - tab_height, client.right, tab_height, TRUE);
  // Has to follow the move of the tabs, because PageArea reads their height from the window.
  const RECT area = PageArea(sheet);
  for (HPROPSHEETPAGE page : sheet->pages)
    if (page->window) MoveWindow(page->window, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
}

// The template is either the caller's memory or a dialog resource of the page's module; null when
// the resource is not found.
const DLGTEMPLATE* PageTemplate(const PROPSHEETPAGEW& page) {
  if (page.dwFlags & PSP_DLGINDIRECT) return page.pResource;
  HRSRC found = FindResourceW(page.hInstance, page.pszTemplate, reinterpret_cast<LPCWSTR>(RT_DIALOG));
  HGLOBAL loaded = found ? LoadResource(page.hInstance, found) : nullptr;
  return loaded ? static_cast<const DLGTEMPLATE*>(LockResource(loaded)) : nullptr;
}

// Creates the page's dialog the first time it is shown; false when it
// cannot be made (or its initialisation destroyed it).
bool CreatePage(Sheet* sheet, HPROPSHEETPAGE page) {
  if (page->window) return true;
  const DLGTEMPLATE* dialog = PageTemplate(page->page);
  if (!dialog) return false;
  HWND window = CreateDialogIndirectParamW(page->page.hInstance, dialog, sheet->window, page->page.pfnDlgProc,
                                           reinterpret_cast<LPARAM>(&page->page));
  if (!window || !IsWindow(window)) return false;
  // Set only after success, so a page that could not be made is tried again the next time. During
  // WM_INITDIALOG it is still null.
  page->window = window;
  const RECT area = PageArea(sheet);
  // Placed but kept hidden; ShowPage shows it after PSN_SETACTIVE, when the page has filled in its
  // controls.
  SetWindowPos(window, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
               SWP_HIDEWINDOW);
  return true;
}

// Makes page `index` the current one once the page left has agreed: made
// if need be, PSN_SETACTIVE, shown. False when it cannot be made.
bool ShowPage(Sheet* sheet, int index) {
  // The index must be in range; the callers check it.
  HPROPSHEETPAGE page = sheet->pages[index];
  if (!CreatePage(sheet, page)) {
    // After a click the tab control has already moved to the new tab, so its selection is put
    // back.
    if (sheet->current >= 0) TabCtrl_SetCurSel(sheet->tabs, sheet->current);
    return false;
  }
  if (sheet->current >= 0) ShowWindow(sheet->pages[sheet->current]->window, SW_HIDE);
  // Set before PSN_SETACTIVE, so a page that asks for the current page while handling it gets
  // itself.
  sheet->current = index;
  // Setting the selection by message sends no TCN_SELCHANGING or TCN_SELCHANGE, so this does not
  // come back through OnNotify.
  TabCtrl_SetCurSel(sheet->tabs, index);
  if (!Notify(sheet, page, PSN_SETACTIVE, 0, nullptr)) return false;
  if (page->window) ShowWindow(page->window, SW_SHOW);
  return true;
}

// Shows page `index`: PSN_KILLACTIVE to the current one (which may keep
// itself), PSN_SETACTIVE to the new one. False when the page stays.
bool Activate(Sheet* sheet, int index) {
  // Also refuses the -1 that IndexOf gives for an unknown page.
  if (index < 0 || index >= static_cast<int>(sheet->pages.size())) return false;
  if (index == sheet->current) return true;
  if (sheet->current >= 0) {
    LRESULT keep = 0;
    if (!Notify(sheet, sheet->pages[sheet->current], PSN_KILLACTIVE, 0, &keep)) return false;
    // The page keeps itself, so the tab selection is set to match it.
    if (keep) {
      TabCtrl_SetCurSel(sheet->tabs, sheet->current);
      return false;
    }
  }
  return ShowPage(sheet, index);
}

int IndexOf(const Sheet* sheet, HPROPSHEETPAGE page) {
  for (size_t i = 0; i < sheet->pages.size(); ++i)
    if (sheet->pages[i] == page) return static_cast<int>(i);
  return -1;
}

// PSN_APPLY to every created page in order; a page that refuses becomes
// the current one and ends the confirmation.
void Apply(Sheet* sheet, bool closing) {
  if (sheet->current >= 0) {
    LRESULT keep = 0;
    // The current page checks its input here; a nonzero answer stops the confirmation before a
    // page has applied anything.
    if (!Notify(sheet, sheet->pages[sheet->current], PSN_KILLACTIVE, 0, &keep) || keep) return;
  }
  // The loop runs over a copy, so it does not depend on the sheet's list while pages handle their
  // notifications.
  const std::vector<HPROPSHEETPAGE> pages = sheet->pages;
  for (size_t i = 0; i < pages.size(); ++i) {
    if (!pages[i]->window) continue;
    LRESULT answer = PSNRET_NOERROR;
    if (!Notify(sheet, pages[i], PSN_APPLY, closing ? TRUE : FALSE, &answer)) return;
    if (answer == PSNRET_INVALID || answer == PSNRET_INVALID_NOCHANGEPAGE) {
      // PSNRET_INVALID brings the refusing page forward, PSNRET_INVALID_NOCHANGEPAGE leaves the
      // current one. Pages earlier in the order have applied their changes by then, and these
      // stay.
      if (answer == PSNRET_INVALID) Activate(sheet, static_cast<int>(i));
      return;
    }
  }
  // Only marks the sheet; destroying the window is left to its owner. Apply without closing leaves
  // the sheet in use.
  if (closing) sheet->ended = true;
}

// Unlike Apply, this does not look at the pages' answers, so a page cannot refuse; only the
// destruction of the sheet ends the loop early.
void Cancel(Sheet* sheet) {
  const std::vector<HPROPSHEETPAGE> pages = sheet->pages;
  for (HPROPSHEETPAGE page : pages)
    if (page->window && !Notify(sheet, page, PSN_RESET, TRUE, nullptr)) return;
  sheet->ended = true;
}

// ---- the sheet's messages ------------------------------------------------------

using Handler = LRESULT (*)(Sheet* sheet, WPARAM wparam, LPARAM lparam);

LRESULT OnSetCurSel(Sheet* sheet, WPARAM wparam, LPARAM lparam) {
  int index = static_cast<int>(wparam);
  // A page handle takes precedence over the index in wparam.
  if (lparam) index = IndexOf(sheet, reinterpret_cast<HPROPSHEETPAGE>(lparam));
  return Activate(sheet, index) ? TRUE : FALSE;
}

LRESULT OnGetCurrentPage(Sheet* sheet, WPARAM, LPARAM) {
  if (sheet->ended || sheet->current < 0) return 0;
  return reinterpret_cast<LRESULT>(sheet->pages[sheet->current]->window);
}

LRESULT OnPressButton(Sheet* sheet, WPARAM wparam, LPARAM) {
  if (wparam == PSBTN_OK || wparam == PSBTN_APPLYNOW)
    Apply(sheet, wparam == PSBTN_OK);
  else if (wparam == PSBTN_CANCEL)
    Cancel(sheet);
  return 0;
}

// Null for an index out of range and for a page not yet shown.
LRESULT OnIndexToWindow(Sheet* sheet, WPARAM wparam, LPARAM) {
  if (wparam >= sheet->pages.size()) return 0;
  return reinterpret_cast<LRESULT>(sheet->pages[wparam]->window);
}

LRESULT OnGetTabControl(Sheet* sheet, WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(sheet->tabs); }

LRESULT OnSize(Sheet* sheet, WPARAM, LPARAM) {
  LayOut(sheet);
  return 0;
}

// A click on a tab arrives in two steps: TCN_SELCHANGING asks the current page, where TRUE keeps
// the old tab, and TCN_SELCHANGE then shows the new page.
LRESULT OnNotify(Sheet* sheet, WPARAM, LPARAM lparam) {
  const NMHDR* header = reinterpret_cast<const NMHDR*>(lparam);
  if (!header || header->hwndFrom != sheet->tabs) return 0;
  if (header->code == TCN_SELCHANGING) {
    if (sheet->current < 0) return FALSE;
    LRESULT keep = 0;
    // The sheet is gone, so the change is refused without looking at it again.
    if (!Notify(sheet, sheet->pages[sheet->current], PSN_KILLACTIVE, 0, &keep)) return TRUE;
    return keep ? TRUE : FALSE;
  }
  if (header->code == TCN_SELCHANGE) {
    // The page left has agreed already (TCN_SELCHANGING).
    const int index = TabCtrl_GetCurSel(sheet->tabs);
    if (index >= 0 && index < static_cast<int>(sheet->pages.size()))
      ShowPage(sheet, index);
    else
      TabCtrl_SetCurSel(sheet->tabs, sheet->current);
  }
  return 0;
}

struct MessageEntry {
  UINT message;
  Handler handle;
};

// Messages not listed here get the default handling.
const MessageEntry kSheetMessages[] = {
    {PSM_SETCURSEL, OnSetCurSel},       {PSM_GETCURRENTPAGEHWND, OnGetCurrentPage},
    {PSM_PRESSBUTTON, OnPressButton},   {PSM_INDEXTOHWND, OnIndexToWindow},
    {PSM_GETTABCONTROL, OnGetTabControl}, {WM_SIZE, OnSize},
    {WM_NOTIFY, OnNotify},
};

LRESULT CALLBACK SheetProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Sheet* sheet = SheetOf(window);
  if (message == WM_NCDESTROY && sheet) {
    // Cleared first, so that a later message to the window finds no sheet.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    if (sheet->busy)
      sheet->destroyed = true;
    else
      FreeSheet(sheet);
    return DefWindowProcW(window, message, wparam, lparam);
  }
  if (sheet && !sheet->destroyed)
    for (const MessageEntry& entry : kSheetMessages)
      if (entry.message == message) return entry.handle(sheet, wparam, lparam);
  return DefWindowProcW(window, message, wparam, lparam);
}

// The class stays registered for the process, so later sheets find it and register nothing.
bool RegisterSheetClass(HINSTANCE instance) {
  WNDCLASSW existing = {};
  if (GetClassInfoW(instance, kSheetClass, &existing)) return true;
  WNDCLASSW sheet_class = {};
  sheet_class.lpfnWndProc = SheetProcedure;
  sheet_class.hInstance = instance;
  sheet_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  sheet_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  sheet_class.lpszClassName = kSheetClass;
  return RegisterClassW(&sheet_class) != 0;
}

std::wstring PageTitle(const PROPSHEETPAGEW& page) {
  if (!(page.dwFlags & PSP_USETITLE) || !page.pszTitle) return L"";
  if (!IS_INTRESOURCE(page.pszTitle)) return page.pszTitle;
  // With a buffer size of 0, LoadStringW stores a pointer to the resource text itself. That text
  // is not terminated, so the returned length must be used.
  const wchar_t* text = nullptr;
  const int length = LoadStringW(page.hInstance, static_cast<UINT>(reinterpret_cast<UINT_PTR>(page.pszTitle)),
                                 reinterpret_cast<LPWSTR>(&text), 0);
  if (length <= 0 || !text) return L"";
  std::wstring title(text, static_cast<size_t>(length));
  // Resource strings may carry null characters of their own; the title ends at the first.
  const size_t end = title.find(L'\0');
  return end == std::wstring::npos ? title : title.substr(0, end);
}

// The header's pages as the sheet's own records.
bool TakePages(const PROPSHEETHEADERW* header, std::vector<HPROPSHEETPAGE>* pages) {
  for (UINT i = 0; i < header->nPages; ++i) {
    HPROPSHEETPAGE page = nullptr;
    if (header->dwFlags & PSH_PROPSHEETPAGE) {
      // Steps by the size the caller states, not by sizeof, since older callers pass a shorter
      // structure: with a size of 40, page 2 starts at byte 80.
      const auto* described = reinterpret_cast<const PROPSHEETPAGEW*>(reinterpret_cast<const BYTE*>(header->ppsp) +
                                                                        static_cast<size_t>(i) * header->ppsp->dwSize);
      page = HandsetCreatePropertySheetPage(described);
    } else {
      page = header->phpage[i];
    }
    if (!page) {
      // Pages made here go again; the caller's stay the caller's.
      if (header->dwFlags & PSH_PROPSHEETPAGE)
        for (HPROPSHEETPAGE made : *pages) delete made;
      pages->clear();
      return false;
    }
    pages->push_back(page);
  }
  return true;
}

}  // namespace

HPROPSHEETPAGE HandsetCreatePropertySheetPage(const PROPSHEETPAGEW* page) {
  if (!page || page->dwSize < PROPSHEETPAGEW_V1_SIZE || !page->pfnDlgProc) return nullptr;
  auto* made = new _PSP();
  // Copies the smaller of the two sizes. Fields that a shorter structure lacks stay zero, and
  // dwSize is then set to the full size.
  std::memcpy(&made->page, page, page->dwSize < sizeof made->page ? page->dwSize : sizeof made->page);
  made->page.dwSize = sizeof made->page;
  made->title = PageTitle(made->page);
  return made;
}

// Meant for a page that no sheet has taken over; a sheet deletes its own pages.
BOOL HandsetDestroyPropertySheetPage(HPROPSHEETPAGE page) {
  delete page;
  return TRUE;
}

INT_PTR HandsetPropertySheet(const PROPSHEETHEADERW* header) {
  // Only modeless sheets with a parent, at least one page and a start page given by index are
  // made; others get -1.
  if (!header || !(header->dwFlags & PSH_MODELESS) || !header->hwndParent || header->nPages == 0 ||
      (header->dwFlags & PSH_USEPSTARTPAGE))
    return -1;
  if ((header->dwFlags & PSH_PROPSHEETPAGE) ? !header->ppsp : !header->phpage) return -1;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  if (!RegisterSheetClass(instance)) return -1;
  auto* sheet = new Sheet();
  if (!TakePages(header, &sheet->pages)) {
    // The page list is empty after a failed TakePages, so only the record is left to delete.
    delete sheet;
    return -1;
  }
  RECT parent = {};
  GetClientRect(header->hwndParent, &parent);
  sheet->window = CreateWindowExW(WS_EX_CONTROLPARENT, kSheetClass, L"", WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                                  0, 0, parent.right, parent.bottom, header->hwndParent, nullptr, instance, nullptr);
  if (!sheet->window) {
    if (!(header->dwFlags & PSH_PROPSHEETPAGE)) sheet->pages.clear();  // still the caller's
    FreeSheet(sheet);
    return -1;
  }
  // Messages sent during creation find no sheet and get default handling, the first WM_SIZE among
  // them, so LayOut is called directly below.
  SetWindowLongPtrW(sheet->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(sheet));
  sheet->tabs = CreateWindowExW(0, WC_TABCONTROLW, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TCS_BOTTOM, 0, 0, 0, 0,
                                sheet->window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTabId)), instance, nullptr);
  sheet->font = CreateFontW(-ScaleForDpi(11), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS,
                            L"Tahoma");
  if (sheet->tabs && sheet->font) SendMessageW(sheet->tabs, WM_SETFONT, reinterpret_cast<WPARAM>(sheet->font), FALSE);
  // The handset's tabs are narrow: a few titles share a small screen's width.
  if (sheet->tabs) SendMessageW(sheet->tabs, TCM_SETPADDING, 0, MAKELPARAM(ScaleForDpi(3), ScaleForDpi(3)));
  // Tabs go in with the page's own index, on which OnNotify and ShowPage rely.
  for (size_t i = 0; i < sheet->pages.size(); ++i) {
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<wchar_t*>(sheet->pages[i]->title.c_str());
    TabCtrl_InsertItem(sheet->tabs, static_cast<int>(i), &item);
  }
  LayOut(sheet);
  // The handle is kept apart because the callback or the first page may destroy the window, and
  // the Sheet with it.
  HWND window = sheet->window;
  if (header->pfnCallback) header->pfnCallback(window, PSCB_INITIALIZED, 0);
  // A start page out of range falls back to the first.
  const UINT start = header->nStartPage < header->nPages ? header->nStartPage : 0;
  // A callback or the first page may end the sheet at once; its window is
  // returned all the same (the pages went with it).
  if (IsWindow(window)) Activate(sheet, static_cast<int>(start));
  // The window was created hidden, so it appears with its first page already in place.
  if (IsWindow(window)) ShowWindow(window, SW_SHOW);
  return reinterpret_cast<INT_PTR>(window);
}
