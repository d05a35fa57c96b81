// The handset's message box: an in-memory dialog template, its controls
// made and placed by the dialog itself.
#include "platform/aygshell/message_box.h"

#include <algorithm>

#include "platform/aygshell/aygshell.h"
#include "platform/aygshell/message_box_state.h"

namespace {

constexpr int kTextId = 0xFFFF;  // the text's static, as in the desktop's box

MessageBoxState* State(HWND box) { return reinterpret_cast<MessageBoxState*>(GetWindowLongPtrW(box, DWLP_USER)); }

// A template with no controls: the dialog makes them once it knows the
// screen. The caption is the window's title.
std::vector<WORD> BoxTemplate(LPCWSTR caption, UINT type) {
  std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
  auto* header = reinterpret_cast<DLGTEMPLATE*>(words.data());
  header->style = WS_POPUP | WS_CLIPCHILDREN | DS_NOIDLEMSG | ((type & MB_SETFOREGROUND) ? DS_SETFOREGROUND : 0);
  header->dwExtendedStyle = (type & MB_TOPMOST) ? WS_EX_TOPMOST : 0;
  header->cdit = 0;
  words.push_back(0);  // no menu
  words.push_back(0);  // the dialog class
  for (const wchar_t* c = caption; *c; ++c) words.push_back(static_cast<WORD>(*c));
  words.push_back(0);
  return words;
}

int DefaultButtonIndex(const MessageBoxState& state) {
  const int wanted = static_cast<int>((state.type & MB_DEFMASK) >> 8);
  return wanted < static_cast<int>(state.buttons.size()) ? wanted : 0;
}

// Fonts for the handset's density, made again when it changed (the box
// stays up while the screen turns to another size).
void UpdateFonts(HWND box, MessageBoxState* state) {
  if (state->fontDpi == HandsetDpi()) return;
  if (state->bodyFont) DeleteObject(state->bodyFont);
  if (state->titleFont) DeleteObject(state->titleFont);
  state->bodyFont = CreateMessageBoxFont(false);
  state->titleFont = CreateMessageBoxFont(true);
  state->fontDpi = HandsetDpi();
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(state->bodyFont), FALSE);
}

void PlaceControls(HWND box, MessageBoxState* state) {
  UpdateFonts(box, state);
  state->layout = LayOutMessageBox(state->text, state->type, state->bodyFont);
  const MessageBoxLayout& layout = state->layout;
  SetWindowPos(box, nullptr, layout.box.left, layout.box.top, layout.box.right - layout.box.left,
               layout.box.bottom - layout.box.top, SWP_NOZORDER | SWP_NOACTIVATE);
  const RECT& text = layout.text;
  MoveWindow(GetDlgItem(box, kTextId), text.left, text.top, text.right - text.left, text.bottom - text.top, TRUE);
  for (size_t i = 0; i < state->buttons.size(); ++i) {
    const RECT& r = layout.buttons[i];
    MoveWindow(GetDlgItem(box, state->buttons[i].id), r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  }
  // Nothing of the old size's drawing stays behind.
  RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void MakeControls(HWND box, MessageBoxState* state) {
  HINSTANCE module = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(box, GWLP_HINSTANCE));
  CreateWindowExW(0, L"STATIC", state->text, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, 0, 0, 0,
                  0, box, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTextId)), module, nullptr);
  for (const MessageBoxButton& button : state->buttons) {
    CreateWindowExW(0, L"BUTTON", button.text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 0, 0, 0, 0, box,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(button.id)), module, nullptr);
  }
}

bool HasButton(const MessageBoxState& state, int id) {
  return std::any_of(state.buttons.begin(), state.buttons.end(),
                     [id](const MessageBoxButton& button) { return button.id == id; });
}

// The answer for a command: a button's own id; Escape and closing (IDCANCEL)
// answer as a lone OK button when the box has no Cancel; 0 to ignore it.
int AnswerFor(const MessageBoxState& state, int id) {
  if (HasButton(state, id)) return id;
  if (id == IDCANCEL && state.buttons.size() == 1 && state.buttons[0].id == IDOK) return IDOK;
  return 0;
}

INT_PTR OnInitDialog(HWND box, LPARAM lparam) {
  auto* state = reinterpret_cast<MessageBoxState*>(lparam);
  SetWindowLongPtrW(box, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
  MakeControls(box, state);
  PlaceControls(box, state);
  const int id = state->buttons[DefaultButtonIndex(*state)].id;
  SendMessageW(box, DM_SETDEFID, static_cast<WPARAM>(id), 0);
  SetFocus(GetDlgItem(box, id));
  if (state->type & (MB_SETFOREGROUND | MB_TOPMOST)) SetForegroundWindow(box);
  return FALSE;  // the focus is set
}

INT_PTR OnCommand(HWND box, WPARAM wparam) {
  if (HIWORD(wparam) != BN_CLICKED && HIWORD(wparam) != 0) return FALSE;
  if (const int answer = AnswerFor(*State(box), LOWORD(wparam))) EndDialog(box, answer);
  return TRUE;
}

INT_PTR OnPaint(HWND box) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(box, &paint);
  PaintMessageBox(dc, *State(box));
  EndPaint(box, &paint);
  return TRUE;
}

INT_PTR CALLBACK MessageBoxProc(HWND box, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) return OnInitDialog(box, lparam);
  MessageBoxState* state = State(box);
  if (!state) return FALSE;
  switch (message) {
    case WM_COMMAND:
      return OnCommand(box, wparam);
    case WM_PAINT:
      return OnPaint(box);
    case WM_ERASEBKGND:
      SetWindowLongPtrW(box, DWLP_MSGRESULT, 1);
      return TRUE;
    case WM_CTLCOLORSTATIC:
      SetBkColor(reinterpret_cast<HDC>(wparam), RGB(0xFF, 0xFF, 0xFF));
      SetTextColor(reinterpret_cast<HDC>(wparam), RGB(0, 0, 0));
      return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
    case WM_DRAWITEM:
      DrawMessageBoxButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam), *state);
      return TRUE;
    case WM_DISPLAYCHANGE:
    case WM_SETTINGCHANGE:
      PlaceControls(box, state);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

int HandsetMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  MessageBoxState state;
  state.text = text ? text : L"";
  state.caption = caption ? caption : L"Error";
  state.type = type;
  state.buttons = MessageBoxButtons(type);
  if (state.buttons.empty()) return 0;
  if (owner && !IsWindow(owner)) owner = nullptr;
  if (owner) owner = GetAncestor(owner, GA_ROOT);
  std::vector<WORD> dialog = BoxTemplate(state.caption, type);
  const INT_PTR answer =
      DialogBoxIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(dialog.data()), owner,
                              MessageBoxProc, reinterpret_cast<LPARAM>(&state));
  if (state.bodyFont) DeleteObject(state.bodyFont);
  if (state.titleFont) DeleteObject(state.titleFont);
  // A box further out may have been answered while this one was up: its
  // end was signalled with a message that this box's loop took, and its
  // own loop would sleep until some other message came. Wake it.
  PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
  return answer > 0 ? static_cast<int>(answer) : 0;
}
