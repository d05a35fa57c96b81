// Dialog 103: the removal reason, a sorted drop-down the user picks from or
// types into, over a background strip; after OK it shows "please wait"
// with running dots until the removal goes on.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>

#include "platform/aygshell/aygshell.h"
#include "setup/dialogs.h"
#include "setup/setup_ids.h"
#include "setup/setup_state.h"

namespace halvex::setup {

// The combo box sorts the reasons, so a position here is not the position in the list. A row holds
// at most 31 characters and the terminator.
const wchar_t kReasons[kReasonCount][32] = {
    L"Halvex is too expensive", L"Halvex is not good", L"The service is not good", L"The GUI is ugly",
    L"I don't need it",
};

namespace {

constexpr UINT_PTR kDotsTimer = 2007;
constexpr UINT kDotsPeriodMs = 400;
// Posted by the closing thread: the dialog ends itself on its own thread.
constexpr UINT kEndReasonDialog = WM_APP + 7;

// Positions are fractions of the screen. The side margin is 5% of the width in portrait and 6% in
// landscape: 12 pixels at 240x320, 19 at 320x240.
struct Screen {
  int width, height;
  bool landscape() const { return width > height; }
  double margin() const { return landscape() ? 0.06 : 0.05; }
};

Screen ScreenSize() { return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

void EndReason(HWND dialog, bool confirmed) {
  State().confirmed = confirmed;
  EndDialog(dialog, confirmed ? 1 : 0);
}

INT_PTR OnInit(HWND dialog, WPARAM, LPARAM) {
  SetupState& state = State();
  state.dialog = dialog;
  SetWindowTextW(dialog, kReasonTitle);
  SHMENUBARINFO bar = {};
  bar.cbSize = sizeof bar;
  bar.hwndParent = dialog;
  bar.dwFlags = SHCMBF_HMENU;
  bar.nToolBarId = IDM_REASON_BAR;
  bar.hInstRes = state.module;
  // Without the bar the user has no OK or Cancel button, so the dialog ends as a refusal.
  if (!SHCreateMenuBar(&bar)) {
    MessageBoxW(dialog, L"Fail to create menubar", L"Fail", MB_OK);
    EndReason(dialog, false);
    return TRUE;
  }
  state.menu_bar = bar.hwndMB;
  const Screen screen = ScreenSize();
  const int top = GetSystemMetrics(SM_CYCAPTION);
  // The size change sends WM_SIZE, and OnSize then places the combo box. The height leaves out the
  // caption above and the menu bar below: top + height + SM_CYMENU is the screen's height.
  MoveWindow(dialog, 0, top, screen.width, screen.height - top - GetSystemMetrics(SM_CYMENU), TRUE);
  state.animation_step = 4;
  HWND combo = GetDlgItem(dialog, IDC_REASON_COMBO);
  for (const auto& reason : kReasons) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(reason));
  // Index 0 is the first reason after sorting, not necessarily the first one added.
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  SetFocus(GetWindow(dialog, GW_CHILD));
  return FALSE;  // the focus is set
}

// At 240x320 the combo box gets x = 12, y = 160, width 240 - 24 = 216 and height 20. The screen is
// measured again at each call, so the layout follows a rotation.
INT_PTR OnSize(HWND dialog, WPARAM, LPARAM) {
  const Screen screen = ScreenSize();
  const int x = static_cast<int>(screen.width * screen.margin());
  MoveWindow(GetDlgItem(dialog, IDC_REASON_COMBO), x, static_cast<int>(screen.height * 0.5), screen.width - 2 * x,
             static_cast<int>(screen.height * 0.0625), TRUE);
  return TRUE;
}

// Paints white first, so a missing image still leaves a clean background, and then repeats the
// image as narrow vertical strips. Returning TRUE tells the system that the erasing is done.
INT_PTR OnEraseBackground(HWND dialog, WPARAM wparam, LPARAM) {
  HDC dc = reinterpret_cast<HDC>(wparam);
  RECT client;
  GetClientRect(dialog, &client);
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HBITMAP image = SHLoadImageResource(State().module, IDB_REASON_BACKGROUND);
  if (!image) return TRUE;
  const Screen screen = ScreenSize();
  // The strip's width grows with the shorter screen side: 240 * 0.0084 gives 2 pixels, 480 gives
  // 4. The lower limit of 1 keeps a very small screen from getting a strip of width 0.
  const int strip = std::max(1, static_cast<int>(std::min(screen.width, screen.height) * 0.0084));
  // The longer side is used as the height, so the strips reach the bottom in either orientation.
  const int length = std::max(screen.width, screen.height);
  BITMAP info;
  GetObjectW(image, sizeof info, &info);
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, image);
  SetStretchBltMode(dc, COLORONCOLOR);
  for (int x = 0; x < client.right; x += 2)
    StretchBlt(dc, x, 0, strip, length, source, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
  // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
  // back first.
  SelectObject(source, old);
  DeleteDC(source);
  DeleteObject(image);
  return TRUE;
}

void DrawWrapped(HDC dc, const std::wstring& text, int left, int top, int right, int bottom, UINT align) {
  RECT box = {left, top, right, bottom};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, DT_WORDBREAK | align);
}

// The prompt is placed upwards from 49% of the height, just above the combo box at 50%. Portrait
// reserves two text lines and landscape one: at 240x320 with 16-pixel lines the prompt fills y =
// 124 to 156. The wait text and the dots are drawn only while animation_step is below 3.
INT_PTR OnPaint(HWND dialog, WPARAM, LPARAM) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(dialog, &paint);
  // BeginPaint hands out a context with the system font, so the dialog's own is selected, and
  // taken out again before EndPaint.
  HGDIOBJ old_font = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)));
  SetBkMode(dc, TRANSPARENT);
  TEXTMETRICW metrics;
  GetTextMetricsW(dc, &metrics);
  const int t = metrics.tmHeight;
  const Screen screen = ScreenSize();
  const int left = static_cast<int>(screen.width * screen.margin());
  const int right = screen.width - left;
  const int prompt_bottom = static_cast<int>(screen.height * 0.49);
  DrawWrapped(dc, SetupString(IDS_SELECT_REASON), left, prompt_bottom - (screen.landscape() ? t : 2 * t), right,
              prompt_bottom, DT_LEFT);
  const int step = State().animation_step;
  // The step also indexes kDots, so it must stay between 0 and 2 here; the choosing value 4 skips
  // the block.
  if (step < 3) {
    const int wait_top = static_cast<int>(screen.height * (screen.landscape() ? 0.63 : 0.65));
    DrawWrapped(dc, SetupString(IDS_UNINSTALLING), left, wait_top, right, wait_top + 2 * t, DT_CENTER);
    static const wchar_t* const kDots[] = {L".", L"..", L"..."};
    RECT dots = {left, wait_top + 2 * t, right, wait_top + 3 * t};
    DrawTextW(dc, kDots[step], -1, &dots, DT_CENTER | DT_SINGLELINE);
  }
  SelectObject(dc, old_font);
  EndPaint(dialog, &paint);
  return TRUE;
}

INT_PTR OnTimer(HWND dialog, WPARAM wparam, LPARAM) {
  if (wparam != kDotsTimer) return FALSE;
  SetupState& state = State();
  // Runs 0, 1, 2 and back to 0, which shows one, two and three dots.
  state.animation_step = state.animation_step >= 2 ? 0 : state.animation_step + 1;
  // The erase flag matters: text is drawn transparently, and "." would otherwise appear over the
  // old "...".
  InvalidateRect(dialog, nullptr, TRUE);
  return TRUE;
}

DWORD WINAPI CloseReasonDialog(void* dialog) {
  PostMessageW(static_cast<HWND>(dialog), kEndReasonDialog, 0, 0);
  return 0;
}

// Switches the dialog from choosing to waiting. The answer is stored at once, and the dialog ends
// later through kEndReasonDialog.
void ConfirmRemoval(HWND dialog) {
  SetupState& state = State();
  state.confirmed = true;
  if (state.menu_bar) {
    // Disabling both buttons keeps a second OK or a late Cancel from arriving through the bar.
    SendMessageW(state.menu_bar, TB_ENABLEBUTTON, IDC_REASON_OK, MAKELPARAM(FALSE, 0));
    SendMessageW(state.menu_bar, TB_ENABLEBUTTON, IDC_REASON_CANCEL, MAKELPARAM(FALSE, 0));
  }
  state.animation_step = 0;
  InvalidateRect(dialog, nullptr, TRUE);
  // Paints at once. WM_PAINT is retrieved only after posted messages, so the end message could
  // otherwise close the dialog before the wait text was seen.
  UpdateWindow(dialog);
  SetTimer(dialog, kDotsTimer, kDotsPeriodMs, nullptr);
  EnableWindow(GetDlgItem(dialog, IDC_REASON_COMBO), FALSE);
  // If no thread can be created, the same function runs here. It only posts a message, so OnEnd
  // still runs after this handler has returned.
  HANDLE thread = CreateThread(nullptr, 0, CloseReasonDialog, dialog, 0, nullptr);
  if (thread)
    CloseHandle(thread);
  else
    CloseReasonDialog(dialog);
}

INT_PTR OnCommand(HWND dialog, WPARAM wparam, LPARAM) {
  switch (LOWORD(wparam)) {
    case IDC_REASON_OK:
      ConfirmRemoval(dialog);
      return TRUE;
    case IDC_REASON_CANCEL:
    case IDCANCEL:
      EndReason(dialog, false);
      return TRUE;
  }
  return FALSE;
}

// Leaves State().confirmed alone, since ConfirmRemoval has already set it.
INT_PTR OnEnd(HWND dialog, WPARAM, LPARAM) {
  KillTimer(dialog, kDotsTimer);
  EndDialog(dialog, 1);
  return TRUE;
}

// Returning TRUE swallows the close request, so it cannot turn a given OK into a refusal. While
// choosing, closing counts as Cancel.
INT_PTR OnClose(HWND dialog, WPARAM, LPARAM) {
  if (State().animation_step < 3) return TRUE;  // removal already confirmed
  EndReason(dialog, false);
  return TRUE;
}

// Runs on every way out of the dialog. Clearing the two handles keeps the shared state from
// pointing at destroyed windows.
INT_PTR OnDestroy(HWND dialog, WPARAM, LPARAM) {
  SetupState& state = State();
  KillTimer(dialog, kDotsTimer);
  if (state.menu_bar) DestroyWindow(state.menu_bar);
  state.menu_bar = nullptr;
  state.dialog = nullptr;
  return FALSE;
}

struct Handler {
  UINT message;
  INT_PTR (*handle)(HWND, WPARAM, LPARAM);
};

// A message has at most one row here, as the search stops at the first match. A message without a
// row gets FALSE, which leaves it to the dialog manager.
const Handler kHandlers[] = {
    {WM_INITDIALOG, OnInit}, {WM_SIZE, OnSize},         {WM_ERASEBKGND, OnEraseBackground},
    {WM_PAINT, OnPaint},     {WM_TIMER, OnTimer},       {WM_COMMAND, OnCommand},
    {kEndReasonDialog, OnEnd}, {WM_CLOSE, OnClose},     {WM_DESTROY, OnDestroy},
};

INT_PTR CALLBACK ReasonProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  for (const Handler& handler : kHandlers)
    if (handler.message == message) return handler.handle(dialog, wparam, lparam);
  return FALSE;
}

}  // namespace

// The shared state outlives a dialog, so an earlier answer and animation step are reset first. If
// the dialog cannot be created, confirmed stays false and the caller sees a refusal.
bool ShowReasonDialog(HWND parent) {
  State().confirmed = false;
  State().animation_step = 4;
  DialogBoxParamW(State().module, MAKEINTRESOURCEW(IDD_UNINSTALL_REASON), parent, ReasonProc, 0);
  return State().confirmed;
}

}  // namespace halvex::setup
