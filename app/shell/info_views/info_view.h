// The information views over the main screen, all on the empty page 108
// and closed with command 40072: about (banner, version line and body
// text, each in a portrait and a landscape variant), and the text views
// partners and thanks (the items of "HalvexInformation\Partners.txt" or
// "Thanks.txt", one a line) and licence (the licence agreement), which show
// their text in a read-only text box below the banner.
//
// One object holds the view of whichever kind is open; opening another kind
// while one is open replaces it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "app/shell/info_list/info_list.h"
#include "app/shell/view_registry.h"
#include "shared/ui/drawing.h"
#include "shared/ui/drawn_texts.h"

enum class InfoKind { kAbout = 0, kPartners = 1, kThanks = 2, kLicence = 3 };

class CInfoView : public SecondaryView {
 public:
  // Opens the view of kind over the main screen; false when its dialog
  // cannot be made (the main screen is hidden all the same).
  bool Open(InfoKind kind);
  HWND window() const override { return window_; }
  // Command 40072: frees the lists, the version lines, the banners and the
  // text box, destroys the view and goes back to the main screen. Nothing
  // happens while the view is closed.
  void Close() override;
  // Destroys the view and everything it holds (shutdown, or another kind
  // opening).
  void Discard() override;
  // The text box; the about view, which has none, takes the focus itself.
  HWND FocusTarget() const override { return text_box_ ? text_box_ : window_; }
  const char16_t* HelpAnchor() const override;

  InfoKind kind() const { return kind_; }
  // The text box of a text view while it is open, else null.
  HWND textBox() const { return text_box_; }
  // The texts the last paint of the about view drew, in drawing order.
  const std::vector<DrawnText>& drawnTexts() const { return drawn_.texts(); }

 private:
  struct Handler {
    UINT message;
    INT_PTR (CInfoView::*handle)(HWND window, WPARAM wparam, LPARAM lparam);
  };
  static const Handler kAboutHandlers[];
  static const Handler kTextHandlers[];

  static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  INT_PTR OnInitDialog(HWND window, WPARAM wparam, LPARAM lparam);
  INT_PTR OnActivate(HWND window, WPARAM wparam, LPARAM lparam);
  INT_PTR OnCommand(HWND window, WPARAM wparam, LPARAM lparam);
  INT_PTR OnEraseBackground(HWND window, WPARAM wparam, LPARAM lparam);
  INT_PTR OnPaintAbout(HWND window, WPARAM wparam, LPARAM lparam);
  INT_PTR OnPaintText(HWND window, WPARAM wparam, LPARAM lparam);
  INT_PTR OnSize(HWND window, WPARAM wparam, LPARAM lparam);
  INT_PTR OnControlColour(HWND window, WPARAM wparam, LPARAM lparam);

  void LoadBanners();
  void LoadAboutTexts();
  bool CreateTextBox(HWND window);
  std::wstring TextOfKind();
  void PaintAboutContents(HDC dc, const ScreenSize& s);
  void FreeLists();
  void FreeHeldData();

  HWND window_ = nullptr;
  HWND text_box_ = nullptr;
  HFONT text_font_ = nullptr;
  InfoKind kind_ = InfoKind::kAbout;
  HBITMAP portrait_banner_ = nullptr;
  HBITMAP landscape_banner_ = nullptr;
  std::wstring version_portrait_;
  std::wstring version_landscape_;
  const wchar_t* body_portrait_ = L"";
  const wchar_t* body_landscape_ = L"";
  halvex::InfoList partners_;
  halvex::InfoList thanks_;
  DrawnTexts drawn_;
};

// The one information view of the program.
CInfoView& TheInfoView();

// Commands 40009 (about), 40138 (partners), 40139 (thanks), 40141
// (licence) and 40072 (close).
void OnAboutCommand(HWND window, UINT id, LPARAM lparam, UINT code);
void OnPartnersCommand(HWND window, UINT id, LPARAM lparam, UINT code);
void OnThanksCommand(HWND window, UINT id, LPARAM lparam, UINT code);
void OnLicenceCommand(HWND window, UINT id, LPARAM lparam, UINT code);
void OnCloseInfoCommand(HWND window, UINT id, LPARAM lparam, UINT code);
