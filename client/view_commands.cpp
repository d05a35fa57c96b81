/*
 * Turns command ids into actions on the open view and holds the busy switch and the help launcher.
 * A command runs only when its job matches g_comm.job and a view is open, so the main window and
 * the views can share the table. The wrappers replace the receiving window by g_comm.view, because
 * the actions look up their controls in the view.
 */
#include "client/view_commands.h"

#include <string>

#include "client/comm_state.h"
#include "client/feedback_view.h"
#include "client/resources/viraderuvov_ids.h"
#include "client/update_view.h"
#include "client/view_art.h"

namespace {

constexpr wchar_t kHelpProgram[] = L"peghelp.exe";
constexpr wchar_t kHelpFile[] = L"file:hxwm.htm";

// The commands act on the open view whichever window received them.
HWND View(HWND window) { return g_comm.view ? g_comm.view : window; }

void Start(HWND window) { StartUpdate(View(window)); }
void LeaveUpdateView(HWND window) { LeaveUpdate(View(window)); }
void Send(HWND window) { SendFeedback(View(window)); }
void Clear(HWND window) { ClearFeedbackMessage(View(window)); }
void LeaveFeedbackView(HWND window) { LeaveFeedback(View(window)); }

struct Command {
  UINT id;
  void (*run)(HWND window);
  comm::JobKind job;  // the view the command belongs to
};

// Searched in order with the low word of wParam.
const Command kCommands[] = {
    {IDC_START, Start, comm::JobKind::kUpdate},
    {IDM_START, Start, comm::JobKind::kUpdate},
    {IDC_UPDATE_BACK, LeaveUpdateView, comm::JobKind::kUpdate},
    {IDM_UPDATE_BACK, LeaveUpdateView, comm::JobKind::kUpdate},
    {IDC_SEND, Send, comm::JobKind::kFeedback},
    {IDM_SEND, Send, comm::JobKind::kFeedback},
    {IDC_CLEAR, Clear, comm::JobKind::kFeedback},
    {IDM_CLEAR, Clear, comm::JobKind::kFeedback},
    {IDC_FEEDBACK_BACK, LeaveFeedbackView, comm::JobKind::kFeedback},
    {IDM_FEEDBACK_BACK, LeaveFeedbackView, comm::JobKind::kFeedback},
};

}  // namespace

bool RouteViewCommand(HWND window, WPARAM wparam) {
  const UINT id = LOWORD(wparam);
  // Cancel is in neither view's rows, as it means leaving whichever view is open. It counts as
  // handled even when none is.
  if (id == IDCANCEL) {
    LeaveCurrentView(window);
    return true;
  }
  for (const Command& command : kCommands) {
    if (command.id != id) continue;
    // A command of the other view (its ids are not on this one) is ignored.
    if (command.job == g_comm.job && g_comm.view) command.run(window);
    // An ignored command is still reported as handled, since its id is known.
    return true;
  }
  return false;
}

void LeaveCurrentView(HWND window) {
  if (!g_comm.view) return;
  if (g_comm.job == comm::JobKind::kUpdate)
    LeaveUpdateView(window);
  else
    LeaveFeedbackView(window);
}

void OpenHelp(const wchar_t* anchor) {
  const std::wstring image = std::wstring(L"\\Windows\\") + kHelpProgram;
  // The command line repeats the program name as its first argument: "#Update" gives "peghelp.exe
  // file:hxwm.htm#Update". It is a writable string because CreateProcessW may change the buffer.
  std::wstring line = std::wstring(kHelpProgram) + L" " + kHelpFile + (anchor ? anchor : L"");
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(image.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return;
  // Closing the handles does not end the help program; it runs on without being waited for.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

void SetBusy(HWND view, int start_button, bool busy) {
  // Set before the button is invalidated, since drawing the button reads this flag to choose the
  // picture.
  g_comm.busy = busy;
  if (HWND button = GetDlgItem(view, start_button)) {
    EnableWindow(button, busy ? FALSE : TRUE);
    InvalidateRect(button, nullptr, TRUE);
  }
  EnableLeftSoftKey(!busy);
}
