/*
 * Runs the update view: it lays out and paints the versions, the status and the progress, starts
 * the version check and reacts to the library's notifications. Notifications mostly write a text
 * into g_comm and invalidate the view; PaintContents later draws from those fields. The two
 * download flags are cleared when the view opens, set as downloads end, and read once the result
 * arrives. The busy flag lasts until the result, while the job itself ends only with the
 * thread-ended notification. The shared dialog procedure reaches these functions through
 * kUpdateView.
 */
#include "client/update_view.h"

#include <string>

#include "client/comm_state.h"
#include "client/halvex_link.h"
#include "client/job_rules.h"
#include "client/resources/viraderuvov_ids.h"
#include "client/service_session.h"
#include "client/tool_runner.h"
#include "client/view_art.h"
#include "client/view_commands.h"
#include "client/view_procedure.h"
#include "shared/info_files/info_files.h"
#include "shared/text/utf.h"
#include "shared/ui/drawing.h"
#include "shared/ui/gdi_objects.h"
#include "shared/virusdb/definition_import.h"

namespace {

constexpr int kVersionCheckCommand = 11;
// The slots index the picture lists loaded in OnInit, so they must keep the order of the ids
// passed to LoadViewArt there.
constexpr int kStartSlot = 0;
constexpr int kBackSlot = 1;
constexpr int32_t kResultDone = 2000;
constexpr int32_t kResultCancelled = 2002;

// Where things go, as fractions of the view: a portrait and a landscape
// arrangement.
struct UpdateLayout {
  Fractions title;
  double rowTop, rowStep, lineHeight;  // a row: label line, value line (portrait) or one line
  bool valueBesideLabel;
  Fractions status, progress, percent;
  double buttonsTop;
};

constexpr UpdateLayout kPortrait = {{0.06, 0.02, 0.94, 0.10}, 0.12, 0.13, 0.065, false,
                                    {0.04, 0.52, 0.96, 0.64},  {0.06, 0.66, 0.76, 0.70},
                                    {0.78, 0.64, 0.96, 0.72},  0.80};
constexpr UpdateLayout kLandscape = {{0.05, 0.02, 0.95, 0.12}, 0.15, 0.11, 0.10, true,
                                     {0.04, 0.49, 0.96, 0.63},  {0.05, 0.66, 0.80, 0.72},
                                     {0.82, 0.64, 0.96, 0.74},  0.78};

// Evaluated on each use and not stored, so the next layout or paint after the screen turns uses
// the other arrangement.
const UpdateLayout& Layout() { return GetScreenSize().Landscape() ? kLandscape : kPortrait; }

void LayOut(HWND view) {
  const UpdateLayout& l = Layout();
  PlaceControl(view, IDC_PROGRESS, l.progress);
  const SIZE button = PictureButtonSize();
  RECT client = {};
  GetClientRect(view, &client);
  const double margin = 0.06;
  // Converts the button's pixel width to a fraction so that the right margin equals the left one:
  // a 48 pixel button in a 240 pixel client gives 1 - 0.06 - 0.2 = 0.74. A client width of 0 takes
  // 0.5 instead of dividing by zero.
  const double back_left = client.right ? 1.0 - margin - static_cast<double>(button.cx) / client.right : 0.5;
  PlacePictureButton(view, IDC_START, margin, l.buttonsTop);
  PlacePictureButton(view, IDC_UPDATE_BACK, back_left, l.buttonsTop);
}

// The texts of "Update.ini", or the never-updated text.
void ReadInstalledVersions() {
  // Fills the same three fields that the version and time notifications overwrite later, so the
  // view has something to show before a transaction has run.
  halvex::UpdateInfo info;
  halvex::ReadProgramInfoFile(&info);
  CopyField(g_comm.definitionVersion, kVersionUnits, AsWide(info.local_definition_version.c_str()));
  CopyField(g_comm.moduleVersion, kVersionUnits, AsWide(halvex::DottedVersion(info.local_module_version).c_str()));
  CopyField(g_comm.lastUpdate, kLastUpdateUnits,
            info.last_update == halvex::kDefaultLastUpdate ? CommString(IDS_NEVER_UPDATED)
                                                           : AsWide(info.last_update.c_str()));
}

void PaintContents(HWND view, HDC dc) {
  const UpdateLayout& l = Layout();
  DrawViewText(view, dc, CommString(IDS_UPDATE_TITLE), l.title, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  const UINT labels[] = {IDS_LABEL_DEFINITIONS, IDS_LABEL_PROGRAM, IDS_LABEL_LAST_UPDATE};
  const wchar_t* values[] = {g_comm.definitionVersion, g_comm.moduleVersion, g_comm.lastUpdate};
  // The labels come out bold because PaintView selects the bold font first; the plain one is
  // selected only in the scope that draws a value.
  Font plain(CreateViewFont(false));
  for (int i = 0; i < 3; ++i) {
    // In portrait a row is two lines high: row 1 starts at 0.12 + 0.13 = 0.25, its value at 0.315,
    // and row 2 follows at 0.38 without a gap. In landscape row 1 starts at 0.26 and ends at 0.36,
    // just before row 2 at 0.37.
    const double top = l.rowTop + i * l.rowStep;
    const UINT line = DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
    if (l.valueBesideLabel) {
      DrawViewText(view, dc, CommString(labels[i]), {0.05, top, 0.55, top + l.lineHeight}, DT_LEFT | line);
      Selected value_font(dc, plain.get());
      // The label and value areas overlap between 0.45 and 0.55; one is aligned left and the other
      // right, so either may use the middle when its text is long.
      DrawViewText(view, dc, values[i], {0.45, top, 0.95, top + l.lineHeight}, DT_RIGHT | line);
    } else {
      DrawViewText(view, dc, CommString(labels[i]), {0.06, top, 0.94, top + l.lineHeight}, DT_LEFT | line);
      Selected value_font(dc, plain.get());
      DrawViewText(view, dc, values[i], {0.12, top + l.lineHeight, 0.94, top + 2 * l.lineHeight}, DT_LEFT | line);
    }
  }
  Selected status_font(dc, plain.get());
  DrawViewText(view, dc, g_comm.status, l.status, DT_CENTER | DT_WORDBREAK);
  DrawViewText(view, dc, g_comm.percent, l.percent, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

BOOL OnInit(HWND view) {
  g_comm.view = view;
  // Without a soft-key bar the dialog ends with -1. g_comm.view is cleared before that, so
  // commands no longer find an open view.
  if (!CreateViewMenuBar(view, IDM_UPDATE_MENU_BAR)) {
    g_comm.view = nullptr;
    EndDialog(view, -1);
    return FALSE;
  }
  LoadViewArt({IDB_START, IDB_UPDATE_BACK, 0}, {IDB_START_BUSY, 0, 0});
  ReadInstalledVersions();
  g_comm.percent[0] = 0;
  g_comm.status[0] = 0;
  g_comm.definitionsDownloaded = false;
  g_comm.toolsDownloaded = false;
  HWND bar = GetDlgItem(view, IDC_PROGRESS);
  // The range starts at 1, so the position 0 set next is held at 1 by the control. The bar stays
  // hidden until the first byte count arrives.
  SendMessageW(bar, PBM_SETRANGE, 0, MAKELPARAM(1, 100));
  SendMessageW(bar, PBM_SETPOS, 0, 0);
  ShowWindow(bar, SW_HIDE);
  // The view must have its full size before LayOut, which turns fractions of the client area into
  // pixels.
  FillScreenWithView(view);
  LayOut(view);
  FocusFirstChild(view);
  // FALSE tells the dialog manager that the focus has already been set here.
  return FALSE;
}

void ShowProgress(HWND view, uint32_t bytes) {
  HWND bar = GetDlgItem(view, IDC_PROGRESS);
  ShowWindow(bar, SW_SHOW);
  // The bar is shown in any case, but its position and the text change only while a transaction
  // runs, its object exists and PercentText accepts the value; otherwise the previous figures
  // stay.
  if (g_comm.running && g_comm.object) {
    const uint32_t percent = g_comm.object->GetProgress(bytes);
    std::u16string text;
    if (comm::PercentText(percent, &text)) {
      SendMessageW(bar, PBM_SETPOS, percent, 0);
      CopyField(g_comm.percent, kPercentUnits, AsWide(text.c_str()));
    }
  }
  RepaintView(view);
}

// Hides the progress after either kind of download and remembers which one finished; Finished
// reports these flags with the result. A later download shows the bar again through ShowProgress.
void DownloadsDone(HWND view, bool tools) {
  ShowWindow(GetDlgItem(view, IDC_PROGRESS), SW_HIDE);
  g_comm.percent[0] = 0;
  RepaintView(view);
  if (tools)
    g_comm.toolsDownloaded = true;
  else
    g_comm.definitionsDownloaded = true;
}

void Import(const wirelet::ImportRequest* request) {
  if (!request) return;
  wchar_t path[wirelet::kPathUnits];
  // The path is taken into a local buffer of fixed size, and both the check and the import use
  // that same copy.
  CopyField(path, wirelet::kPathUnits, AsWide(request->path));
  if (comm::IsDefinitionScript(AsU16(path))) AppendDefinitions(path);
}

// Releases the start button and reports the outcome. A null result counts as code 0 and so as a
// failure. A failure still carries the download flags, because definitions or tools may have
// arrived before it; a cancellation sends zeros.
void Finished(HWND view, const wirelet::TransactionResult* result) {
  SetBusy(view, IDC_START, false);
  const WPARAM definitions = g_comm.definitionsDownloaded ? 1 : 0;
  const LPARAM tools = g_comm.toolsDownloaded ? 1 : 0;
  const int32_t code = result ? result->result : 0;
  if (code == kResultDone)
    SendResult(WM_UPDATE_SUCCEEDED, definitions, tools);
  else if (code == kResultCancelled)
    SendResult(WM_UPDATE_CANCELLED, 0, 0);
  else
    SendResult(WM_UPDATE_FAILED, definitions, tools);
}

}  // namespace

void StartUpdate(HWND view) {
  // Both flags are needed. After a result busy is already false, but running holds until the
  // thread ends; after a leave running is already false, but busy holds until the result.
  if (g_comm.busy || g_comm.running) return;
  SetBusy(view, IDC_START, true);
  StartTransaction(view, kVersionCheckCommand, FeedbackTexts());
}

void LeaveUpdate(HWND view) {
  LeaveView(view, IDS_LEAVE_UPDATE, IDS_UPDATE_TITLE, IDC_START);
}

// What lparam holds depends on the code: a text, a byte count or a pointer to a record. The text
// pointer made here may therefore be used only in the cases whose code carries a text.
LRESULT OnUpdateNotify(HWND view, WPARAM code, LPARAM lparam) {
  const wchar_t* text = reinterpret_cast<const wchar_t*>(lparam);
  switch (code) {
    case wirelet::kNotifyStatus:
      ShowStatus(view, text);
      break;
    case wirelet::kNotifyDefinitionVersion:
      CopyField(g_comm.definitionVersion, kVersionUnits, text);
      RepaintView(view);
      break;
    case wirelet::kNotifyModuleVersion:
      CopyField(g_comm.moduleVersion, kVersionUnits,
                text ? AsWide(halvex::DottedVersion(AsU16(text)).c_str()) : L"");
      RepaintView(view);
      break;
    case wirelet::kNotifyUpdateTime:
      CopyField(g_comm.lastUpdate, kLastUpdateUnits, text);
      RepaintView(view);
      break;
    case wirelet::kNotifyDownloadBytes:
      ShowProgress(view, static_cast<uint32_t>(lparam));
      break;
    case wirelet::kNotifyMessageBox:
      ShowServiceMessage(text, IDS_UPDATE_TITLE);
      break;
    case wirelet::kNotifyQuestion:
      AnswerServiceQuestion(lparam, IDS_UPDATE_TITLE);
      break;
    case wirelet::kNotifyToolsDone:
    case wirelet::kNotifyDefinitionsDone:
      DownloadsDone(view, code == wirelet::kNotifyToolsDone);
      break;
    case wirelet::kNotifyToolNames:
      // Blocks the view's thread until the last tool has ended, so the view handles no later
      // notification before then.
      RunDownloadedTools(text);
      break;
    case wirelet::kNotifyImport:
      Import(reinterpret_cast<const wirelet::ImportRequest*>(lparam));
      break;
    case wirelet::kNotifyResult:
      Finished(view, reinterpret_cast<const wirelet::TransactionResult*>(lparam));
      break;
    // The result has only been reported and the button released; the transaction and the job are
    // closed here. A leave during a running transaction relies on this step to end the job.
    case wirelet::kNotifyThreadEnded:
      EndTransaction();
      FinishJob();
      g_comm.running = false;
      break;
    default:
      break;
  }
  return 0;
}

namespace {

void DrawButton(const DRAWITEMSTRUCT* item) {
  // Only the start button passes the busy state, as the back button has no busy picture.
  if (item->CtlID == IDC_START) DrawPictureButton(item, kStartSlot, g_comm.busy);
  if (item->CtlID == IDC_UPDATE_BACK) DrawPictureButton(item, kBackSlot, false);
}

const ViewKind kUpdateView = {OnInit, OnUpdateNotify, PaintContents, DrawButton, LayOut, L"#Update"};

}  // namespace

INT_PTR CALLBACK UpdateViewProc(HWND view, UINT message, WPARAM wparam, LPARAM lparam) {
  return RunViewMessage(kUpdateView, view, message, wparam, lparam);
}
