/*
 * Paints the shell's background strip, and skips the painting while a scan runs.
 */
#include "app/shell/drawing.h"

#include "app/shell/shell_state.h"

void TileBackground(HDC dc) { TileStrip(dc, g_shell.backgroundStrip); }

LRESULT EraseWithBackground(HWND, HDC dc) {
  if (!g_shell.scanRunning) PaintTiledBackground(dc, g_shell.backgroundStrip);
  return 1;
}
