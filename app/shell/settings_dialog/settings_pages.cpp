/*
 * Drives the four settings pages from one table, kPages, and one dialog procedure.
 * DescribeSettingsPage gives each page its number as lParam; OnInitDialog moves it to the window's
 * user data, where later handlers find it to reach the page's table row and its fonts in g_art.
 * OnInitDialog also copies the stored values from g_settings into the controls, and SelectedIndex
 * and IsChecked read them back when a page is saved. Sizing and painting both take their positions
 * from the fractions in the table, so controls, labels and the frame stay aligned.
 */
#include "app/shell/settings_dialog/settings_pages.h"

#include <windowsx.h>

#include "app/shell/command_router.h"
#include "app/shell/drawing.h"
#include "app/shell/menu_bar.h"
#include "app/shell/resource_text.h"
#include "app/shell/settings/settings_store.h"
#include "app/shell/shell_state.h"
#include "platform/aygshell/aygshell.h"
#include "resources/halvex_rc_ids.h"
#include "shared/ui/gdi_objects.h"

namespace {

// ---- what each page shows --------------------------------------------------------

// The option lists in the order of their stored indices.
const wchar_t* const kFileTypeTexts[] = {L"Executable files", L"All files"};
const wchar_t* const kHandlingTexts[] = {L"Manual handle", L"Auto delete"};
const wchar_t* const kArchiveTexts[] = {L"Scan without extracting", L"Extracting-scan"};
// The reverse order of kFileTypeTexts: index 0 is all files here but executable files there, so
// the two stored indices cannot be exchanged.
const wchar_t* const kMonitorFileTypeTexts[] = {L"All Files", L"Executable files"};
const wchar_t* const kScanScheduleTexts[] = {L"Manual", L"Weekly", L"Every 10 days", L"Every 15 days"};
// Has no manual entry, so index 0 means weekly here and manual in the scan list.
const wchar_t* const kUpdateScheduleTexts[] = {L"Weekly", L"Every 10 days", L"Every 15 days"};
// The order has to match kLogSizeOptions, through which SaveLogPage turns the same index into the
// log's limit.
const wchar_t* const kLogSizeTexts[] = {L"50 items", L"100 items", L"200 items"};

// A combo with fixed entries. The pointer to member names the mirror field that holds the selected
// index, so one loop in OnInitDialog can fill every such combo.
struct ComboFill {
  UINT id;
  const wchar_t* const* texts;
  int count;
  uint32_t SettingsMirror::*current;
};

// A check box; its text is a string id, and a field that is not zero shows it checked.
struct CheckFill {
  UINT id;
  UINT text;
  uint32_t SettingsMirror::*current;
};

// A control or a label: its top edge as a fraction of the screen's height.
struct Place {
  UINT id;
  double portrait;
  double landscape;
};

// The room for labels, controls and combos of one page. The protection page already uses all four
// control places, so a fifth control needs a larger value.
constexpr int kMaxItems = 4;

// One page as data. Each count says how many leading entries of its array are in use and has to be
// changed by hand together with the entries in kPages.
struct PageSpec {
  UINT templateId;
  UINT titleId;
  Place labels[kMaxItems];  // string ids
  int labelCount;
  Place controls[kMaxItems];
  int controlCount;
  ComboFill combos[kMaxItems];
  int comboCount;
  CheckFill checks[2];
  int checkCount;
};

// Takes the array by reference, so the length comes from its type and a plain pointer does not
// compile.
template <size_t N>
constexpr int Count(const wchar_t* const (&)[N]) {
  return static_cast<int>(N);
}

// Indexed by SettingsPage, so the rows must keep the order of that enumeration. The log page has
// two controls but one combo entry, because FillConnections fills the connection list at run time.
const PageSpec kPages[kSettingsPageCount] = {
    {IDD_SETTINGS_SCAN,
     IDS_PAGE_SCAN,
     {{IDS_LABEL_SCAN_FILE_TYPES, 0.07, 0.06}, {IDS_LABEL_HANDLING, 0.26, 0.25}, {IDS_LABEL_ARCHIVES, 0.44, 0.44}},
     3,
     {{IDC_SCAN_FILE_TYPES, 0.15, 0.15}, {IDC_SCAN_HANDLING, 0.34, 0.34}, {IDC_ARCHIVES, 0.53, 0.53}},
     3,
     {{IDC_SCAN_FILE_TYPES, kFileTypeTexts, Count(kFileTypeTexts), &SettingsMirror::scanFileTypes},
      {IDC_SCAN_HANDLING, kHandlingTexts, Count(kHandlingTexts), &SettingsMirror::scanHandling},
      {IDC_ARCHIVES, kArchiveTexts, Count(kArchiveTexts), &SettingsMirror::archives}},
     3,
     {},
     0},
    {IDD_SETTINGS_PROTECTION,
     IDS_PAGE_PROTECTION,
     {{IDS_LABEL_REAL_TIME, 0.05, 0.05},
      {IDS_LABEL_MONITOR_FILE_TYPES, 0.35, 0.31},
      {IDS_LABEL_HANDLING, 0.55, 0.46}},
     3,
     {{IDC_PROTECTION_CHECK, 0.13, 0.13},
      {IDC_POWER_ON_CHECK, 0.21, 0.23},
      {IDC_MONITOR_FILE_TYPES, 0.43, 0.38},
      {IDC_MONITOR_HANDLING, 0.63, 0.53}},
     4,
     {{IDC_MONITOR_FILE_TYPES, kMonitorFileTypeTexts, Count(kMonitorFileTypeTexts), &SettingsMirror::monitorFileTypes},
      {IDC_MONITOR_HANDLING, kHandlingTexts, Count(kHandlingTexts), &SettingsMirror::handling}},
     2,
     {{IDC_PROTECTION_CHECK, IDS_CHECK_PROTECTION, &SettingsMirror::protection},
      {IDC_POWER_ON_CHECK, IDS_CHECK_POWER_ON, &SettingsMirror::startAtPowerOn}},
     2},
    {IDD_SETTINGS_SCHEDULE,
     IDS_PAGE_SCHEDULE,
     {{IDS_LABEL_SCAN_SCHEDULE, 0.1, 0.09}, {IDS_LABEL_UPDATE_SCHEDULE, 0.34, 0.3}},
     2,
     {{IDC_SCAN_SCHEDULE, 0.17, 0.17}, {IDC_UPDATE_SCHEDULE, 0.41, 0.38}},
     2,
     {{IDC_SCAN_SCHEDULE, kScanScheduleTexts, Count(kScanScheduleTexts), &SettingsMirror::scanSchedule},
      {IDC_UPDATE_SCHEDULE, kUpdateScheduleTexts, Count(kUpdateScheduleTexts), &SettingsMirror::updateSchedule}},
     2,
     {},
     0},
    {IDD_SETTINGS_LOG,
     IDS_PAGE_LOG,
     {{IDS_LABEL_LOG_SIZE, 0.1, 0.09}, {IDS_LABEL_CONNECTION, 0.34, 0.3}},
     2,
     {{IDC_LOG_SIZE, 0.17, 0.17}, {IDC_CONNECTION, 0.41, 0.38}},
     2,
     {{IDC_LOG_SIZE, kLogSizeTexts, Count(kLogSizeTexts), &SettingsMirror::logSize}},
     1,
     {},
     0},
};

// The control height is a share of the screen's height, the margins are shares of its width. On a
// 240 by 320 screen a control is 20 pixels high and the margin is 9, cut down from 9.6.
constexpr double kControlHeight = 0.0625;
constexpr double kPortraitMargin = 0.04;
constexpr double kLandscapeMargin = 0.05;
// In control heights: on a screen 320 pixels high, a combo's window becomes 5 * 20 = 100 pixels
// high.
constexpr int kComboListRows = 5;

// The fonts of a page while it exists, and what its last paint drew.
struct PageArt {
  HFONT labelFont = nullptr;
  HFONT controlFont = nullptr;
  DrawnTexts drawn;
};
// Indexed by SettingsPage. The fonts go when the page is destroyed, but the drawn texts stay until
// the page's next paint.
PageArt g_art[kSettingsPageCount];

// User data is 0 until OnInitDialog has set it, which reads as the scanning page.
SettingsPage PageOf(HWND page) { return static_cast<SettingsPage>(GetWindowLongPtrW(page, GWLP_USERDATA)); }

// A square screen counts as landscape, as the width must be smaller for portrait. Top chooses in
// the same way.
int Margin(const ScreenSize& s) { return static_cast<int>((s.w < s.h ? kPortraitMargin : kLandscapeMargin) * s.w); }
int Top(const Place& place, const ScreenSize& s) {
  return static_cast<int>((s.w < s.h ? place.portrait : place.landscape) * s.h);
}
int ControlHeight(const ScreenSize& s) { return static_cast<int>(kControlHeight * s.h); }

bool IsCombo(const PageSpec& spec, UINT id) {
  for (int i = 0; i < spec.comboCount; ++i)
    if (spec.combos[i].id == id) return true;
  // The connection combo has no entry in spec.combos, yet it needs the height of a drop-down list
  // too.
  return id == IDC_CONNECTION;
}

// The negative height asks for the character height and not the cell height. The caller owns the
// font and frees it through FreeArt.
HFONT MakeFont(int weight) {
  return CreateFontW(-ScaleForDpi(12), 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Tahoma");
}

void FreeArt(SettingsPage which) {
  PageArt& art = g_art[which];
  if (art.labelFont) DeleteObject(art.labelFont);
  if (art.controlFont) DeleteObject(art.controlFont);
  // Clearing the handles lets FreeArt run again without deleting a font twice; it is called both
  // before the fonts are made and when the page is destroyed.
  art.labelFont = art.controlFont = nullptr;
}

// The combo has to be empty on entry. A stored index outside the list shows the first entry: 3 in
// a list of two selects 0, and a later save then writes that 0.
void FillCombo(HWND combo, const wchar_t* const* texts, int count, uint32_t selected) {
  for (int i = 0; i < count; ++i) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(texts[i]));
  SendMessageW(combo, CB_SETCURSEL, selected < static_cast<uint32_t>(count) ? selected : 0, 0);
}

// Combo 1030: every enumerated connection's name in order, the current
// choice selected (else the first). With none the list stays empty.
void FillConnections(HWND page) {
  std::vector<ConnectionEntry> list = EnumerateConnections();
  if (list.empty()) return;
  HWND combo = GetDlgItem(page, IDC_CONNECTION);
  for (const ConnectionEntry& entry : list)
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(reinterpret_cast<const wchar_t*>(entry.name)));
  ConnectionEntry current;
  int selected = 0;
  if (GetCurrentConnectionChoice(&current)) {
    const int found = FindStoredConnection(list.data(), static_cast<uint32_t>(list.size()), current);
    if (found >= 0) selected = found;
  }
  SendMessageW(combo, CB_SETCURSEL, selected, 0);
  // The list keeps the order in which the names were added, because SaveLogPage uses the combo's
  // index to pick the entry. It must not be used here after the move.
  TheSettingsDialog().SetConnections(std::move(list));
}

// ---- the page procedure ------------------------------------------------------------

using PageHandler = INT_PTR (*)(HWND page, WPARAM wparam, LPARAM lparam);

INT_PTR OnInitDialog(HWND page, WPARAM, LPARAM lparam) {
  // For a property page, lParam points to the page's description, whose own lParam is the number
  // set by DescribeSettingsPage.
  const auto* described = reinterpret_cast<const PROPSHEETPAGEW*>(lparam);
  const auto which = static_cast<SettingsPage>(described->lParam);
  // Set before the menu bar and the controls are touched, since the other handlers find their page
  // through this value.
  SetWindowLongPtrW(page, GWLP_USERDATA, described->lParam);
  // The soft keys are made for this page and send their commands to it. Without them the page is
  // not kept.
  if (!ReplaceCurrentMenuBar(page, IDM_SETTINGS_MENU_BAR)) {
    DestroyWindow(page);
    return FALSE;
  }
  const PageSpec& spec = kPages[which];
  PageArt& art = g_art[which];
  FreeArt(which);
  art.labelFont = MakeFont(FW_BOLD);
  art.controlFont = MakeFont(FW_NORMAL);
  // The labels are not controls and get no font here; OnPaint draws them with labelFont.
  for (int i = 0; i < spec.controlCount; ++i)
    SendMessageW(GetDlgItem(page, spec.controls[i].id), WM_SETFONT, reinterpret_cast<WPARAM>(art.controlFont), FALSE);
  for (int i = 0; i < spec.comboCount; ++i) {
    const ComboFill& combo = spec.combos[i];
    FillCombo(GetDlgItem(page, combo.id), combo.texts, combo.count, g_settings.*combo.current);
  }
  for (int i = 0; i < spec.checkCount; ++i) {
    const CheckFill& check = spec.checks[i];
    HWND box = GetDlgItem(page, check.id);
    SetWindowTextW(box, ResString(check.text));
    SendMessageW(box, BM_SETCHECK, g_settings.*check.current ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  if (which == kLogPage) FillConnections(page);
  return TRUE;
}

INT_PTR OnActivate(HWND page, WPARAM wparam, LPARAM) {
  if (LOWORD(wparam) != WA_INACTIVE)
    if (HWND first = GetWindow(page, GW_CHILD)) SetFocus(first);
  return FALSE;
}

INT_PTR OnCommand(HWND page, WPARAM wparam, LPARAM lparam) {
  RouteToCommands(page, wparam, lparam);
  return TRUE;
}

// Ignores the size in the message: the places are worked out from the screen's size, as they are
// in OnPaint.
INT_PTR OnSize(HWND page, WPARAM, LPARAM) {
  const PageSpec& spec = kPages[PageOf(page)];
  const ScreenSize s = GetScreenSize();
  for (int i = 0; i < spec.controlCount; ++i) {
    const UINT id = spec.controls[i].id;
    const RECT place = SettingsControlPlace(PageOf(page), id, s);
    // A drop-down list's window height includes its open list.
    const int height = (place.bottom - place.top) * (IsCombo(spec, id) ? kComboListRows : 1);
    MoveWindow(GetDlgItem(page, id), place.left, place.top, place.right - place.left, height, TRUE);
  }
  // The labels and the frame are painted, not windows, so they only reach their new places when
  // the page is drawn again.
  InvalidateRect(page, nullptr, TRUE);
  return TRUE;
}

// Passes on notifications of the page's controls as well as those of the sheet; OnPageNotify tells
// them apart.
INT_PTR OnNotify(HWND page, WPARAM, LPARAM lparam) {
  TheSettingsDialog().OnPageNotify(PageOf(page), page, reinterpret_cast<const NMHDR*>(lparam));
  return TRUE;
}

INT_PTR OnEraseBackground(HWND page, WPARAM wparam, LPARAM) {
  SetWindowLongPtrW(page, DWLP_MSGRESULT, EraseWithBackground(page, reinterpret_cast<HDC>(wparam)));
  return TRUE;
}

// The protection page frames its two check boxes.
void DrawFrame(HDC dc, const ScreenSize& s) {
  const RECT first = SettingsControlPlace(kProtectionPage, IDC_PROTECTION_CHECK, s);
  const RECT second = SettingsControlPlace(kProtectionPage, IDC_POWER_ON_CHECK, s);
  // On a 240 by 320 screen the inset is 9 / 2 = 4 and the gap 20 / 4 = 5. The first box starts at
  // 41 and the second ends at 87, so the frame runs from 36 to 92 downwards and from 4 to 236
  // across.
  const int inset = Margin(s) / 2, gap = ControlHeight(s) / 4;
  // Polyline does not close a figure, so the first corner is repeated as the fifth point.
  const POINT corners[] = {{inset, first.top - gap},
                           {s.w - inset, first.top - gap},
                           {s.w - inset, second.bottom + gap},
                           {inset, second.bottom + gap},
                           {inset, first.top - gap}};
  // Declared before pen_in and so destroyed after it; a pen must not be deleted while it is
  // selected into a device context.
  Pen pen(CreatePen(PS_SOLID, 1, RGB(0x60, 0x70, 0x90)));
  Selected pen_in(dc, pen.get());
  Polyline(dc, corners, 5);
}

INT_PTR OnPaint(HWND page, WPARAM, LPARAM) {
  const SettingsPage which = PageOf(page);
  const PageSpec& spec = kPages[which];
  PageArt& art = g_art[which];
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(page, &paint);
  const ScreenSize s = GetScreenSize();
  const int margin = Margin(s), height = ControlHeight(s);
  art.drawn.Clear();
  {
    // The inner block ends this selection before EndPaint takes the device context back.
    Selected font_in(dc, art.labelFont);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    for (int i = 0; i < spec.labelCount; ++i) {
      const int top = Top(spec.labels[i], s);
      RECT area = {margin, top, s.w - margin, top + height};
      art.drawn.Draw(dc, ResString(spec.labels[i].id), &area, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    if (which == kProtectionPage) DrawFrame(dc, s);
  }
  EndPaint(page, &paint);
  return TRUE;
}

// Texts of statics and check boxes on the shared background, its pattern
// lined up with the page's.
INT_PTR OnControlColour(HWND page, WPARAM wparam, LPARAM lparam) {
  HDC dc = reinterpret_cast<HDC>(wparam);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  POINT origin = {0, 0};
  // Finds the control's corner on the page. For a control at (9, 41) the brush origin becomes (-9,
  // -41), so the pattern continues across its edge.
  MapWindowPoints(reinterpret_cast<HWND>(lparam), page, &origin, 1);
  SetBrushOrgEx(dc, -origin.x, -origin.y, nullptr);
  // Colour messages are among the few whose result a dialog procedure returns directly and not
  // through DWLP_MSGRESULT. The system does not delete the brush, so the shared one can be handed
  // out again.
  return reinterpret_cast<INT_PTR>(g_shell.backgroundBrush ? g_shell.backgroundBrush : GetStockObject(WHITE_BRUSH));
}

INT_PTR OnDestroy(HWND page, WPARAM, LPARAM) {
  FreeArt(PageOf(page));
  return FALSE;
}

struct PageMessage {
  UINT message;
  PageHandler handle;
};

const PageMessage kPageMessages[] = {
    {WM_INITDIALOG, OnInitDialog},    {WM_ACTIVATE, OnActivate},
    {WM_COMMAND, OnCommand},          {WM_SIZE, OnSize},
    {WM_NOTIFY, OnNotify},            {WM_ERASEBKGND, OnEraseBackground},
    {WM_PAINT, OnPaint},              {WM_CTLCOLORSTATIC, OnControlColour},
    {WM_CTLCOLORBTN, OnControlColour}, {WM_DESTROY, OnDestroy},
};

INT_PTR CALLBACK PageProcedure(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  for (const PageMessage& entry : kPageMessages)
    if (entry.message == message) return entry.handle(page, wparam, lparam);
  // A message without an entry gets the default dialog handling.
  return FALSE;
}

}  // namespace

PROPSHEETPAGEW DescribeSettingsPage(SettingsPage which) {
  PROPSHEETPAGEW page = {};
  page.dwSize = sizeof page;
  // Makes the sheet use pszTitle for the tab instead of the caption in the template.
  page.dwFlags = PSP_USETITLE;
  page.hInstance = g_shell.resources;
  page.pszTemplate = MAKEINTRESOURCEW(kPages[which].templateId);
  page.pszTitle = MAKEINTRESOURCEW(kPages[which].titleId);
  page.pfnDlgProc = PageProcedure;
  page.lParam = which;
  return page;
}

RECT SettingsControlPlace(SettingsPage which, UINT control, const ScreenSize& screen) {
  const PageSpec& spec = kPages[which];
  for (int i = 0; i < spec.controlCount; ++i)
    if (spec.controls[i].id == control) {
      // For the protection check box on a 240 by 320 screen this gives left 9, top 41, right 231
      // and bottom 61. A combo's open list is not included; OnSize adds it.
      const int margin = Margin(screen), top = Top(spec.controls[i], screen);
      return RECT{margin, top, screen.w - margin, top + ControlHeight(screen)};
    }
  return RECT{};
}

// A reference into g_art and not a copy, so its contents change with the page's next paint.
const std::vector<DrawnText>& SettingsPageDrawnTexts(SettingsPage which) { return g_art[which].drawn.texts(); }

// The settings saves pass the stored value as the fallback, so a combo without a selection does
// not change its field.
uint32_t SelectedIndex(HWND page, UINT combo, uint32_t otherwise) {
  const LRESULT selected = SendDlgItemMessageW(page, combo, CB_GETCURSEL, 0, 0);
  return selected == CB_ERR ? otherwise : static_cast<uint32_t>(selected);
}

bool IsChecked(HWND page, UINT check_box) {
  return SendDlgItemMessageW(page, check_box, BM_GETCHECK, 0, 0) == BST_CHECKED;
}
