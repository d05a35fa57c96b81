// The process-wide state of HalvexPPC's shell, owned by the UI thread. Every
// handle here is released by the shutdown sequence (shutdown.h).
#pragma once

#include <windows.h>
#include <shellapi.h>

#include "shared/program_folder/program_folder.h"

class CVirusDB;
class CSharedStoreLock;

constexpr UINT_PTR kScheduleTimerId = 61;
constexpr UINT kScheduleTimerPeriodMs = 50000;
constexpr UINT kTrayIconId = 5000;
constexpr UINT WM_TRAY_CALLBACK = WM_USER + 2;
constexpr UINT WM_FOCUS_CURRENT_VIEW = WM_USER + 15;
constexpr UINT WM_UPDATE_CANCELLED = WM_USER + 4;
constexpr UINT WM_UPDATE_SUCCEEDED = WM_USER + 5;
constexpr UINT WM_UPDATE_FAILED = WM_USER + 6;
constexpr UINT WM_FEEDBACK_SENT = WM_USER + 7;
constexpr UINT WM_FEEDBACK_FAILED = WM_USER + 8;
constexpr UINT WM_QUIT_REQUEST = WM_APP + 1;

constexpr wchar_t kMainWindowClass[] = L"HalvexPPC";
constexpr wchar_t kResourceLibraryName[] = L"HalvexRcDll.dll";
constexpr size_t kVersionTextUnits = 16;
constexpr size_t kClientIdUnits = 32;
constexpr size_t kLastScanUnits = 20;

struct ShellState {
  HINSTANCE instance = nullptr;  // the program's own module (icons 101, 102)
  HMODULE resources = nullptr;   // HalvexRcDll
  HWND mainWindow = nullptr;
  HWND mainScreen = nullptr;
  HWND menuBar = nullptr;  // the one soft-key menu bar
  HICON protectionOnIcon = nullptr;
  HICON protectionOffIcon = nullptr;
  HBITMAP backgroundStrip = nullptr;
  HBRUSH backgroundBrush = nullptr;
  HMENU trayMenu = nullptr;
  HMENU trayPopup = nullptr;  // first submenu of the tray menu
  NOTIFYICONDATAW trayIcon = {};
  bool trayIconAdded = false;
  bool startedAtBoot = false;
  bool firstRun = false;  // first-run bit of this start (cleared once acted on)
  bool outOfDate = false;
  bool protection = false;
  bool updatePendingAfterScan = false;
  bool scanRunning = false;
  bool scheduleTimer = false;
  // DisableCommands until EnableCommands: what starts an update stays
  // disabled, also on menu bars and screens made meanwhile.
  bool commandsDisabled = false;
  // A started Communication has not sent its result yet.
  bool communicationRunning = false;
  HANDLE connectionThread = nullptr;
  wchar_t programFolder[kProgramPathMax] = L"";
  wchar_t settingsPath[MAX_PATH] = L"";
  wchar_t scanTarget[MAX_PATH] = L"";
  wchar_t lastScanText[kLastScanUnits] = L"";
  // Detections still untreated when the user closed the detection list;
  // the main screen's last-scan line tells them until the next scan.
  unsigned detectionsLeft = 0;
  wchar_t version[kVersionTextUnits] = L"";
  wchar_t programVersion[kVersionTextUnits] = L"";
  wchar_t clientId[kClientIdUnits] = L"";
};

extern ShellState g_shell;

// The definition store object the UI thread and the scan job share, and
// the lock that keeps their calls apart (the scan job pauses through it).
CVirusDB& SharedVirusDB();
CSharedStoreLock& SharedStoreLock();

// Copies text into a fixed buffer of units units, cut and NUL-terminated.
void CopyText(wchar_t* out, size_t units, const wchar_t* text);
