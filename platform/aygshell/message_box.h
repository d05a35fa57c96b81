// The handset's message box: MessageBoxW as the handset shows it, for every
// program of the suite.
//
// A modal dialog (class "#32770", the caption as its title) across the
// screen's full width, centred in the area above the soft-key bar: a title
// band with the caption, the MB_ICON* picture, the text wrapped to the
// screen in a static control with the id 0xFFFF, and a row of real buttons
// with the standard ids (IDOK, IDCANCEL, IDYES, ...) and texts ("OK",
// "Cancel", "Yes", ...). Sizes follow the handset's density; the box lays
// itself out again when the screen turns.
#pragma once

#include <windows.h>

#include <vector>

// MessageBoxW's contract: owner (may be null) is disabled while the box is
// up; type holds one MB_OK..MB_CANCELTRYCONTINUE button set, an MB_ICON*
// picture, MB_DEFBUTTON1..3, and MB_SETFOREGROUND / MB_TOPMOST. Returns the
// id of the button pressed; Escape or closing answers IDCANCEL when the box
// has a Cancel button, IDOK when OK is its only button, and is ignored
// otherwise. 0 when the box cannot be shown or type names no button set.
int HandsetMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// ---- layout (for the box itself and for tests) ----------------------------------

struct MessageBoxButton {
  int id;
  const wchar_t* text;
};

// The buttons of a type's button set, left to right; empty for an unknown set.
std::vector<MessageBoxButton> MessageBoxButtons(UINT type);

struct MessageBoxLayout {
  RECT box;                       // on the screen
  RECT title;                     // the rest in the box's client coordinates
  RECT icon;                      // empty without MB_ICON*
  RECT text;
  std::vector<RECT> buttons;      // as MessageBoxButtons
  int textHeight;                 // the font's character height (em), pixels
};

// Where everything of a box with this text and type goes on the current
// screen, measured with the box's body font (CreateMessageBoxFont).
MessageBoxLayout LayOutMessageBox(LPCWSTR text, UINT type, HFONT body_font);

// The body and bold title fonts at the handset's density; the caller
// deletes them.
HFONT CreateMessageBoxFont(bool bold);
