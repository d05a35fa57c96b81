/*
 * Runs the feedback form: it checks the fields, starts one transaction with their texts and turns
 * the library's notifications into result messages for HalvexPPC. RunViewMessage reaches the
 * handlers through the kFeedbackView table. A result notification only notes in g_comm.finished
 * how the sending went. The view closes later, on the thread-ended notification, after
 * EndTransaction has let the object and the library go.
 */
#include "client/feedback_view.h"

#include "client/comm_state.h"
#include "client/halvex_link.h"
#include "client/job_rules.h"
#include "client/resources/viraderuvov_ids.h"
#include "client/service_session.h"
#include "client/view_art.h"
#include "client/view_commands.h"
#include "client/view_procedure.h"
#include "shared/text/utf.h"
#include "shared/ui/drawing.h"
#include "shared/ui/gdi_objects.h"

namespace {

constexpr int kFeedbackCommand = 14;
// The slots follow the order of the pictures given to LoadViewArt in OnInit; change both together.
constexpr int kSendSlot = 0;
constexpr int kClearSlot = 1;
constexpr int kBackSlot = 2;
// The two outcomes OnFeedbackNotify knows; it treats any other value as a failure.
constexpr int32_t kResultDone = 2000;
constexpr int32_t kResultCancelled = 2002;

// The form's fields: control, label, the edit limit and what is read of
// it (one unit less, the terminator).
struct Field {
  int control;
  UINT label;
  int limit;
};
// LayOut and PaintContents take the first three rows by index, so the message row, which has
// rectangles of its own, must stay last. The limits equal the buffer sizes in SendFeedback: the
// 32-unit name buffer holds 31 characters and the terminator.
constexpr Field kFields[] = {
    {IDC_NAME, IDS_LABEL_NAME, 32},
    {IDC_TELEPHONE, IDS_LABEL_TELEPHONE, 20},
    {IDC_MAIL, IDS_LABEL_MAIL, 64},
    {IDC_MESSAGE, IDS_LABEL_MESSAGE, 1024},
};

// Positions are fractions of the view. One-line row i starts at rowTop + i * rowStep: in portrait
// 0.11, 0.19 and 0.27, the last ending at 0.335, just above the message label at 0.35.
struct FeedbackLayout {
  Fractions heading;
  double rowTop, rowStep, rowHeight;
  double labelRight, editLeft;
  Fractions messageLabel, message, status;
  double buttonsTop;
};

constexpr FeedbackLayout kPortrait = {{0.06, 0.01, 0.94, 0.09}, 0.11, 0.08, 0.065, 0.36, 0.38,
                                      {0.06, 0.35, 0.94, 0.41},  {0.06, 0.42, 0.94, 0.66},
                                      {0.04, 0.67, 0.96, 0.78},  0.81};
constexpr FeedbackLayout kLandscape = {{0.04, 0.01, 0.96, 0.11}, 0.13, 0.10, 0.09, 0.31, 0.32,
                                       {0.04, 0.43, 0.96, 0.50},  {0.04, 0.51, 0.96, 0.69},
                                       {0.04, 0.69, 0.96, 0.79},  0.80};

const FeedbackLayout& Layout() { return GetScreenSize().Landscape() ? kLandscape : kPortrait; }

void LayOut(HWND view) {
  const FeedbackLayout& l = Layout();
  for (int i = 0; i < 3; ++i) {
    const double top = l.rowTop + i * l.rowStep;
    PlaceControl(view, kFields[i].control, {l.editLeft, top, 0.96 - 0.02, top + l.rowHeight});
  }
  PlaceControl(view, IDC_MESSAGE, l.message);
  RECT client = {};
  GetClientRect(view, &client);
  // The button's width as a fraction. A 48-pixel button in a 240-pixel client gives 0.2 and left
  // edges of 0.06, 0.4 and 0.74. A client width of zero takes 0.2 rather than dividing by it.
  const double width = client.right ? static_cast<double>(PictureButtonSize().cx) / client.right : 0.2;
  const double margin = 0.06;
  PlacePictureButton(view, IDC_SEND, margin, l.buttonsTop);
  PlacePictureButton(view, IDC_CLEAR, 0.5 - width / 2, l.buttonsTop);
  PlacePictureButton(view, IDC_FEEDBACK_BACK, 1.0 - margin - width, l.buttonsTop);
}

void PaintContents(HWND view, HDC dc) {
  const FeedbackLayout& l = Layout();
  const UINT line = DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
  DrawViewText(view, dc, CommString(IDS_FEEDBACK_HEADING), l.heading, DT_CENTER | line);
  Font plain(CreateViewFont(false));
  // Declared after plain so that it is destroyed first; a GDI font must not be deleted while a dc
  // still has it selected.
  Selected plain_in(dc, plain.get());
  for (int i = 0; i < 3; ++i) {
    const double top = l.rowTop + i * l.rowStep;
    DrawViewText(view, dc, CommString(kFields[i].label), {0.04, top, l.labelRight, top + l.rowHeight}, DT_LEFT | line);
  }
  DrawViewText(view, dc, CommString(IDS_LABEL_MESSAGE), l.messageLabel, DT_LEFT | line);
  DrawViewText(view, dc, g_comm.status, l.status, DT_CENTER | DT_WORDBREAK);
}

BOOL OnInit(HWND view) {
  g_comm.view = view;
  if (!CreateViewMenuBar(view, IDM_FEEDBACK_MENU_BAR)) {
    // Cleared before EndDialog, so that the FinishJob call in CommunicationMain does not end this
    // dialog a second time.
    g_comm.view = nullptr;
    EndDialog(view, -1);
    return FALSE;
  }
  LoadViewArt({IDB_SEND, IDB_CLEAR, IDB_FEEDBACK_BACK}, {IDB_SEND_BUSY, 0, 0});
  g_comm.status[0] = 0;
  g_comm.finished = false;
  for (const Field& field : kFields) SendDlgItemMessageW(view, field.control, EM_LIMITTEXT, field.limit, 0);
  FillScreenWithView(view);
  LayOut(view);
  FocusFirstChild(view);
  // FALSE tells the dialog manager that the focus is already set; TRUE would move it to the
  // default control.
  return FALSE;
}

// Shows the problem's text and puts the focus on its field.
void Refuse(HWND view, UINT text, int control) {
  ViewMessageBox(CommString(text), IDS_FEEDBACK_TITLE, MB_OK | MB_ICONEXCLAMATION);
  SetFocus(GetDlgItem(view, control));
}

}  // namespace

void SendFeedback(HWND view) {
  // busy lasts until the result arrives, running until the worker has ended; either one blocks a
  // second send.
  if (g_comm.busy || g_comm.running) return;
  wchar_t name[32] = L"", telephone[20] = L"", mail[64] = L"", message[1024] = L"";
  GetDlgItemTextW(view, IDC_NAME, name, 32);
  GetDlgItemTextW(view, IDC_TELEPHONE, telephone, 20);
  GetDlgItemTextW(view, IDC_MAIL, mail, 64);
  GetDlgItemTextW(view, IDC_MESSAGE, message, 1024);
  switch (comm::CheckFeedback(AsU16(telephone), AsU16(mail), AsU16(message))) {
    case comm::FeedbackProblem::kMessageEmpty:
      Refuse(view, IDS_MESSAGE_EMPTY, IDC_MESSAGE);
      return;
    case comm::FeedbackProblem::kNoContact:
      Refuse(view, IDS_NO_CONTACT, IDC_TELEPHONE);
      return;
    case comm::FeedbackProblem::kMailInvalid:
      SetDlgItemTextW(view, IDC_MAIL, L"");
      Refuse(view, IDS_MAIL_INVALID, IDC_MAIL);
      return;
    case comm::FeedbackProblem::kNone:
      break;
  }
  CopyField(g_comm.status, kStatusUnits, CommString(IDS_SENDING));
  RepaintView(view);
  SetBusy(view, IDC_SEND, true);
  // Holds only pointers to the local buffers, which is enough because FillParams copies the texts
  // before StartTransaction returns.
  FeedbackTexts texts;
  texts.name = name;
  texts.telephone = telephone;
  texts.mail = mail;
  texts.message = message;
  StartTransaction(view, kFeedbackCommand, texts);
}

void ClearFeedbackMessage(HWND view) { SetDlgItemTextW(view, IDC_MESSAGE, L""); }

void LeaveFeedback(HWND view) {
  LeaveView(view, IDS_LEAVE_FEEDBACK, IDS_FEEDBACK_TITLE, IDC_SEND);
}

LRESULT OnFeedbackNotify(HWND view, WPARAM code, LPARAM lparam) {
  // Used as text only for the status and message-box codes; for a question or a result the same
  // value points to a record.
  const wchar_t* text = reinterpret_cast<const wchar_t*>(lparam);
  switch (code) {
    case wirelet::kNotifyStatus:
      ShowStatus(view, text);
      break;
    case wirelet::kNotifyMessageBox:
      ShowServiceMessage(text, IDS_FEEDBACK_TITLE);
      break;
    case wirelet::kNotifyQuestion:
      AnswerServiceQuestion(lparam, IDS_FEEDBACK_TITLE);
      break;
    case wirelet::kNotifyResult: {
      SetBusy(view, IDC_SEND, false);
      const auto* result = reinterpret_cast<const wirelet::TransactionResult*>(lparam);
      // A missing record counts as 0, which matches neither known outcome and so takes the failure
      // branch.
      const int32_t outcome = result ? result->result : 0;
      if (outcome == kResultDone) {
        SendResult(WM_FEEDBACK_SENT, 0, 0);
        g_comm.finished = true;
      } else if (outcome == kResultCancelled) {
        SendResult(WM_UPDATE_CANCELLED, 0, 0);
        g_comm.finished = true;
      } else {
        SendResult(WM_FEEDBACK_FAILED, 0, 0);
        g_comm.finished = false;
        RepaintView(view);
      }
      break;
    }
    case wirelet::kNotifyThreadEnded:
      // After a failure finished is false, so the view stays open, and clearing running below lets
      // SendFeedback start again.
      EndTransaction();
      if (g_comm.finished) FinishJob();
      g_comm.running = false;
      break;
    default:
      break;
  }
  return 0;
}

namespace {

void DrawButton(const DRAWITEMSTRUCT* item) {
  // Only the send button was given a busy picture in OnInit, so the other two pass false.
  if (item->CtlID == IDC_SEND) DrawPictureButton(item, kSendSlot, g_comm.busy);
  if (item->CtlID == IDC_CLEAR) DrawPictureButton(item, kClearSlot, false);
  if (item->CtlID == IDC_FEEDBACK_BACK) DrawPictureButton(item, kBackSlot, false);
}

const ViewKind kFeedbackView = {OnInit, OnFeedbackNotify, PaintContents, DrawButton, LayOut, L"#FeedBack"};

}  // namespace

INT_PTR CALLBACK FeedbackViewProc(HWND view, UINT message, WPARAM wparam, LPARAM lparam) {
  return RunViewMessage(kFeedbackView, view, message, wparam, lparam);
}
