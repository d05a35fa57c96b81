// The handset shell's helpers that desktop Win32 lacks: the soft-key menu
// bar, full-screen dialogs, the input panel, and image loading.
//
// A menu bar is a real toolbar window along the bottom of the screen with
// two buttons made from a menu resource: the menu's first item (a command)
// is the left soft key, its second item the right one: a popup, whose
// button lParam holds the popup menu (TB_GETBUTTONINFO, TBIF_LPARAM), or a
// command of its own.
// Commands of both keys arrive at the window the bar was made for as
// WM_COMMAND. Destroying the bar frees its menu.
#pragma once

#include <windows.h>

// ---- menu bar -------------------------------------------------------------

constexpr DWORD SHCMBF_EMPTYBAR = 0x0001;
constexpr DWORD SHCMBF_HIDDEN = 0x0002;
constexpr DWORD SHCMBF_HMENU = 0x0010;  // nToolBarId names a menu resource

struct SHMENUBARINFO {
  DWORD cbSize;
  HWND hwndParent;
  DWORD dwFlags;
  UINT nToolBarId;
  HINSTANCE hInstRes;
  int nBmpId;
  int cBmpImages;
  HWND hwndMB;  // out: the menu bar
  COLORREF clrBk;
};

// Makes the bar; false (hwndMB null) when the menu is missing or has no
// items, or the window cannot be made.
BOOL SHCreateMenuBar(SHMENUBARINFO* info);

// The command id a right soft key with a popup carries (the popup is in its
// lParam).
constexpr UINT kMenuBarPopupButtonId = 0xFFF0;

// Height of the menu bar and of the screen area above it: the handset's
// full-screen height (SM_CYFULLSCREEN is not the handset's under the
// emulator's virtual desktop).
int MenuBarHeight();
int FullScreenHeight();

// ---- full-screen dialogs ------------------------------------------------------

constexpr DWORD SHIDIM_FLAGS = 0x0001;
constexpr DWORD SHIDIF_DONEBUTTON = 0x0001;
constexpr DWORD SHIDIF_SIZEDLG = 0x0002;
constexpr DWORD SHIDIF_SIZEDLGFULLSCREEN = 0x0004;
constexpr DWORD SHIDIF_SIPDOWN = 0x0008;
constexpr DWORD SHIDIF_FULLSCREENNOMENUBAR = 0x0010;

struct SHINITDLGINFO {
  DWORD dwMask;
  HWND hDlg;
  DWORD dwFlags;
};

// Sizes the dialog to the screen above the menu bar (SHIDIF_SIZEDLG,
// SHIDIF_SIZEDLGFULLSCREEN) or to the whole screen
// (SHIDIF_FULLSCREENNOMENUBAR); SHIDIF_SIPDOWN also lowers the input panel.
BOOL SHInitDialog(SHINITDLGINFO* info);

// ---- input panel --------------------------------------------------------------

constexpr DWORD SIPF_ON = 0x00000001;
constexpr UINT SPI_GETSIPINFO = 225;

struct SIPINFO {
  DWORD cbSize;
  DWORD fdwFlags;
  RECT rcVisibleDesktop;
  RECT rcSipRect;
  DWORD dwImDataSize;
  void* pvImData;
};

enum SIPSTATE { SIP_UP = 0, SIP_DOWN, SIP_FORCEDOWN, SIP_UNCHANGED, SIP_INPUTDIALOG };

// The input panel's state (SPI_GETSIPINFO): SIPF_ON while it is up. False
// when cbSize is not the structure's size.
BOOL SipGetInfo(SIPINFO* info);
// Raises (SIP_UP, SIP_INPUTDIALOG) or lowers (SIP_DOWN, SIP_FORCEDOWN) the
// input panel for a window.
BOOL SHSipPreference(HWND window, SIPSTATE state);

// ---- images -----------------------------------------------------------------

// A bitmap resource of the module as a device-independent bitmap; null
// when it is missing.
HBITMAP SHLoadImageResource(HINSTANCE module, UINT id);
// A bitmap file; null when it cannot be read.
HBITMAP SHLoadDIBitmap(LPCWSTR path);
