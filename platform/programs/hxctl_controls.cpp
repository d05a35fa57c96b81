// hxctl controls: every shown control of a window as a line, so that a
// test can find where to tap and read back what the program shows.
//
//   id  class  left,top,right,bottom  state  text
//
// State: "checked" or "unchecked" for check boxes and radio buttons; for a
// combo box "N/COUNT", the selected item (-1 for none) of COUNT, followed
// by " open" while its list is dropped, with the selected item's text; "-" otherwise. Each tab of a tab control follows
// the control as a line of class "tab" whose id is the tab's index and
// whose state is "selected" or "-"; each row of a list view follows it as a
// line of class "row" whose id is the row's index, state "selected" or
// "-", and text its columns, tab-separated. Then each key of the program's shown
// soft-key bars, as a line of class "softkey" whose id is its command.
#include <windows.h>

#include <string>

#include <commctrl.h>

#include "platform/programs/hxctl_common.h"

namespace hxctl {
namespace {

constexpr int kTextUnits = 256;

std::wstring ClassOf(HWND window) {
  wchar_t cls[64] = L"";
  GetClassNameW(window, cls, 64);
  return cls;
}

std::wstring TextOf(HWND window) {
  wchar_t text[kTextUnits] = L"";
  // WM_GETTEXT is carried across programs; for a drop-down list it gives
  // the selected item's text.
  SendMessageTimeoutW(window, WM_GETTEXT, kTextUnits, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 2000, nullptr);
  text[kTextUnits - 1] = L'\0';
  return text;
}

std::wstring RectText(RECT rect) {
  wchar_t out[64];
  wsprintfW(out, L"%d,%d,%d,%d", rect.left, rect.top, rect.right, rect.bottom);
  return out;
}

bool IsCheckable(HWND button) {
  switch (GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
      return true;
    default:
      return false;
  }
}

std::wstring StateOf(HWND control, const std::wstring& cls) {
  if (_wcsicmp(cls.c_str(), L"Button") == 0 && IsCheckable(control))
    return SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? L"checked" : L"unchecked";
  if (_wcsicmp(cls.c_str(), L"ComboBox") == 0) {
    wchar_t out[32];
    wsprintfW(out, L"%d/%d%s", static_cast<int>(SendMessageW(control, CB_GETCURSEL, 0, 0)),
              static_cast<int>(SendMessageW(control, CB_GETCOUNT, 0, 0)),
              SendMessageW(control, CB_GETDROPPEDSTATE, 0, 0) ? L" open" : L"");
    return out;
  }
  return L"-";
}

void PrintLine(int id, const std::wstring& cls, RECT rect, const std::wstring& state, const std::wstring& text) {
  wchar_t head[16];
  wsprintfW(head, L"%d\t", id);
  PrintUtf8(head + cls + L"\t" + RectText(rect) + L"\t" + state + L"\t" + text);
}

// The tabs' rectangles and texts: the messages take pointers, so they are
// read through a block of the tab control's program.
void PrintTabs(HWND tabs) {
  RemoteBlock block(tabs, sizeof(TCITEMW) + kTextUnits * sizeof(wchar_t));
  if (!block.ok()) return;
  const int count = static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
  const int selected = static_cast<int>(SendMessageW(tabs, TCM_GETCURSEL, 0, 0));
  for (int i = 0; i < count; ++i) {
    RECT rect = {};
    if (!SendMessageW(tabs, TCM_GETITEMRECT, i, block.address()) || !block.Read(0, &rect, sizeof rect)) continue;
    MapWindowPoints(tabs, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    TCITEMW request = {};
    request.mask = TCIF_TEXT;
    request.pszText = static_cast<wchar_t*>(block.at(sizeof(TCITEMW)));
    request.cchTextMax = kTextUnits;
    wchar_t text[kTextUnits] = L"";
    if (block.Write(0, &request, sizeof request) && SendMessageW(tabs, TCM_GETITEMW, i, block.address()))
      block.Read(sizeof(TCITEMW), text, sizeof text);
    text[kTextUnits - 1] = L'\0';
    PrintLine(i, L"tab", rect, i == selected ? L"selected" : L"-", text);
  }
}

// A list view's rows: each column's text and the row's rectangle on the
// screen, read through a block of the list's program.
void PrintRows(HWND list) {
  RemoteBlock block(list, sizeof(LVITEMW) + kTextUnits * sizeof(wchar_t));
  if (!block.ok()) return;
  HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  const int columns = header ? static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 1;
  const int rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < rows; ++row) {
    std::wstring text;
    for (int column = 0; column < (columns > 0 ? columns : 1); ++column) {
      LVITEMW request = {};
      request.iSubItem = column;
      request.pszText = static_cast<wchar_t*>(block.at(sizeof(LVITEMW)));
      request.cchTextMax = kTextUnits;
      wchar_t cell[kTextUnits] = L"";
      if (block.Write(0, &request, sizeof request) && SendMessageW(list, LVM_GETITEMTEXTW, row, block.address()) > 0)
        block.Read(sizeof(LVITEMW), cell, sizeof cell);
      cell[kTextUnits - 1] = L'\0';
      if (column) text += L'\t';
      text += cell;
    }
    RECT rect = {};
    rect.left = LVIR_BOUNDS;
    if (!block.Write(0, &rect, sizeof rect) || !SendMessageW(list, LVM_GETITEMRECT, row, block.address()) ||
        !block.Read(0, &rect, sizeof rect))
      rect = RECT{};
    MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    const bool selected = SendMessageW(list, LVM_GETITEMSTATE, row, LVIS_SELECTED) & LVIS_SELECTED;
    PrintLine(row, L"row", rect, selected ? L"selected" : L"-", text);
  }
}

// The keys of a soft-key bar (a tool bar of its own along the screen's
// bottom): command, rectangle on the screen and text.
void PrintSoftKeys(HWND bar) {
  RemoteBlock block(bar, sizeof(TBBUTTON) + kTextUnits * sizeof(wchar_t));
  if (!block.ok()) return;
  const int count = static_cast<int>(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    TBBUTTON button = {};
    RECT rect = {};
    if (!SendMessageW(bar, TB_GETBUTTON, i, block.address()) || !block.Read(0, &button, sizeof button)) continue;
    if (!SendMessageW(bar, TB_GETITEMRECT, i, block.address()) || !block.Read(0, &rect, sizeof rect)) continue;
    MapWindowPoints(bar, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    wchar_t text[kTextUnits] = L"";
    const LRESULT units = SendMessageW(bar, TB_GETBUTTONTEXTW, button.idCommand, block.address());
    if (units > 0 && units < kTextUnits) block.Read(0, text, static_cast<SIZE_T>(units + 1) * sizeof(wchar_t));
    text[kTextUnits - 1] = L'\0';
    PrintLine(button.idCommand, L"softkey", rect, L"-", text);
  }
}

BOOL CALLBACK PrintSoftKeyBar(HWND window, LPARAM) {
  if (IsWindowVisible(window) && _wcsicmp(ClassOf(window).c_str(), TOOLBARCLASSNAMEW) == 0) PrintSoftKeys(window);
  return TRUE;
}

BOOL CALLBACK PrintControl(HWND control, LPARAM) {
  if (!IsWindowVisible(control)) return TRUE;
  const std::wstring cls = ClassOf(control);
  RECT rect = {};
  GetWindowRect(control, &rect);
  PrintLine(GetDlgCtrlID(control), cls, rect, StateOf(control, cls), TextOf(control));
  if (_wcsicmp(cls.c_str(), WC_TABCONTROLW) == 0) PrintTabs(control);
  if (_wcsicmp(cls.c_str(), WC_LISTVIEWW) == 0) PrintRows(control);
  return TRUE;
}

}  // namespace

int Controls(int, wchar_t** argv) {
  HWND window = WaitForWindow(argv[2], argv[3], kDefaultTimeoutMs);
  if (!window) return 1;
  EnumChildWindows(window, PrintControl, 0);
  EnumThreadWindows(GetWindowThreadProcessId(window, nullptr), PrintSoftKeyBar, 0);
  return 0;
}

}  // namespace hxctl
