// The handset's property sheet: a full-screen child window with its tabs
// along the bottom and no buttons of its own, holding one page (a modeless
// child dialog) per tab.
//
// The desktop's sheet differs in ways the handset's programs notice: it is
// a captioned popup with OK, Cancel and Apply buttons and tabs on top, and
// it reads the handset's maximise flag (0x2000) as the old wizard flag. So
// the handset's calls are answered here, with the desktop's structures,
// notifications and messages:
//
// - Pages are made with HandsetCreatePropertySheetPage (a copy of the
//   PROPSHEETPAGEW is kept; PSP_USETITLE titles may be resource ids of the
//   page's instance) and created as dialogs the first time they are shown,
//   with the copy as WM_INITDIALOG's parameter. Page templates must be
//   WS_CHILD dialogs.
// - HandsetPropertySheet makes the sheet as a child of hwndParent filling
//   its client area (PSH_MODELESS is required: the handset's programs run
//   their sheets in their own message loop); it returns the sheet window,
//   or -1. Pages come from phpage, or ppsp with PSH_PROPSHEETPAGE; the
//   first page shown is nStartPage (pStartPage is not supported).
// - Every notification is a WM_NOTIFY with a PSHNOTIFY whose hwndFrom is
//   the sheet: PSN_SETACTIVE each time a page is shown, PSN_KILLACTIVE
//   before it is left (a non-zero DWLP_MSGRESULT keeps it), PSN_APPLY to
//   every created page in order when the sheet is confirmed (PSM_PRESSBUTTON
//   with PSBTN_OK or PSBTN_APPLYNOW; a page answering PSNRET_INVALID or
//   PSNRET_INVALID_NOCHANGEPAGE stops it), PSN_RESET on PSBTN_CANCEL.
//   A page may destroy the sheet while it handles any of them.
// - Messages: PSM_SETCURSEL, PSM_GETCURRENTPAGEHWND (null once the sheet
//   was confirmed or cancelled), PSM_PRESSBUTTON, PSM_INDEXTOHWND,
//   PSM_GETTABCONTROL.
// - The sheet owns its pages once it returns its window: destroying it
//   destroys their dialogs and frees them. When it answers -1 the pages of
//   phpage are still the caller's.
#pragma once

#include <windows.h>
#include <prsht.h>

// The handset's header flag: the sheet fills its parent.
constexpr DWORD PSH_MAXIMIZE = 0x00002000;

HPROPSHEETPAGE HandsetCreatePropertySheetPage(const PROPSHEETPAGEW* page);
// Frees a page that was never handed to a sheet.
BOOL HandsetDestroyPropertySheetPage(HPROPSHEETPAGE page);
INT_PTR HandsetPropertySheet(const PROPSHEETHEADERW* header);
