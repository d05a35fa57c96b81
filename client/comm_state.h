// Communication's process-wide state: one program, one view, one job, at
// most one transaction. Everything here belongs to the UI thread; the
// library's worker reaches it only through WM_SERVICE_NOTIFY.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "COMM/DLL/Wirelet/boundary/wirelet.h"
#include "client/job_rules.h"
#include "shared/ui/drawn_texts.h"

// Results sent to HalvexPPC's main window (always with SendMessage).
constexpr UINT WM_UPDATE_CANCELLED = WM_USER + 4;  // also: left without a transaction
constexpr UINT WM_UPDATE_SUCCEEDED = WM_USER + 5;
constexpr UINT WM_UPDATE_FAILED = WM_USER + 6;
constexpr UINT WM_FEEDBACK_SENT = WM_USER + 7;
constexpr UINT WM_FEEDBACK_FAILED = WM_USER + 8;
// Gives the focus to the view's first child.
constexpr UINT WM_FOCUS_VIEW = WM_USER + 15;

constexpr wchar_t kMainClass[] = L"MyFirstPPC";
constexpr wchar_t kResourceLibrary[] = L"VirAdERUVov.dll";
constexpr wchar_t kServiceLibrary[] = L"WIRELET.dll";

constexpr size_t kVersionUnits = 16;
constexpr size_t kLastUpdateUnits = 32;
constexpr size_t kPercentUnits = 12;
constexpr size_t kStatusUnits = 1024;

// The pictures of one owner-drawn button: the pressed and normal looks, and
// for the start and send buttons the busy look.
struct ButtonArt {
  HIMAGELIST list = nullptr;
  bool hasBusy = false;
};

struct CommState {
  HMODULE resources = nullptr;
  HWND mainWindow = nullptr;
  HWND view = nullptr;
  HWND menuBar = nullptr;
  comm::JobKind job = comm::JobKind::kFeedback;

  HMODULE library = nullptr;
  wirelet::CWIRELET* object = nullptr;
  wirelet::TransactionParams params = {};
  bool running = false;
  bool busy = false;

  // The update view's texts.
  wchar_t definitionVersion[kVersionUnits] = L"";
  wchar_t moduleVersion[kVersionUnits] = L"";
  wchar_t lastUpdate[kLastUpdateUnits] = L"";
  wchar_t percent[kPercentUnits] = L"";
  wchar_t status[kStatusUnits] = L"";
  bool definitionsDownloaded = false;
  bool toolsDownloaded = false;

  // The feedback view ended in success or by a cancel.
  bool finished = false;

  HBITMAP background = nullptr;
  ButtonArt buttons[3];
  int buttonSide = 0;
  // The texts the last paint of the view drew (for checks of the screen).
  DrawnTexts drawn;
};

extern CommState g_comm;

// The text of string id of the resource library (empty when missing).
const wchar_t* CommString(UINT id);

// Copies text into a field of units units, cut and terminated.
void CopyField(wchar_t* field, size_t units, const wchar_t* text);
