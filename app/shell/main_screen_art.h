// The main screen's bitmaps and image lists (created at its initialisation).
#pragma once

#include <windows.h>
#include <commctrl.h>

struct MainScreenArt {
  HBITMAP portraitBanner = nullptr;
  HBITMAP landscapeBanner = nullptr;
  HBITMAP portraitBannerOff = nullptr;  // shown while real-time protection is off
  HBITMAP landscapeBannerOff = nullptr;
  HIMAGELIST scan = nullptr;
  HIMAGELIST stop = nullptr;
  HIMAGELIST update = nullptr;
  HIMAGELIST settings = nullptr;
  HIMAGELIST pause = nullptr;
  HIMAGELIST resume = nullptr;
  int b = 0;  // button height; buttons are 2b wide
};

extern MainScreenArt g_art;

void LoadMainScreenArt();
void FreeMainScreenArt();

// WM_DRAWITEM of the picture buttons: the picture, and the caption over it
// at a size the screen shows readably.
void DrawMainScreenButton(const DRAWITEMSTRUCT* item);

// The colour of the frame round the button that has the keyboard focus.
extern const COLORREF kFocusColour;

struct DrawnText;
// The caption a button's last drawing wrote (in the button's coordinates),
// or nullptr.
const DrawnText* MainScreenButtonCaption(UINT id);

// WM_PAINT of the main screen.
void PaintMainScreen(HWND screen);

// The labels of the status box (idle labels).
struct IdleLabels {
  const wchar_t* title = L"";
  const wchar_t* clientId = L"";
  const wchar_t* version = L"";
  const wchar_t* protection = L"";
  const wchar_t* lastScan = L"";
};
extern IdleLabels g_labels;
void LoadIdleLabels();
