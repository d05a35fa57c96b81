// What both views share: the soft-key bar of the template, the tiled
// background, the owner-drawn picture buttons, the screen fractions the
// controls are placed at, and the drawing of labels (recorded for checks).
#pragma once

#include <windows.h>

#include "client/comm_state.h"

// Replaces the soft-key bar by menu menu_id of the resource library for the
// view. When it cannot be made: string 62 with the caption
// "Halvex_AntiVirus", and false (the view is then destroyed).
bool CreateViewMenuBar(HWND view, UINT menu_id);

// Enables or disables the left soft key.
void EnableLeftSoftKey(bool enable);

// Loads the background strip and the picture lists of up to three buttons:
// button_bitmaps[i] is a strip of the pressed and the normal look,
// busy_bitmaps[i] the busy look or 0.
void LoadViewArt(const UINT (&button_bitmaps)[3], const UINT (&busy_bitmaps)[3]);
void FreeViewArt();

// WM_ERASEBKGND: the background strip tiled over the screen.
BOOL EraseViewBackground(HDC dc);

// WM_DRAWITEM of button slot (0 to 2): the pressed, normal or busy picture.
void DrawPictureButton(const DRAWITEMSTRUCT* item, int slot, bool busy);

// The view over the whole screen between the caption and the soft keys.
void FillScreenWithView(HWND view);

// A rectangle of fractions of the view's client area.
struct Fractions {
  double left, top, right, bottom;
};
RECT AreaOf(HWND view, const Fractions& f);
// Moves control id to a fraction rectangle of the view.
void PlaceControl(HWND view, int id, const Fractions& f);
// Moves a picture button to (left, top) fractions, sized to its pictures.
void PlacePictureButton(HWND view, int id, double left, double top);
// Width and height of a picture button.
SIZE PictureButtonSize();

// Draws text into a fraction rectangle with the view's font and records it.
void DrawViewText(HWND view, HDC dc, const wchar_t* text, const Fractions& f, UINT format);

// The view's text font for the screen's size; the caller deletes it.
HFONT CreateViewFont(bool bold);

// Paints the view: background, then paint_contents on an off-screen copy.
void PaintView(HWND view, void (*paint_contents)(HWND view, HDC dc));

// The focus to the view's first child window.
void FocusFirstChild(HWND view);

// A message box of the view: the handset's box, owned by the view.
int ViewMessageBox(const wchar_t* text, UINT caption_id, UINT type);
