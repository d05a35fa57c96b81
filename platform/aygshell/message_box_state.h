// What one shown handset message box holds while it is up (its dialog's
// DWLP_USER).
#pragma once

#include <windows.h>

#include <vector>

#include "platform/aygshell/message_box.h"

struct MessageBoxState {
  LPCWSTR text = nullptr;
  LPCWSTR caption = nullptr;
  UINT type = 0;
  std::vector<MessageBoxButton> buttons;
  MessageBoxLayout layout = {};
  HFONT bodyFont = nullptr;
  HFONT titleFont = nullptr;
  int fontDpi = 0;  // the density the fonts were made for
};

// The box's background, frame, title band with the caption, and picture.
void PaintMessageBox(HDC dc, const MessageBoxState& state);
// One of the box's buttons, drawn flat as the handset's are: pressed,
// focused or plain.
void DrawMessageBoxButton(const DRAWITEMSTRUCT& item, const MessageBoxState& state);
