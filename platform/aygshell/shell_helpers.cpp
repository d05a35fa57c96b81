// Full-screen dialogs, the input panel and image loading.
#include "platform/aygshell/aygshell.h"

namespace {

// The emulated handset has no input panel of its own; its state is what
// the programs asked for last.
bool g_sip_up = false;

}  // namespace

// Sizes a dialog to the screen as its flags ask. The no-menu-bar flag wins over the other two: on
// 240 by 320 it gives the full 320 rows, they give 294. Without a size flag the dialog stays as it
// is and the call still succeeds.
BOOL SHInitDialog(SHINITDLGINFO* info) {
  if (!info || !(info->dwMask & SHIDIM_FLAGS) || !IsWindow(info->hDlg)) return FALSE;
  const DWORD flags = info->dwFlags;
  const int width = GetSystemMetrics(SM_CXSCREEN);
  if (flags & SHIDIF_FULLSCREENNOMENUBAR)
    MoveWindow(info->hDlg, 0, 0, width, GetSystemMetrics(SM_CYSCREEN), TRUE);
  else if (flags & (SHIDIF_SIZEDLG | SHIDIF_SIZEDLGFULLSCREEN))
    MoveWindow(info->hDlg, 0, 0, width, FullScreenHeight(), TRUE);
  if (flags & SHIDIF_SIPDOWN) g_sip_up = false;
  return TRUE;
}

BOOL SipGetInfo(SIPINFO* info) {
  if (!info || info->cbSize != sizeof(SIPINFO)) return FALSE;
  info->fdwFlags = g_sip_up ? SIPF_ON : 0;
  const int width = GetSystemMetrics(SM_CXSCREEN);
  // A raised panel takes a quarter of the screen's height. With 320 rows that is 80, so the
  // visible area ends at 214 and the panel spans 214 to 294; when lowered, its rectangle has no
  // height.
  const int keyboard = g_sip_up ? GetSystemMetrics(SM_CYSCREEN) / 4 : 0;
  SetRect(&info->rcVisibleDesktop, 0, 0, width, FullScreenHeight() - keyboard);
  SetRect(&info->rcSipRect, 0, FullScreenHeight() - keyboard, width, FullScreenHeight());
  info->dwImDataSize = 0;
  info->pvImData = nullptr;
  return TRUE;
}

// Only records the wish for SipGetInfo to report. SIP_UNCHANGED succeeds without a change, and an
// unlisted state returns FALSE.
BOOL SHSipPreference(HWND window, SIPSTATE state) {
  switch (state) {
    case SIP_UP:
    case SIP_INPUTDIALOG:
      g_sip_up = true;
      return TRUE;
    case SIP_DOWN:
    case SIP_FORCEDOWN:
      g_sip_up = false;
      return TRUE;
    case SIP_UNCHANGED:
      return TRUE;
  }
  return FALSE;
}

// Zero sizes keep the bitmap's own dimensions. The caller owns the result, as with SHLoadDIBitmap,
// and gets null on failure.
HBITMAP SHLoadImageResource(HINSTANCE module, UINT id) {
  return static_cast<HBITMAP>(LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

HBITMAP SHLoadDIBitmap(LPCWSTR path) {
  return static_cast<HBITMAP>(LoadImageW(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
}
