/*
 * Dispatches a view's dialog messages through one table and holds the steps both views share while
 * a transaction runs. Handlers call the functions of the given ViewKind where views differ and the
 * common drawing and command code elsewhere. g_comm.running decides whether the library may still
 * put a box on the screen. Leaving clears it, so a transaction being cancelled winds down without
 * asking the user anything more.
 */
#include "client/view_procedure.h"

#include "COMM/DLL/Wirelet/boundary/transaction_params.h"
#include "client/comm_state.h"
#include "client/halvex_link.h"
#include "client/service_session.h"
#include "client/view_art.h"
#include "client/view_commands.h"
#include "shared/text/utf.h"

namespace {

struct ViewHandler {
  UINT message;
  INT_PTR (*handle)(const ViewKind& kind, HWND view, WPARAM wparam, LPARAM lparam);
};

INT_PTR HandleInit(const ViewKind& kind, HWND view, WPARAM, LPARAM) { return kind.init(view); }
// The bool becomes the dialog procedure's result: an unknown id gives FALSE, and the dialog
// manager goes on with the message.
INT_PTR HandleCommand(const ViewKind&, HWND view, WPARAM wparam, LPARAM) { return RouteViewCommand(view, wparam); }
INT_PTR HandleNotify(const ViewKind& kind, HWND view, WPARAM wparam, LPARAM lparam) {
  kind.notify(view, wparam, lparam);
  return TRUE;
}
INT_PTR HandleErase(const ViewKind&, HWND view, WPARAM wparam, LPARAM) {
  // A dialog procedure's own return value only says that the message was handled; the answer to
  // WM_ERASEBKGND has to be stored in DWLP_MSGRESULT.
  SetWindowLongPtrW(view, DWLP_MSGRESULT, EraseViewBackground(reinterpret_cast<HDC>(wparam)));
  return TRUE;
}
INT_PTR HandlePaint(const ViewKind& kind, HWND view, WPARAM, LPARAM) {
  PaintView(view, kind.paint);
  return TRUE;
}
INT_PTR HandleDrawItem(const ViewKind& kind, HWND, WPARAM, LPARAM lparam) {
  if (lparam) kind.drawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
  return TRUE;
}
INT_PTR HandleSize(const ViewKind& kind, HWND view, WPARAM, LPARAM) {
  kind.layOut(view);
  InvalidateRect(view, nullptr, TRUE);
  return TRUE;
}
// The screen turned: the view fills the new screen (its WM_SIZE lays the
// controls out again).
INT_PTR HandleDisplayChange(const ViewKind&, HWND view, WPARAM, LPARAM) {
  FillScreenWithView(view);
  return FALSE;
}
INT_PTR HandleActivate(const ViewKind&, HWND view, WPARAM wparam, LPARAM) {
  if (LOWORD(wparam) != WA_INACTIVE) FocusFirstChild(view);
  return FALSE;
}
INT_PTR HandleHelp(const ViewKind& kind, HWND, WPARAM, LPARAM) {
  OpenHelp(kind.helpAnchor);
  return TRUE;
}

const ViewHandler kViewHandlers[] = {
    {WM_INITDIALOG, HandleInit},   {WM_COMMAND, HandleCommand}, {wirelet::kServiceNotifyMessage, HandleNotify},
    {WM_ERASEBKGND, HandleErase},  {WM_PAINT, HandlePaint},     {WM_DRAWITEM, HandleDrawItem},
    {WM_SIZE, HandleSize},         {WM_ACTIVATE, HandleActivate}, {WM_HELP, HandleHelp},
    {WM_DISPLAYCHANGE, HandleDisplayChange},
};

}  // namespace

INT_PTR RunViewMessage(const ViewKind& kind, HWND view, UINT message, WPARAM wparam, LPARAM lparam) {
  for (const ViewHandler& handler : kViewHandlers)
    if (handler.message == message) return handler.handle(kind, view, wparam, lparam);
  // FALSE leaves a message without a table entry to the default dialog handling.
  return FALSE;
}

void ShowServiceMessage(const wchar_t* text, UINT caption_id) {
  if (g_comm.running && text) ViewMessageBox(text, caption_id, MB_OK | MB_ICONINFORMATION);
}

void AnswerServiceQuestion(LPARAM question_record, UINT caption_id) {
  auto* question = reinterpret_cast<wirelet::QuestionRecord*>(question_record);
  if (!question) return;
  // Ends the text inside the record even if it was filled to the last unit, before it is read as a
  // string.
  question->text[wirelet::kMessageUnits - 1] = 0;
  // The running test comes first, so no box appears once the view has been left and the answer is
  // no.
  const bool yes =
      g_comm.running && ViewMessageBox(AsWide(question->text), caption_id, MB_YESNO | MB_ICONQUESTION) == IDYES;
  question->answer = yes ? wirelet::kAnswerYes : wirelet::kAnswerNo;
}

void LeaveView(HWND view, UINT question_id, UINT caption_id, int start_button) {
  // Anything but yes leaves the view and its transaction as they are.
  if (ViewMessageBox(CommString(question_id), caption_id, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  if (g_comm.running) {
    // Cleared before the cancel, so notifications arriving from then on find it false and open no
    // box. The return leaves FinishJob to the thread-ended notification; calling it here would end
    // the job while the transaction is still closing down.
    g_comm.running = false;
    CancelTransaction();
    return;
  }
  SetBusy(view, start_button, false);
  SendResult(WM_UPDATE_CANCELLED, 0, 0);
  FinishJob();
}

void ShowStatus(HWND view, const wchar_t* text) {
  CopyField(g_comm.status, kStatusUnits, text);
  RepaintView(view);
}

// Only marks the view for painting; the texts are read from g_comm when WM_PAINT arrives, so
// several changes may be shown by one paint.
void RepaintView(HWND view) { InvalidateRect(view, nullptr, TRUE); }
