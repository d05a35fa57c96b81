// Where the parts of a handset message box go.
#include <algorithm>

#include "platform/aygshell/aygshell.h"
#include "platform/aygshell/message_box.h"

namespace {

// Sizes at 96 dpi.
constexpr int kMargin = 6;
constexpr int kTitleHeight = 22;
constexpr int kIconSize = 32;
constexpr int kButtonHeight = 26;
constexpr int kButtonMinWidth = 64;
// In points, unlike the pixel sizes above; CreateMessageBoxFont converts it.
constexpr int kTextPoints = 9;

const MessageBoxButton kOk = {IDOK, L"OK"};
const MessageBoxButton kCancel = {IDCANCEL, L"Cancel"};
const MessageBoxButton kAbort = {IDABORT, L"Abort"};
const MessageBoxButton kRetry = {IDRETRY, L"Retry"};
const MessageBoxButton kIgnore = {IDIGNORE, L"Ignore"};
const MessageBoxButton kYes = {IDYES, L"Yes"};
const MessageBoxButton kNo = {IDNO, L"No"};
const MessageBoxButton kTryAgain = {IDTRYAGAIN, L"Try Again"};
const MessageBoxButton kContinue = {IDCONTINUE, L"Continue"};

// Only the first count entries of buttons are meant to be used; the rest are zero, with a null
// text.
struct ButtonSet {
  UINT type;
  MessageBoxButton buttons[3];
  int count;
};

// Each row lists its buttons from left to right. DefaultButtonIndex counts in the same order, so
// moving an entry also changes which button MB_DEFBUTTON2 picks.
const ButtonSet kButtonSets[] = {
    {MB_OK, {kOk}, 1},
    {MB_OKCANCEL, {kOk, kCancel}, 2},
    {MB_ABORTRETRYIGNORE, {kAbort, kRetry, kIgnore}, 3},
    {MB_YESNOCANCEL, {kYes, kNo, kCancel}, 3},
    {MB_YESNO, {kYes, kNo}, 2},
    {MB_RETRYCANCEL, {kRetry, kCancel}, 2},
    {MB_CANCELTRYCONTINUE, {kCancel, kTryAgain, kContinue}, 3},
};

int TextWidth(HDC dc, const wchar_t* text) {
  SIZE extent = {};
  GetTextExtentPoint32W(dc, text, lstrlenW(text), &extent);
  return extent.cx;
}

// The wrapped text's height at this width.
int TextHeight(HDC dc, LPCWSTR text, int width) {
  // DT_CALCRECT draws nothing and only extends the rectangle's bottom. The edit-control wrapping
  // and literal ampersands match the styles of the static control that shows the text.
  RECT measure = {0, 0, width, 0};
  DrawTextW(dc, text, -1, &measure, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_EXPANDTABS);
  return measure.bottom;
}

// One row, centred: every button as wide as the widest label needs (at
// least the minimum), narrower when the row would not fit the screen.
std::vector<RECT> LayOutButtons(HDC dc, const std::vector<MessageBoxButton>& buttons, int width, int top) {
  const int margin = ScaleForDpi(kMargin);
  const int count = static_cast<int>(buttons.size());
  int button_width = ScaleForDpi(kButtonMinWidth);
  for (const MessageBoxButton& button : buttons)
    button_width = std::max(button_width, TextWidth(dc, button.text) + 2 * margin);
  // The widest a button may be with a margin on both sides of each: three on a 240-pixel screen at
  // 96 dpi get at most (240 - 6 * 4) / 3 = 72. The check on count avoids dividing by zero.
  if (count > 0) button_width = std::min(button_width, (width - margin * (count + 1)) / count);
  const int row = count * button_width + (count - 1) * margin;
  std::vector<RECT> rects;
  for (int i = 0; i < count; ++i) {
    // Three buttons 64 wide with margins of 6 make a row of 204, so on 240 pixels they start at
    // 18, 88 and 158, leaving 18 on the right.
    const int left = (width - row) / 2 + i * (button_width + margin);
    rects.push_back(RECT{left, top, left + button_width, top + ScaleForDpi(kButtonHeight)});
  }
  return rects;
}

}  // namespace

// The mask drops the icon, default-button and other flags before the lookup, so MB_YESNO |
// MB_ICONQUESTION finds the MB_YESNO row. An empty result makes HandsetMessageBox return 0.
std::vector<MessageBoxButton> MessageBoxButtons(UINT type) {
  for (const ButtonSet& set : kButtonSets)
    if (set.type == (type & MB_TYPEMASK)) return std::vector<MessageBoxButton>(set.buttons, set.buttons + set.count);
  return {};
}

HFONT CreateMessageBoxFont(bool bold) {
  // A point is 1/72 inch, so 9 points are 12 pixels at 96 dpi and 24 at 192. The minus sign asks
  // for character height without internal leading, the measure textHeight reports.
  return CreateFontW(-MulDiv(kTextPoints, HandsetDpi(), 72), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                     DEFAULT_PITCH | FF_SWISS, L"Tahoma");
}

// Measures the text first, since the box's height follows from it, then places the parts. The body
// font has to be the one the static control uses, or the wrapping measured here won't match what
// is shown.
MessageBoxLayout LayOutMessageBox(LPCWSTR text, UINT type, HFONT body_font) {
  MessageBoxLayout layout = {};
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int room = FullScreenHeight();
  const int margin = ScaleForDpi(kMargin);
  const int title = ScaleForDpi(kTitleHeight);
  const int icon = (type & MB_ICONMASK) ? ScaleForDpi(kIconSize) : 0;
  const int button_height = ScaleForDpi(kButtonHeight);

  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, body_font);
  TEXTMETRICW metrics = {};
  GetTextMetricsW(dc, &metrics);
  layout.textHeight = metrics.tmHeight - metrics.tmInternalLeading;
  // With a picture at 96 dpi the text starts at 6 + 32 + 6 = 44 and is 190 wide on a 240-pixel
  // screen; without one it starts at 6 and is 228 wide.
  const int text_left = margin + (icon ? icon + margin : 0);
  const int text_width = width - margin - text_left;
  // A text too long for the screen is cut at the box's bottom, never the
  // box at the screen's.
  const int most_text = std::max<int>(metrics.tmHeight, room - title - button_height - 4 * margin);
  const int text_height = std::min(TextHeight(dc, text ? text : L"", text_width), most_text);
  const int body = std::max(text_height, icon);
  // At 96 dpi a text 30 high beside a 32-pixel icon gives 22 + 6 + 32 + 6 + 26 + 6 = 98. The
  // button row is placed up from this height, so it stays at the box's bottom even when the height
  // is limited to the room.
  const int height = std::min(room, title + margin + body + margin + button_height + margin);

  layout.title = RECT{0, 0, width, title};
  if (icon) layout.icon = RECT{margin, title + margin, margin + icon, title + margin + icon};
  layout.text = RECT{text_left, title + margin, text_left + text_width, title + margin + text_height};
  layout.buttons = LayOutButtons(dc, MessageBoxButtons(type), width, height - margin - button_height);
  // The caller deletes the font later, which needs it to be out of any device context.
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);

  // Centred above the soft-key bar: with 294 pixels of room, a box 98 high starts at 98.
  const int top = (room - height) / 2;
  layout.box = RECT{0, top, width, top + height};
  return layout;
}
