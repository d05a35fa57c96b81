/*
 * Loads the resource library, turns the command word into a job, and opens the main window and
 * then the view of that job. DialogBoxParamW returns only when the view has ended, so the message
 * loop after it mainly waits for the quit message that FinishJob posts. Where the start fails
 * after the state reset, WM_UPDATE_CANCELLED is sent from here, since no view is there to report.
 */
#include "client/communication_main.h"

#include <commctrl.h>

#include <string>

#include "client/comm_state.h"
#include "client/feedback_view.h"
#include "client/halvex_link.h"
#include "client/job_rules.h"
#include "client/main_window.h"
#include "client/resources/viraderuvov_ids.h"
#include "client/update_view.h"
#include "platform/aygshell/message_box.h"
#include "shared/text/utf.h"

namespace {

// Without its texts the program cannot show anything: HalvexPPC is told the
// job ended and comes back to the front.
int ResourcesMissing() {
  HandsetMessageBox(GetForegroundWindow(), L"Load the VirAdERUVov.dll Failed!", L"Error!", MB_OK | MB_ICONINFORMATION);
  SendResult(WM_UPDATE_CANCELLED, 0, 0);
  ShowHalvex();
  return 0;
}

}  // namespace

int CommunicationMain(HINSTANCE instance, const wchar_t* command_line) {
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  if (!RegisterMainWindowClass(instance)) return 0;
  // Starts from defaults: the tests run this function several times in one process, and a handle
  // or flag left by an earlier run would mislead the next.
  g_comm = CommState();
  g_comm.resources = LoadLibraryW(kResourceLibrary);
  if (!g_comm.resources) return ResourcesMissing();

  const std::u16string word = comm::CommandWord(AsU16(command_line ? command_line : L""));
  g_comm.job = comm::JobForCommandWord(word);
  const bool update = g_comm.job == comm::JobKind::kUpdate;
  const std::wstring title = CommString(update ? IDS_UPDATE_TITLE : IDS_FEEDBACK_TITLE);

  g_comm.mainWindow = CreateWindowW(kMainClass, title.c_str(), WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                    CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
  if (!g_comm.mainWindow) {
    // Sent while the library is still loaded, because FindHalvexWindow takes the window title from
    // it.
    SendResult(WM_UPDATE_CANCELLED, 0, 0);
    FreeLibrary(g_comm.resources);
    g_comm.resources = nullptr;
    return 0;
  }
  ShowWindow(g_comm.mainWindow, SW_SHOW);
  UpdateWindow(g_comm.mainWindow);

  const INT_PTR ended = DialogBoxParamW(g_comm.resources, MAKEINTRESOURCEW(update ? IDD_UPDATE_VIEW : IDD_FEEDBACK_VIEW),
                                        g_comm.mainWindow, update ? UpdateViewProc : FeedbackViewProc, 0);
  // FinishJob sets mainWindow to null, so a handle still here means the view ended without it.
  if (g_comm.mainWindow) {
    // The view could not be made (or its soft keys could not): nothing
    // else will tell HalvexPPC that the job is over.
    (void)ended;
    SendResult(WM_UPDATE_CANCELLED, 0, 0);
    FinishJob();
  }
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}
