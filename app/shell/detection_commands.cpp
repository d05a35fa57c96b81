/*
 * Opens and closes the list of detections over the main screen and carries out the commands on its
 * rows. Everything works on the one session from Scan(), whose view, rows, detections and actions
 * host these functions share. ShowDetectionView creates the list, exchanges the menu bar and
 * covers the main screen; CloseDetections notes how many rows are still pending, then takes the
 * list down and returns. Delete, repair and check-all do nothing unless the list's window exists.
 */
#include "app/shell/detection_commands.h"

#include <algorithm>
#include <vector>

#include "app/help/help_anchors.h"
#include "app/shell/menu_bar.h"
#include "app/shell/scan_session.h"
#include "app/shell/shell_state.h"
#include "app/shell/views.h"
#include "platform/aygshell/aygshell.h"
#include "resources/halvex_rc_ids.h"

namespace {

bool ViewOpen() { return Scan().view.window() != nullptr; }

// Without a job the caller gets an empty list that lives as long as the program, so the reference
// is valid either way.
std::vector<StoredMessage>& InfectedMessages() {
  static std::vector<StoredMessage> none;
  ScanSession& session = Scan();
  return session.job ? session.job->infectedMessages() : none;
}

// The repair builds each cabinet in the temporary folder first.
std::wstring TemporaryFolder() {
  const std::wstring folder = std::wstring(g_shell.programFolder) + L"HXTemp\\";
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

// When a job ends, the list takes the screen under a finger that may be on
// its way to "Stop": the left key, which now ticks a row, waits a moment
// before it takes a tap.
constexpr UINT_PTR kLeftKeyGuardTimer = 0x4E10;
constexpr UINT kLeftKeyGuardMs = 600;

void EnableLeftSoftKey(bool enable) {
  TBBUTTON left = {};
  // TB_ENABLEBUTTON addresses a button by its command id, so the id of the button at index 0 is
  // read first. This works for whichever menu bar is in place.
  if (g_shell.menuBar && SendMessageW(g_shell.menuBar, TB_GETBUTTON, 0, reinterpret_cast<LPARAM>(&left)))
    SendMessageW(g_shell.menuBar, TB_ENABLEBUTTON, left.idCommand, MAKELPARAM(enable ? TRUE : FALSE, 0));
}

void CALLBACK EndLeftKeyGuard(HWND window, UINT, UINT_PTR id, DWORD) {
  // A window timer repeats until it is killed, so the first tick ends it. If the list was closed
  // during the wait, the left key may belong to another menu bar and is left alone.
  KillTimer(window, id);
  if (ViewOpen()) EnableLeftSoftKey(true);
}

void GuardLeftSoftKey() {
  EnableLeftSoftKey(false);
  // Without a timer nothing would enable the key later, so it is enabled at once. A second call
  // during the wait restarts the same timer, because window and id are equal.
  if (!SetTimer(g_shell.mainWindow, kLeftKeyGuardTimer, kLeftKeyGuardMs, EndLeftKeyGuard)) EnableLeftSoftKey(true);
}

// The left soft key follows the focused row: a delete or repair unchecks
// rows, and the key must not keep saying "Uncheck" then.
void RefreshSoftKeyLabel() {
  if (ViewOpen()) Scan().actionsHost.SetSoftKeyLabel(Scan().view.SoftKeyLabelForFocusedRow());
}

}  // namespace

HWND CDetectionListView::window() const { return Scan().view.window(); }
void CDetectionListView::Close() { CloseDetections(); }
void CDetectionListView::Discard() { Scan().view.Destroy(); }
const char16_t* CDetectionListView::HelpAnchor() const { return help::kScanVirus; }

CDetectionListView& TheDetectionListView() {
  static CDetectionListView view;
  return view;
}

// When the list cannot be created, this returns before the menu bar, the focus or the main screen
// is touched.
bool ShowDetectionView(uint32_t count) {
  ScanSession& session = Scan();
  if (!session.view.Create(g_shell.mainWindow, g_shell.resources, GetSystemMetrics(SM_CXSCREEN), FullScreenHeight(),
                           session.actionsHost, session.detections, session.rows))
    return false;
  ReplaceCurrentMenuBar(g_shell.mainWindow, IDM_DETECTIONS_MENU_BAR);
  session.view.Show(count);
  session.actionsHost.SetSoftKeyLabel(session.view.SoftKeyLabelForFocusedRow());
  // Must follow the exchange of the menu bar, since it disables the first button of the bar then
  // in place.
  GuardLeftSoftKey();
  CoverMainScreen();
  SetFocus(session.view.window());
  return true;
}

void DeleteAllDetections() {
  ScanSession& session = Scan();
  if (!ViewOpen()) return;
  CheckAll(session.actionsHost, session.rows);
  // The owner stays null until a delete or repair command sets it; both do so on each run.
  session.actionsHost.owner = nullptr;
  DeleteChecked(session.actionsHost, session.detections, session.rows, InfectedMessages());
}

void CloseDetections() {
  if (!ViewOpen()) return;
  const DetectionRows& rows = Scan().rows;
  // Counted before the view and the job go. Of five rows with two still pending, detectionsLeft
  // becomes 2.
  g_shell.detectionsLeft = static_cast<unsigned>(std::count(rows.handling.begin(), rows.handling.end(), kRowPending));
  Scan().view.Destroy();
  FreeFinishedJob();
  ReturnToMainScreen();
}

void OnDeleteCheckedCommand(HWND window, UINT, LPARAM, UINT) {
  ScanSession& session = Scan();
  if (!ViewOpen()) return;
  session.actionsHost.owner = window;
  DeleteChecked(session.actionsHost, session.detections, session.rows, InfectedMessages());
  RefreshSoftKeyLabel();
}

void OnRepairCheckedCommand(HWND window, UINT, LPARAM, UINT) {
  ScanSession& session = Scan();
  if (!ViewOpen()) return;
  session.actionsHost.owner = window;
  RepairChecked(session.actionsHost, session.detections, session.rows, TemporaryFolder());
  RefreshSoftKeyLabel();
  SetFocus(session.view.window());
}

void OnToggleCheckCommand(HWND, UINT, LPARAM, UINT) {
  ScanSession& session = Scan();
  const int row = session.view.FocusedRow();
  // A negative row means that no row has the focus; the cast would turn it into a huge index.
  if (row >= 0) ToggleRow(session.actionsHost, session.rows, static_cast<uint32_t>(row));
}

void OnCheckAllCommand(HWND, UINT, LPARAM, UINT) {
  if (ViewOpen()) CheckAll(Scan().actionsHost, Scan().rows);
}

void OnRefreshSoftKeyCommand(HWND, UINT, LPARAM, UINT) { RefreshSoftKeyLabel(); }

void OnCloseDetectionsCommand(HWND, UINT, LPARAM, UINT) { CloseDetections(); }

LRESULT OnDetectionNotify(HWND, WPARAM, LPARAM lparam) {
  // Stays 0, the usual answer to WM_NOTIFY, unless the view sets another.
  LRESULT result = 0;
  Scan().view.OnNotify(reinterpret_cast<const NMHDR*>(lparam), &result);
  return result;
}
