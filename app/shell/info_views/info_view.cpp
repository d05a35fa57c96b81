/*
 * Opens, fills and tears down the one dialog shared by the about, partners, thanks and licence
 * views. A command calls Open, which drops what was held, records the kind and creates the dialog.
 * Procedure then finds the object through the window's user data and picks a handler table by
 * kind, and the initialisation handler loads the banners and either the about texts or the text
 * box. The kind must be set before the dialog is created, because its first messages already
 * depend on it. Close discards everything and then returns to the main screen.
 */
#include "app/shell/info_views/info_view.h"

#include "app/help/help_anchors.h"
#include "app/shell/command_router.h"
#include "app/shell/drawing.h"
#include "app/shell/menu_bar.h"
#include "app/shell/resource_text.h"
#include "app/shell/shell_state.h"
#include "app/shell/views.h"
#include "platform/aygshell/aygshell.h"
#include "resources/halvex_rc_ids.h"
#include "shared/text/utf.h"

namespace {

// wsprintf writes at most 1024 units.
std::wstring FormatVersionLine(UINT template_id, const wchar_t* version) {
  wchar_t line[1025] = L"";
  // The resource string is the format itself, so it must hold exactly one placeholder, for a wide
  // string.
  wsprintfW(line, ResString(template_id), version);
  return line;
}

}  // namespace

CInfoView& TheInfoView() {
  static CInfoView view;
  return view;
}

const char16_t* CInfoView::HelpAnchor() const { return help::kAbout; }

void CInfoView::LoadBanners() {
  // Both orientations are loaded at once, so after a turn of the screen painting only has to
  // choose.
  landscape_banner_ = SHLoadImageResource(g_shell.resources, IDB_BANNER_LANDSCAPE);
  portrait_banner_ = SHLoadImageResource(g_shell.resources, IDB_BANNER_PORTRAIT);
}

void CInfoView::LoadAboutTexts() {
  version_portrait_ = FormatVersionLine(IDS_ABOUT_VERSION_PORTRAIT, g_shell.programVersion);
  version_landscape_ = FormatVersionLine(IDS_ABOUT_VERSION_LANDSCAPE, g_shell.programVersion);
  // Only the pointers are kept for the bodies, while the version lines are owned strings because
  // they are built in a local buffer.
  body_portrait_ = ResString(IDS_ABOUT_BODY_PORTRAIT);
  body_landscape_ = ResString(IDS_ABOUT_BODY_LANDSCAPE);
}

// Partners and thanks are read again at every opening, so a changed file
// shows at once; the licence is the resource library's text.
std::wstring CInfoView::TextOfKind() {
  if (kind_ == InfoKind::kLicence) return ResString(IDS_LICENCE_TEXT);
  const bool partners = kind_ == InfoKind::kPartners;
  halvex::InfoList* list = partners ? &partners_ : &thanks_;
  const auto file = partners ? halvex::InfoListKind::kPartners : halvex::InfoListKind::kThanks;
  // The returned count is not needed: a file that cannot be read leaves the list empty, and the
  // view opens with an empty text box.
  halvex::ReadInfoList(halvex::InfoListPath(AsU16(g_shell.programFolder), file), list);
  const std::u16string text = halvex::InfoListText(*list);
  return std::wstring(AsWide(text.c_str()), text.size());
}

// Read-only, several lines, a vertical scroll bar, below the banner; its
// font follows the handset's density. WM_SIZE places it for good.
bool CInfoView::CreateTextBox(HWND window) {
  const ScreenSize s = GetScreenSize();
  // A first placing only, by the banner's share of the height left without menu and caption.
  // Upright, with a height of 320 and 26 for each bar, top is 0.185 * 268, cut to 49.
  const double banner = s.Landscape() ? 0.195 : 0.185;
  const int top = static_cast<int>(banner * (s.h - GetSystemMetrics(SM_CYMENU) - GetSystemMetrics(SM_CYCAPTION)));
  RECT client = {};
  GetClientRect(window, &client);
  text_box_ = CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE | ES_READONLY | ES_MULTILINE | WS_VSCROLL, 0, top,
                              s.w, client.bottom > top ? client.bottom - top : 0, window,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_INFO_TEXT)), g_shell.instance, nullptr);
  if (!text_box_) return false;
  // A negative height asks for character height, not cell height. WM_SETFONT does not copy the
  // font, so text_font_ has to live as long as the box uses it.
  text_font_ = CreateFontW(-ScaleForDpi(12), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Tahoma");
  if (text_font_) SendMessageW(text_box_, WM_SETFONT, reinterpret_cast<WPARAM>(text_font_), FALSE);
  return true;
}

INT_PTR CInfoView::OnInitDialog(HWND window, WPARAM, LPARAM) {
  window_ = window;
  // -1 is this class's own sign of failure, which Procedure turns into destroying the dialog.
  if (!ReplaceCurrentMenuBar(window, IDM_INFO_MENU_BAR)) return -1;
  LoadBanners();
  if (kind_ == InfoKind::kAbout) {
    LoadAboutTexts();
    return TRUE;
  }
  if (!CreateTextBox(window)) return -1;
  SetWindowTextW(text_box_, TextOfKind().c_str());
  SetFocus(text_box_);
  return FALSE;  // the focus is set
}

INT_PTR CInfoView::OnActivate(HWND, WPARAM wparam, LPARAM) {
  if (LOWORD(wparam) != WA_INACTIVE) SetFocus(FocusTarget());
  return FALSE;
}

INT_PTR CInfoView::OnCommand(HWND window, WPARAM wparam, LPARAM lparam) {
  // A scrolled text box is drawn anew whole: its background runs from the
  // top of the screen to the bottom and must not move with the text.
  if (text_box_ && reinterpret_cast<HWND>(lparam) == text_box_ && HIWORD(wparam) == EN_VSCROLL)
    InvalidateRect(text_box_, nullptr, TRUE);
  // Runs for scroll notifications as well; the redraw above does not end the handling.
  RouteToCommands(window, wparam, lparam);
  return TRUE;
}

INT_PTR CInfoView::OnEraseBackground(HWND window, WPARAM wparam, LPARAM) {
  // A dialog procedure's return value only says whether the message was handled; the erase result
  // reaches the sender through DWLP_MSGRESULT.
  SetWindowLongPtrW(window, DWLP_MSGRESULT, EraseWithBackground(window, reinterpret_cast<HDC>(wparam)));
  return TRUE;
}

const CInfoView::Handler CInfoView::kAboutHandlers[] = {
    {WM_INITDIALOG, &CInfoView::OnInitDialog}, {WM_ACTIVATE, &CInfoView::OnActivate},
    {WM_COMMAND, &CInfoView::OnCommand},       {WM_ERASEBKGND, &CInfoView::OnEraseBackground},
    {WM_PAINT, &CInfoView::OnPaintAbout},      {WM_SIZE, &CInfoView::OnSize},
};

// A read-only edit control asks for its colours with WM_CTLCOLORSTATIC, not WM_CTLCOLOREDIT, so
// the text box is coloured through that entry.
const CInfoView::Handler CInfoView::kTextHandlers[] = {
    {WM_INITDIALOG, &CInfoView::OnInitDialog},       {WM_ACTIVATE, &CInfoView::OnActivate},
    {WM_COMMAND, &CInfoView::OnCommand},             {WM_PAINT, &CInfoView::OnPaintText},
    {WM_SIZE, &CInfoView::OnSize},                   {WM_ERASEBKGND, &CInfoView::OnEraseBackground},
    {WM_CTLCOLORSTATIC, &CInfoView::OnControlColour}, {WM_CTLCOLORBTN, &CInfoView::OnControlColour},
};

INT_PTR CALLBACK CInfoView::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Open passes the object as lparam. It is stored before the lookup below, so WM_INITDIALOG
  // itself already finds its view.
  if (message == WM_INITDIALOG) SetWindowLongPtrW(window, GWLP_USERDATA, lparam);
  auto* view = reinterpret_cast<CInfoView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Messages that arrive before WM_INITDIALOG have no object yet and are left to the default
  // handling.
  if (!view) return FALSE;
  const bool about = view->kind_ == InfoKind::kAbout;
  const Handler* handlers = about ? kAboutHandlers : kTextHandlers;
  const size_t count = about ? sizeof kAboutHandlers / sizeof *handlers : sizeof kTextHandlers / sizeof *handlers;
  for (size_t i = 0; i < count; ++i) {
    if (handlers[i].message != message) continue;
    const INT_PTR result = (view->*handlers[i].handle)(window, wparam, lparam);
    if (message == WM_INITDIALOG && result == -1) {
      // Without its menu bar or text box the view cannot be used.
      view->window_ = nullptr;
      DestroyWindow(window);
      return FALSE;
    }
    return result;
  }
  return FALSE;
}

bool CInfoView::Open(InfoKind kind) {
  // The old window must go before kind_ changes, so that its last messages still use the handler
  // table it was opened with.
  Discard();
  kind_ = kind;
  window_ = OpenView(IDD_INFO_PAGE, Procedure, reinterpret_cast<LPARAM>(this));
  // Initialisation may have loaded the banners before it failed, so they are released here.
  if (!window_) FreeHeldData();
  return window_ != nullptr;
}

void CInfoView::FreeLists() {
  partners_.items.clear();
  // clear alone keeps the capacity; this asks for the memory back.
  partners_.items.shrink_to_fit();
  thanks_.items.clear();
  thanks_.items.shrink_to_fit();
}

void CInfoView::FreeHeldData() {
  FreeLists();
  version_portrait_.clear();
  version_landscape_.clear();
  // Empty text, not null, so the pointers can still be passed on as strings.
  body_portrait_ = L"";
  body_landscape_ = L"";
  HBITMAP* banners[] = {&portrait_banner_, &landscape_banner_};
  for (HBITMAP* banner : banners) {
    if (*banner) DeleteObject(*banner);
    *banner = nullptr;
  }
  drawn_.Clear();
}

void CInfoView::Discard() {
  FreeHeldData();
  if (HWND box = text_box_) {
    // Cleared before the box is destroyed, so messages sent meanwhile no longer find it as the
    // focus target.
    text_box_ = nullptr;
    DestroyWindow(box);
  }
  // Deleted only after the box that draws with it is gone.
  if (text_font_) DeleteObject(text_font_);
  text_font_ = nullptr;
  HWND window = window_;
  window_ = nullptr;
  if (window) DestroyWindow(window);
}

void CInfoView::Close() {
  if (!window_) return;
  // Discard alone does not show the main screen, because Open also uses it when one kind replaces
  // another.
  Discard();
  ReturnToMainScreen();
}

void OnAboutCommand(HWND, UINT, LPARAM, UINT) { TheInfoView().Open(InfoKind::kAbout); }
void OnPartnersCommand(HWND, UINT, LPARAM, UINT) { TheInfoView().Open(InfoKind::kPartners); }
void OnThanksCommand(HWND, UINT, LPARAM, UINT) { TheInfoView().Open(InfoKind::kThanks); }
void OnLicenceCommand(HWND, UINT, LPARAM, UINT) { TheInfoView().Open(InfoKind::kLicence); }
void OnCloseInfoCommand(HWND, UINT, LPARAM, UINT) { TheInfoView().Close(); }
