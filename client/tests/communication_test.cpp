// Communication's views driven in-process: the program's own code runs on
// the test's main thread (as in the program, with the view as a modal
// dialog); a driver thread works the view with messages as a user and the
// service library would, answers its message boxes, and a stand-in
// HalvexPPC main window on a thread of its own records the result messages.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/comm_state.h"
#include "client/communication_main.h"
#include "client/resources/viraderuvov_ids.h"
#include "platform/programs/launch_record.h"
#include "shared/program_folder/program_folder.h"
#include "shared/service_settings/portable_file.h"
#include "shared/service_settings/service_settings.h"
#include "shared/text/utf.h"
#include "shared/virusdb/definition_import.h"
#include "shared/virusdb/definition_script.h"
#include "testsupport/screen_capture.h"

namespace {

// The expected captions, written out so that the tests do not depend on the resource library for
// them. WaitForView also finds the main window by these titles.
constexpr wchar_t kUpdateTitle[] = L"Halvex Update";
constexpr wchar_t kFeedbackTitle[] = L"Halvex Feedback";

// The path of name in the program's folder. The name is appended directly, so the folder has to
// end in a separator; a name may lead into a subfolder.
std::wstring ProgramFile(const wchar_t* name) {
  wchar_t folder[kProgramPathMax] = {};
  GetProgramFolder(folder);
  return std::wstring(folder) + name;
}

// ---- a stand-in for HalvexPPC's main window ----------------------------------

struct Result {
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
};

// Receives the program's result messages. SendResult uses SendMessageW, which waits until the
// receiving thread has handled the message, so this window has a thread and a loop of its own. The
// constructor returns only when the window is ready, so an object made before RunProgram can be
// found from the program's start. lock_ guards results_, which the window's thread writes while
// the driver or the test reads it.
class FakeHalvex {
 public:
  FakeHalvex() : thread_([this] { Run(); }) {
    while (!ready_) Sleep(5);
  }
  ~FakeHalvex() {
    // Posted so that the window is destroyed on the thread that made it, as DestroyWindow
    // requires. The quit message that follows ends Run, and the join returns.
    PostMessageW(window_, WM_CLOSE, 0, 0);
    thread_.join();
  }
  // Gives back a copy, so the caller can go through it while further messages are recorded.
  std::vector<Result> results() {
    std::lock_guard<std::mutex> hold(lock_);
    return results_;
  }

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Null for the messages that come during CreateWindowW, before Run has stored the pointer.
    auto* self = reinterpret_cast<FakeHalvex*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Takes in WM_UPDATE_CANCELLED (WM_USER + 4) up to WM_FEEDBACK_FAILED (WM_USER + 8).
    if (self && message >= WM_USER + 4 && message <= WM_USER + 8) {
      std::lock_guard<std::mutex> hold(self->lock_);
      self->results_.push_back({message, wparam, lparam});
      return 0;
    }
    if (message == WM_CLOSE) {
      DestroyWindow(window);
      PostQuitMessage(0);
      return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
  }
  void Run() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"HalvexPPC";
    // The class outlives the window, so registering it again in a later test fails; that is
    // ignored, as the first registration still serves.
    RegisterClassW(&wc);
    // Class and title have to be the ones FindHalvexWindow looks for. Without WS_VISIBLE the
    // window stays hidden until ShowHalvex shows it.
    window_ = CreateWindowW(L"HalvexPPC", L"Halvex Anti-Virus", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                            wc.hInstance, nullptr);
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // Set last, because the constructor waits for it: from here on window_ and the user data are
    // in place.
    ready_ = true;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  }
  std::mutex lock_;
  std::vector<Result> results_;
  HWND window_ = nullptr;
  std::atomic<bool> ready_{false};
  // Declared last: members are built in the order of their declaration, and Run uses the others as
  // soon as the thread starts.
  std::thread thread_;
};

// ---- a stand-in for the service library's object --------------------------------

class FakeTransaction : public wirelet::CWIRELET {
 public:
  // Starts no worker; the driver sends the notifications itself. 2000 is the value
  // StartTransaction takes for a successful start.
  int Start() override { return 2000; }
  void SetParams(wirelet::TransactionParams) override {}
  uint32_t GetProgress(uint32_t bytes) override { return bytes; }  // the bytes are the percentage
  void Cancel() override { cancelled = true; }
  // Atomic because Cancel runs on the program's thread and the driver reads the flag from another.
  std::atomic<bool> cancelled{false};
};

// ---- the driver's tools ------------------------------------------------------------

HWND WaitForView(const wchar_t* title, int control) {
  // Tries for about five seconds, 500 times 10 ms. Message boxes share the dialog class #32770, so
  // the view is known by its owner, the main window with this title, and by a control that belongs
  // to it.
  for (int i = 0; i < 500; ++i) {
    HWND found = nullptr;
    HWND main = FindWindowW(kMainClass, title);
    for (HWND w = FindWindowExW(nullptr, nullptr, L"#32770", nullptr); main && w;
         w = FindWindowExW(nullptr, w, L"#32770", nullptr))
      if (GetWindow(w, GW_OWNER) == main && GetDlgItem(w, control)) found = w;
    // A view that is found but not yet visible may still be in its setup, so the search goes on.
    if (found && IsWindowVisible(found)) return found;
    Sleep(10);
  }
  return nullptr;
}

struct Box {
  std::wstring caption, text;
};

// Presses button in the next message box of this process; an empty caption
// when none showed within five seconds.
Box AnswerBox(int button) {
  for (int i = 0; i < 500; ++i) {
    HWND found = nullptr;
    for (HWND w = FindWindowExW(nullptr, nullptr, L"#32770", nullptr); w && !found;
         w = FindWindowExW(nullptr, w, L"#32770", nullptr)) {
      DWORD process = 0;
      GetWindowThreadProcessId(w, &process);
      // Control 0xFFFF is the text of a system message box; the views are passed over because they
      // lack it, and the process check leaves out other programs' boxes.
      if (process == GetCurrentProcessId() && IsWindowVisible(w) && GetDlgItem(w, 0xFFFF)) found = w;
    }
    if (found) {
      Box box;
      wchar_t text[1024] = L"";
      GetWindowTextW(found, text, 1024);
      box.caption = text;
      GetDlgItemTextW(found, 0xFFFF, text, 1024);
      box.text = text;
      // Posted, so the box's own loop handles the press while this thread goes on to watch it
      // close.
      PostMessageW(found, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(found, button)));
      // Waits up to two seconds for the box to go; otherwise the next AnswerBox could find the
      // same box again.
      for (int j = 0; j < 200 && IsWindow(found); ++j) Sleep(10);
      return box;
    }
    Sleep(10);
  }
  return Box();
}

// Reads an expected text with its own handle to the library, because the program frees
// g_comm.resources when it ends.
std::wstring Resource(UINT id) {
  HMODULE library = LoadLibraryW(kResourceLibrary);
  const wchar_t* text = nullptr;
  // With a size of 0 LoadStringW stores a pointer to the resource itself and returns the length.
  // That text need not be terminated, so the length must be used.
  const int units = library ? LoadStringW(library, id, reinterpret_cast<wchar_t*>(&text), 0) : 0;
  // Has to be copied before FreeLibrary, after which text may point at nothing. Zero units stored
  // at the end are then dropped, so that comparisons with ordinary strings work.
  std::wstring copy = units > 0 && text ? std::wstring(text, units) : std::wstring();
  while (!copy.empty() && copy.back() == 0) copy.pop_back();
  if (library) FreeLibrary(library);
  return copy;
}

// SendMessageW returns only when the view has handled the notification, so data may be a local of
// the driver, and g_comm can be read right afterwards.
void Notify(HWND view, WPARAM code, const void* data) {
  SendMessageW(view, wirelet::kServiceNotifyMessage, code, reinterpret_cast<LPARAM>(data));
}

// Runs Communication with command_line on this thread while driver works it
// from another; true when the program ended by itself within 60 seconds
// (otherwise it is stopped and false).
bool RunProgram(const wchar_t* command_line, const std::function<void(HWND view)>& driver, const wchar_t* title,
                int control) {
  // Taken on the calling thread, which runs the program, so that the driver thread can post
  // WM_QUIT to it.
  const DWORD main_thread = GetCurrentThreadId();
  std::atomic<bool> ended{false};
  std::atomic<bool> stopped{false};
  std::thread work([&] {
    HWND view = WaitForView(title, control);
    // EXPECT rather than ASSERT: without a view this thread must still go on to the wait and the
    // stop below, or the program would never be ended.
    EXPECT_TRUE(view) << "the view did not show";
    if (view) driver(view);
    // The driver has returned; the program now has 6000 times 10 ms, 60 seconds, to end by itself.
    for (int i = 0; i < 6000 && !ended; ++i) Sleep(10);
    if (!ended) {
      // The forced stop. It aims at the message loop, an open box and the view, since the program
      // may be waiting in any of them, and makes RunProgram return false so that the test fails.
      stopped = true;
      PostThreadMessageW(main_thread, WM_QUIT, 0, 0);
      if (HWND box = FindWindowExW(nullptr, nullptr, L"#32770", nullptr)) EndDialog(box, 0);
      if (g_comm.view) EndDialog(g_comm.view, 0);
    }
  });
  CommunicationMain(GetModuleHandleW(nullptr), command_line);
  // Set only after CommunicationMain has returned. The join must follow before this function ends,
  // because the driver thread uses the locals here by reference.
  ended = true;
  work.join();
  return !stopped;
}

// ---- the update view ---------------------------------------------------------------

TEST(UpdateViewTest, LeavingWithoutATransactionAsksThenTellsHalvexAndEnds) {
  FakeHalvex halvex;
  Box declined, accepted;
  const bool ended = RunProgram(L"DBUpdate", [&](HWND view) {
    // Posted, because leaving opens a message box: SendMessageW would not return until the box was
    // answered, and answering it is this thread's next step.
    PostMessageW(view, WM_COMMAND, IDC_UPDATE_BACK, 0);
    declined = AnswerBox(IDNO);
    // Gives a wrong close or a wrong result time to happen, so that the two checks below would see
    // it.
    Sleep(200);
    EXPECT_TRUE(IsWindow(view)) << "No keeps the view";
    EXPECT_TRUE(halvex.results().empty());
    PostMessageW(view, WM_COMMAND, IDCANCEL, 0);  // the cancel command leaves as well
    accepted = AnswerBox(IDYES);
  }, kUpdateTitle, IDC_START);
  EXPECT_TRUE(ended);
  EXPECT_EQ(declined.caption, kUpdateTitle);
  EXPECT_EQ(declined.text, Resource(IDS_LEAVE_UPDATE));
  EXPECT_EQ(accepted.text, Resource(IDS_LEAVE_UPDATE));
  const std::vector<Result> results = halvex.results();
  // Exactly one: the declined try must send nothing, and the accepted one sends
  // WM_UPDATE_CANCELLED with both parameters 0.
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].message, static_cast<UINT>(WM_USER + 4));
  EXPECT_EQ(results[0].wparam, 0u);
  EXPECT_EQ(results[0].lparam, 0);
}

TEST(UpdateViewTest, ShowsWhatTheLibraryReportsAndIgnoresPercentagesAbove150) {
  FakeHalvex halvex;
  FakeTransaction transaction;
  std::wstring status, version, module, last, percent_after_42, percent_after_200;
  int position_after_42 = -1, position_after_200 = -1;
  bool bar_shown = false, bar_hidden_after_18 = false;
  const bool ended = RunProgram(L"DBUpdate", [&](HWND view) {
    g_comm.object = &transaction;  // as if the library had been started
    g_comm.running = true;
    Notify(view, wirelet::kNotifyStatus, L"Connecting to the server...");
    // Copied inside the driver while the program runs; the comparisons follow after its end.
    status = g_comm.status;
    Notify(view, wirelet::kNotifyDefinitionVersion, L"2008013101");
    Notify(view, wirelet::kNotifyModuleVersion, L"2500300000");
    Notify(view, wirelet::kNotifyUpdateTime, L"2008-01-31 10:20:30");
    version = g_comm.definitionVersion;
    module = g_comm.moduleVersion;
    last = g_comm.lastUpdate;
    HWND bar = GetDlgItem(view, IDC_PROGRESS);
    SendMessageW(view, wirelet::kServiceNotifyMessage, wirelet::kNotifyDownloadBytes, 42);
    bar_shown = IsWindowVisible(bar);
    position_after_42 = static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0));
    percent_after_42 = g_comm.percent;
    SendMessageW(view, wirelet::kServiceNotifyMessage, wirelet::kNotifyDownloadBytes, 200);
    position_after_200 = static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0));
    percent_after_200 = g_comm.percent;
    // The end of the definitions download must hide the bar and empty the percentage text; both
    // are checked on the next line.
    Notify(view, wirelet::kNotifyDefinitionsDone, nullptr);
    bar_hidden_after_18 = !IsWindowVisible(bar) && g_comm.percent[0] == 0;
    Notify(view, wirelet::kNotifyToolsDone, nullptr);
    // Comes after both done notifications, because the flags they set travel with this result:
    // definitions in wparam, tools in lparam.
    const wirelet::TransactionResult done = {2000, 11};
    Notify(view, wirelet::kNotifyResult, &done);
    // Posted as the driver's last step, since it closes the view; RunProgram then waits for the
    // program's end.
    PostMessageW(view, wirelet::kServiceNotifyMessage, wirelet::kNotifyThreadEnded, 0);
  }, kUpdateTitle, IDC_START);
  EXPECT_TRUE(ended);
  EXPECT_EQ(status, L"Connecting to the server...");
  EXPECT_EQ(version, L"2008013101");
  // From the reported 2500300000 the view shows 2, 5, 00 and 30 with dots between them and leaves
  // out the last four digits.
  EXPECT_EQ(module, L"2.5.00.30");
  EXPECT_EQ(last, L"2008-01-31 10:20:30");
  EXPECT_TRUE(bar_shown);
  EXPECT_EQ(position_after_42, 42);
  EXPECT_EQ(percent_after_42, L"42%");
  EXPECT_EQ(position_after_200, 42) << "a value above 150 leaves the bar";
  EXPECT_EQ(percent_after_200, L"42%");
  EXPECT_TRUE(bar_hidden_after_18);
  const std::vector<Result> results = halvex.results();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].message, static_cast<UINT>(WM_USER + 5));
  EXPECT_EQ(results[0].wparam, 1u) << "definitions downloaded";
  EXPECT_EQ(results[0].lparam, 1) << "tools downloaded";
}

TEST(UpdateViewTest, EachResultGoesToHalvexAsItsMessage) {
  struct Case {
    // result and definitions are what the driver plays; message and wparam are what HalvexPPC must
    // receive. The tools flag is expected as 0 throughout, as no case sends kNotifyToolsDone.
    int32_t result;
    bool definitions;
    UINT message;
    WPARAM wparam;
  } cases[] = {
      {2000, false, WM_USER + 5, 0},  // nothing new: success without definitions
      {2002, true, WM_USER + 4, 0},   // cancelled: no flags
      {2001, true, WM_USER + 6, 1},   // failed, with what had come
      {2099, false, WM_USER + 6, 0},
  };
  for (const Case& c : cases) {
    FakeHalvex halvex;
    FakeTransaction transaction;
    const bool ended = RunProgram(L"DBUpdate", [&](HWND view) {
      g_comm.object = &transaction;
      g_comm.running = true;
      if (c.definitions) Notify(view, wirelet::kNotifyDefinitionsDone, nullptr);
      const wirelet::TransactionResult result = {c.result, 11};
      Notify(view, wirelet::kNotifyResult, &result);
      PostMessageW(view, wirelet::kServiceNotifyMessage, wirelet::kNotifyThreadEnded, 0);
    }, kUpdateTitle, IDC_START);
    EXPECT_TRUE(ended) << c.result;
    const std::vector<Result> results = halvex.results();
    ASSERT_EQ(results.size(), 1u) << c.result;
    EXPECT_EQ(results[0].message, c.message) << c.result;
    EXPECT_EQ(results[0].wparam, c.wparam) << c.result;
    EXPECT_EQ(results[0].lparam, 0) << c.result;
  }
}

TEST(UpdateViewTest, QuestionsAreAskedOnlyWhileRunningAndLeavingCancelsARunningTransaction) {
  FakeHalvex halvex;
  FakeTransaction transaction;
  wirelet::QuestionRecord idle = {}, asked = {};
  Box question, leave;
  bool cancelled = false;
  const bool ended = RunProgram(L"DBUpdate", [&](HWND view) {
    lstrcpyW(reinterpret_cast<wchar_t*>(idle.text), L"Download the tools?");
    // Can be sent from this thread: with no transaction running the view answers without a box, so
    // the call returns at once.
    Notify(view, wirelet::kNotifyQuestion, &idle);  // not running: no box, no
    g_comm.object = &transaction;
    g_comm.running = true;
    lstrcpyW(reinterpret_cast<wchar_t*>(asked.text), L"Download the tools?");
    // SendMessageW holds its caller until the question is answered. A third thread therefore sends
    // it, which leaves the driver free to press Yes.
    std::thread ask([&] { Notify(view, wirelet::kNotifyQuestion, &asked); });
    question = AnswerBox(IDYES);
    // After the join the view has handled the question, so asked.answer is final and the record is
    // no longer in use.
    ask.join();
    PostMessageW(view, WM_COMMAND, IDM_UPDATE_BACK, 0);
    leave = AnswerBox(IDYES);
    Sleep(100);
    cancelled = transaction.cancelled;
    EXPECT_TRUE(IsWindow(view)) << "the view waits for the transaction's end";
    const wirelet::TransactionResult result = {2002, 11};
    Notify(view, wirelet::kNotifyResult, &result);
    PostMessageW(view, wirelet::kServiceNotifyMessage, wirelet::kNotifyThreadEnded, 0);
  }, kUpdateTitle, IDC_START);
  EXPECT_TRUE(ended);
  EXPECT_EQ(idle.answer, wirelet::kAnswerNo);
  EXPECT_EQ(asked.answer, wirelet::kAnswerYes);
  EXPECT_EQ(question.caption, kUpdateTitle);
  EXPECT_EQ(question.text, L"Download the tools?");
  EXPECT_EQ(leave.text, Resource(IDS_LEAVE_UPDATE));
  EXPECT_TRUE(cancelled);
  const std::vector<Result> results = halvex.results();
  // One message only: it belongs to the cancelled result, so leaving during a transaction must not
  // send another of its own.
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].message, static_cast<UINT>(WM_USER + 4));
}

// Minimised, the program cancels what runs, tells HalvexPPC and ends.
TEST(UpdateViewTest, MinimisingCancelsTheTransactionAndEnds) {
  FakeHalvex halvex;
  FakeTransaction transaction;
  const bool ended = RunProgram(L"DBUpdate", [&](HWND) {
    g_comm.object = &transaction;
    g_comm.running = true;
    HWND main = g_comm.mainWindow;
    // Sent, so by the time it returns OnSize has cancelled the transaction, sent the result and
    // run FinishJob. No thread-ended notification follows here, which is why the object pointer is
    // cleared by hand.
    SendMessageW(main, WM_SIZE, SIZE_MINIMIZED, 0);
    g_comm.object = nullptr;  // the stand-in is not the library's to delete
  }, kUpdateTitle, IDC_START);
  EXPECT_TRUE(ended);
  EXPECT_TRUE(transaction.cancelled);
  const std::vector<Result> results = halvex.results();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].message, static_cast<UINT>(WM_USER + 4));
}

TEST(UpdateViewTest, OnlyDownloadsEndingInScrtAreAppendedToTheStore) {
  // Without a store there is nothing to append to, and the checks below would say nothing about
  // the import.
  ASSERT_NE(BuildDefinitionStore(), kStoreNotBuilt);
  // The same mask scrambles the script here and is passed to AppendDefinitionsAt at the end, so
  // both work on the same text.
  const uint8_t mask = halvex::ReadProgramServiceSettings().scramble_key;
  const std::string script =
      virusdb::ScrambleScript(u"<Count>1</Count><F>1234ABCD</F><S>BEEF</S><D>Test.Import</D>", mask);
  CreateDirectoryW(ProgramFile(L"HalvexVirusDb").c_str(), nullptr);
  // The ending is in capitals on purpose: IsDefinitionScript lowers it before comparing. The
  // second file has the same contents and differs in its ending only, so nothing but the name can
  // decide.
  const std::wstring imported = ProgramFile(L"HalvexVirusDb\\update.SCRT");
  const std::wstring other = ProgramFile(L"HalvexVirusDb\\update.txt");
  for (const std::wstring& path : {imported, other})
    ASSERT_TRUE(halvex::WriteWholeFile(AsU16(path.c_str()), script));
  FakeHalvex halvex;
  FakeTransaction transaction;
  const bool ended = RunProgram(L"DBUpdate", [&](HWND view) {
    g_comm.object = &transaction;
    g_comm.running = true;
    for (const std::wstring& path : {imported, other}) {
      // A zeroed record for each path. It may be local to the loop, since Notify returns only when
      // the view is done with it.
      wirelet::ImportRequest request = {};
      lstrcpyW(reinterpret_cast<wchar_t*>(request.path), path.c_str());
      Notify(view, wirelet::kNotifyImport, &request);
    }
    const wirelet::TransactionResult result = {2000, 11};
    Notify(view, wirelet::kNotifyResult, &result);
    PostMessageW(view, wirelet::kServiceNotifyMessage, wirelet::kNotifyThreadEnded, 0);
  }, kUpdateTitle, IDC_START);
  EXPECT_TRUE(ended);
  EXPECT_EQ(GetFileAttributesW(imported.c_str()), INVALID_FILE_ATTRIBUTES) << "an imported script is deleted";
  EXPECT_NE(GetFileAttributesW(other.c_str()), INVALID_FILE_ATTRIBUTES) << "another file is left alone";
  // The record is in the store now: appending the same script again adds nothing.
  ASSERT_TRUE(halvex::WriteWholeFile(AsU16(imported.c_str()), script));
  // A second append of the same record adds 0, which shows that the first one, made during the
  // run, reached the store.
  EXPECT_EQ(virusdb::AppendDefinitionsAt(AsU16(ProgramFile(L"HalvexDB.cdb").c_str()), AsU16(imported.c_str()), mask),
            0);
  DeleteFileW(other.c_str());
}

// Without a SigningKey that checks it, a downloaded tool is deleted with its
// signature and never opened; names that leave the tool folder are not
// looked at.
TEST(UpdateViewTest, ToolsThatDoNotVerifyAreDeletedUnopened) {
  const std::wstring folder = ProgramFile(L"SpecialKillerDir");
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring tool = folder + L"\\Forged.exe";
  const std::wstring signature = tool + L".sig";
  const std::wstring outside = ProgramFile(L"Outside.exe");
  ASSERT_TRUE(halvex::WriteWholeFile(AsU16(tool.c_str()), std::string("MZ not a tool")));
  // 256 bytes of filler in place of a signature made for this file, so that checking it has to
  // fail.
  ASSERT_TRUE(halvex::WriteWholeFile(AsU16(signature.c_str()), std::string(256, '\x5a')));
  // This file really exists where the second name leads, so its survival shows that the name was
  // passed over and not merely not found.
  ASSERT_TRUE(halvex::WriteWholeFile(AsU16(outside.c_str()), std::string("MZ outside")));
  FakeHalvex halvex;
  FakeTransaction transaction;
  const bool ended = RunProgram(L"DBUpdate", [&](HWND view) {
    g_comm.object = &transaction;
    g_comm.running = true;
    // ToolNames makes two names of this, dropping the empty pieces at both ends. IsPlainFileName
    // accepts Forged.exe and refuses the other for its backslash.
    Notify(view, wirelet::kNotifyToolNames, L"#Forged.exe#..\\Outside.exe#");
    const wirelet::TransactionResult result = {2000, 11};
    Notify(view, wirelet::kNotifyResult, &result);
    PostMessageW(view, wirelet::kServiceNotifyMessage, wirelet::kNotifyThreadEnded, 0);
  }, kUpdateTitle, IDC_START);
  EXPECT_TRUE(ended);
  EXPECT_EQ(GetFileAttributesW(tool.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesW(signature.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesW(outside.c_str()), INVALID_FILE_ATTRIBUTES) << "a name with a path is skipped";
  DeleteFileW(outside.c_str());
}

// ---- the feedback view ---------------------------------------------------------------

void Fill(HWND view, const wchar_t* name, const wchar_t* telephone, const wchar_t* mail, const wchar_t* message) {
  // Setting text this way is not bound by EM_LIMITTEXT, which holds back only what a user types;
  // texts given here should keep to the limits of kFields themselves.
  SetDlgItemTextW(view, IDC_NAME, name);
  SetDlgItemTextW(view, IDC_TELEPHONE, telephone);
  SetDlgItemTextW(view, IDC_MAIL, mail);
  SetDlgItemTextW(view, IDC_MESSAGE, message);
}

std::wstring Text(HWND view, int control) {
  // 1100 units is more than the form's largest limit, 1024, so a field filled within its limit is
  // read whole.
  wchar_t text[1100] = L"";
  GetDlgItemTextW(view, control, text, 1100);
  return text;
}

TEST(FeedbackViewTest, RefusedFormsNameTheirProblemAndFocusTheField) {
  struct Case {
    // Each case keeps the rules that CheckFeedback tests earlier and breaks the next one: no
    // message, then no contact, then two at signs. mail_after is the mail field after the refusal;
    // only an invalid address is emptied.
    const wchar_t* telephone;
    const wchar_t* mail;
    const wchar_t* message;
    UINT text;
    int focus;
    const wchar_t* mail_after;
  } cases[] = {
      {L"5551234", L"ann@example.org", L"", IDS_MESSAGE_EMPTY, IDC_MESSAGE, L"ann@example.org"},
      {L"", L"", L"Works well", IDS_NO_CONTACT, IDC_TELEPHONE, L""},
      {L"", L"ann@@example.org", L"Works well", IDS_MAIL_INVALID, IDC_MAIL, L""},  // emptied
  };
  FakeHalvex halvex;
  std::vector<Box> boxes;
  std::vector<int> focus;
  std::vector<std::wstring> mails;
  const bool ended = RunProgram(L"FeedBack", [&](HWND view) {
    for (const Case& c : cases) {
      Fill(view, L"Ann", c.telephone, c.mail, c.message);
      // Posted, as the refusal opens a box that this thread has to answer.
      PostMessageW(view, WM_COMMAND, IDC_SEND, 0);
      boxes.push_back(AnswerBox(IDOK));
      // Refuse sets the focus only after its box has closed, so the change needs a moment before
      // it can be read.
      Sleep(100);
      GUITHREADINFO gui = {sizeof gui};
      // GetFocus would tell only about the calling thread; this asks the thread that owns the
      // view.
      GetGUIThreadInfo(GetWindowThreadProcessId(view, nullptr), &gui);
      focus.push_back(gui.hwndFocus ? GetDlgCtrlID(gui.hwndFocus) : 0);
      mails.push_back(Text(view, IDC_MAIL));
    }
    PostMessageW(view, WM_COMMAND, IDC_CLEAR, 0);
    Sleep(100);
    EXPECT_EQ(Text(view, IDC_MESSAGE), L"");
    EXPECT_FALSE(g_comm.busy) << "a refused form starts nothing";
    PostMessageW(view, WM_COMMAND, IDC_FEEDBACK_BACK, 0);
    EXPECT_EQ(AnswerBox(IDYES).text, Resource(IDS_LEAVE_FEEDBACK));
  }, kFeedbackTitle, IDC_MESSAGE);
  EXPECT_TRUE(ended);
  ASSERT_EQ(boxes.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(boxes[i].caption, kFeedbackTitle) << i;
    EXPECT_EQ(boxes[i].text, Resource(cases[i].text)) << i;
    EXPECT_EQ(focus[i], cases[i].focus) << i;
    EXPECT_EQ(mails[i], cases[i].mail_after) << i;
  }
  const std::vector<Result> results = halvex.results();
  // The three refusals send nothing to HalvexPPC; the one result comes from leaving the view at
  // the end.
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].message, static_cast<UINT>(WM_USER + 4));
}

// A form with a mail address and a message only is sent; without the
// service library nothing starts and no message shows, the view stays busy
// until the user leaves it.
TEST(FeedbackViewTest, AnAcceptedFormWithoutTheServiceLibraryStaysBusyUntilLeft) {
  const std::wstring library = ProgramFile(kServiceLibrary);
  const std::wstring aside = ProgramFile(L"WIRELET.dll.aside");
  // StartTransaction loads the library by its full path, so with the file renamed the load fails
  // and no transaction begins.
  const bool moved = MoveFileW(library.c_str(), aside.c_str()) != 0;
  FakeHalvex halvex;
  std::wstring status;
  bool busy = false, button_enabled = true, box_shown = false;
  const bool ended = RunProgram(L"FeedBack", [&](HWND view) {
    Fill(view, L"", L"", L"ann@example.org", L"Works well");
    // Can be sent, not posted: an accepted form opens no box, so the call returns when
    // SendFeedback is done and the state can be read at once.
    SendMessageW(view, WM_COMMAND, IDM_SEND, 0);
    status = g_comm.status;
    busy = g_comm.busy;
    button_enabled = IsWindowEnabled(GetDlgItem(view, IDC_SEND)) != 0;
    // Leaves time for a late message box, which the loop below would then find by its text control
    // 0xFFFF.
    Sleep(300);
    for (HWND w = FindWindowExW(nullptr, nullptr, L"#32770", nullptr); w; w = FindWindowExW(nullptr, w, L"#32770", nullptr))
      box_shown = box_shown || (IsWindowVisible(w) && GetDlgItem(w, 0xFFFF));
    PostMessageW(view, WM_COMMAND, IDM_FEEDBACK_BACK, 0);
    AnswerBox(IDYES);
  }, kFeedbackTitle, IDC_MESSAGE);
  // Put back before the first ASSERT, which would leave the test and keep the library renamed for
  // the tests that follow.
  if (moved) MoveFileW(aside.c_str(), library.c_str());
  ASSERT_TRUE(moved);
  EXPECT_TRUE(ended);
  EXPECT_EQ(status, Resource(IDS_SENDING));
  EXPECT_TRUE(busy);
  EXPECT_FALSE(button_enabled);
  EXPECT_FALSE(box_shown);
  const std::vector<Result> results = halvex.results();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].message, static_cast<UINT>(WM_USER + 4));
}

TEST(FeedbackViewTest, AFailedSendingKeepsTheViewForAnotherTry) {
  FakeHalvex halvex;
  FakeTransaction first, second;
  bool open_after_failure = false;
  const bool ended = RunProgram(L"FeedBack", [&](HWND view) {
    g_comm.object = &first;
    g_comm.running = true;
    // 2001 is neither kResultDone nor kResultCancelled, so OnFeedbackNotify reports a failure and
    // leaves finished false.
    const wirelet::TransactionResult failed = {2001, 14};
    Notify(view, wirelet::kNotifyResult, &failed);
    // Sent this time, because the view is expected to stay: when the call returns, EndTransaction
    // has run and running is false again.
    Notify(view, wirelet::kNotifyThreadEnded, nullptr);
    Sleep(100);
    open_after_failure = IsWindow(view) && !g_comm.running && !g_comm.busy;
    // EndTransaction has set g_comm.object to null, so the second try needs an object of its own.
    g_comm.object = &second;
    g_comm.running = true;
    const wirelet::TransactionResult sent = {2000, 14};
    Notify(view, wirelet::kNotifyResult, &sent);
    PostMessageW(view, wirelet::kServiceNotifyMessage, wirelet::kNotifyThreadEnded, 0);
  }, kFeedbackTitle, IDC_MESSAGE);
  EXPECT_TRUE(ended);
  EXPECT_TRUE(open_after_failure);
  const std::vector<Result> results = halvex.results();
  // Both tries report, in this order: WM_FEEDBACK_FAILED (WM_USER + 8), then WM_FEEDBACK_SENT
  // (WM_USER + 7).
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].message, static_cast<UINT>(WM_USER + 8));
  EXPECT_EQ(results[1].message, static_cast<UINT>(WM_USER + 7));
}

// ---- help ------------------------------------------------------------------------------

// The help key opens the help viewer at the view's own anchor.
TEST(ViewHelpTest, TheHelpKeyOpensTheViewsAnchor) {
  struct Case {
    const wchar_t* command_line;
    const wchar_t* title;
    int control;
    const char16_t* argument;
  } cases[] = {
      {L"DBUpdate", kUpdateTitle, IDC_START, u"file:hxwm.htm#Update"},
      {L"FeedBack", kFeedbackTitle, IDC_MESSAGE, u"file:hxwm.htm#FeedBack"},
  };
  const std::u16string record = u"\\Windows\\Launches.db";
  for (const Case& c : cases) {
    std::vector<programs::Launch> before;
    // Counts the launches already recorded. An earlier run may have left the same last entry, so
    // below only a list that has grown is accepted as proof.
    programs::ReadLaunches(record, &before);
    FakeHalvex halvex;
    bool recorded = false;
    const bool ended = RunProgram(c.command_line, [&](HWND view) {
      SendMessageW(view, WM_HELP, 0, 0);
      // Looks up to 100 times with 50 ms between, about five seconds, as the launch may be
      // recorded after WM_HELP has returned.
      for (int i = 0; i < 100 && !recorded; ++i) {
        std::vector<programs::Launch> launches;
        programs::ReadLaunches(record, &launches);
        recorded = launches.size() > before.size() && launches.back().program == u"peghelp.exe" &&
                   launches.back().argument == c.argument;
        if (!recorded) Sleep(50);
      }
      PostMessageW(view, WM_COMMAND, IDCANCEL, 0);
      AnswerBox(IDYES);
    }, c.title, c.control);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(recorded) << halvex::Utf16ToUtf8(c.argument);
  }
}

// ---- what the views show --------------------------------------------------------------

// Every text the view's paint drew shows on the screen: inside its rectangle
// there are pixels of the text's colour, and the picture buttons are drawn.
void ExpectDrawn(HWND view, const std::vector<int>& buttons, const char* what) {
  // Forces a full paint, so that g_comm.drawn describes what is on the screen now; the pause lets
  // the picture arrive before it is captured.
  InvalidateRect(view, nullptr, TRUE);
  UpdateWindow(view);
  Sleep(300);
  const testsupport::ScreenCapture capture = testsupport::CaptureScreen();
  const std::vector<DrawnText> texts = g_comm.drawn.texts();
  // Guards the loop below, which would pass without checking anything if the paint had recorded no
  // texts.
  EXPECT_GE(texts.size(), 4u) << what;
  for (const DrawnText& t : texts) {
    RECT on_screen = t.rect;
    // Converts from the view to the screen, which the null window stands for. A RECT is handled as
    // two points, hence the 2.
    MapWindowPoints(view, nullptr, reinterpret_cast<POINT*>(&on_screen), 2);
    const COLORREF c = t.colour;
    // COLORREF keeps red in its lowest byte, while the captured pixels have it in bits 16 to 23.
    // Pure red is 0x0000FF as a COLORREF and becomes 0xFF0000 here.
    const uint32_t ink = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    const RECT inked = capture.Bounds(on_screen, [ink](uint32_t p) {
      const int dr = static_cast<int>((p >> 16) & 255) - static_cast<int>((ink >> 16) & 255);
      const int dg = static_cast<int>((p >> 8) & 255) - static_cast<int>((ink >> 8) & 255);
      const int db = static_cast<int>(p & 255) - static_cast<int>(ink & 255);
      // Smoothed letter edges mix the text's colour with the background, so near colours count as
      // well. A difference of 30 in each channel gives 2700, below the limit of 3600; 40 in each
      // gives 4800 and is too far.
      return dr * dr + dg * dg + db * db < 60 * 60;
    });
    EXPECT_FALSE(IsRectEmpty(&inked)) << what << ": \"" << halvex::Utf16ToUtf8(AsU16(t.text.c_str()))
                                      << "\" is not on the screen";
    if (t.format & DT_SINGLELINE) {
      // A one-line text fits its rectangle whole (no ellipsis).
      HDC dc = GetDC(nullptr);
      // The font recorded at the paint is made again, so the width is measured with the look that
      // was drawn.
      HFONT font = CreateFontIndirectW(&t.font);
      HGDIOBJ old = SelectObject(dc, font);
      SIZE extent = {};
      GetTextExtentPoint32W(dc, t.text.c_str(), static_cast<int>(t.text.size()), &extent);
      // The old font goes back first, because a font must not be deleted while it is selected.
      SelectObject(dc, old);
      DeleteObject(font);
      ReleaseDC(nullptr, dc);
      EXPECT_LE(extent.cx, t.rect.right - t.rect.left)
          << what << ": \"" << halvex::Utf16ToUtf8(AsU16(t.text.c_str())) << "\" is cut";
    }
    RECT screen = {0, 0, capture.width, capture.height};
    RECT inside;
    // A rectangle lies wholly on the screen when cutting it to the screen changes nothing: on a
    // width of 240, 10 to 250 becomes 10 to 240 and fails.
    EXPECT_TRUE(IntersectRect(&inside, &on_screen, &screen) && EqualRect(&inside, &on_screen))
        << what << ": \"" << halvex::Utf16ToUtf8(AsU16(t.text.c_str())) << "\" runs off the screen";
  }
  for (int id : buttons) {
    RECT r = {};
    HWND button = GetDlgItem(view, id);
    ASSERT_TRUE(button) << id;
    GetWindowRect(button, &r);
    EXPECT_GT(r.right - r.left, 0) << what << " button " << id;
    EXPECT_LE(r.right, capture.width) << what << " button " << id;
    EXPECT_LE(r.bottom, capture.height) << what << " button " << id;
    // Takes the pixel in the middle of the button as a reference. If no other pixel differs from
    // it, the button is one flat colour and its picture is missing.
    const uint32_t corner = capture.At(r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2);
    const RECT differing = capture.Bounds(r, [corner](uint32_t p) { return p != corner; });
    EXPECT_FALSE(IsRectEmpty(&differing)) << what << " button " << id << " shows no picture";
  }
}

// On the device's own screen, then turned while the view is open (the
// end-to-end test runs this test in a VGA device as well).
TEST(ViewScreenTest, BothViewsDrawEveryTextInBothOrientations) {
  // The device's own size, read before any turn, because the driver swaps the two values and has
  // to return to them.
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  struct View {
    const wchar_t* command_line;
    const wchar_t* title;
    const wchar_t* name;
    int control;
    std::vector<int> buttons;
    int back;
  } views[] = {
      {L"DBUpdate", kUpdateTitle, L"update", IDC_START, {IDC_START, IDC_UPDATE_BACK}, IDC_UPDATE_BACK},
      {L"FeedBack", kFeedbackTitle, L"feedback", IDC_MESSAGE, {IDC_SEND, IDC_CLEAR, IDC_FEEDBACK_BACK},
       IDC_FEEDBACK_BACK},
  };
  for (const View& v : views) {
    FakeHalvex halvex;
    RunProgram(v.command_line, [&](HWND view) {
      Notify(view, wirelet::kNotifyStatus, L"Connecting to the server...");
      for (int turn = 0; turn < 2; ++turn) {
        // Turn 0 keeps the size and turn 1 swaps it: 240 by 320 becomes 320 by 240.
        const int sw = turn ? h : w, sh = turn ? w : h;
        if (turn && !testsupport::SetScreenSize(sw, sh)) {
          ADD_FAILURE() << "the screen did not turn to " << sw << "x" << sh;
          // Leaves the loop only: the screen must still be set back and the view closed below, or
          // the program would run into its 60-second limit.
          break;
        }
        Sleep(300);
        const std::wstring name = std::wstring(v.name) + L"-" + std::to_wstring(sw) + L"x" + std::to_wstring(sh);
        RECT placed = {};
        GetWindowRect(view, &placed);
        EXPECT_EQ(placed.right - placed.left, sw) << "the view fills the screen's width";
        ExpectDrawn(view, v.buttons, std::string(name.begin(), name.end()).c_str());
        // Keeps the picture in the program's folder for a look by eye, as update-240x320.bmp for a
        // 240 by 320 screen.
        testsupport::SaveCaptureBmp(testsupport::CaptureScreen(), ProgramFile((name + L".bmp").c_str()).c_str());
      }
      testsupport::SetScreenSize(w, h);
      PostMessageW(view, WM_COMMAND, v.back, 0);
      AnswerBox(IDYES);
    }, v.title, v.control);
  }
  testsupport::SetScreenSize(w, h);
}

}  // namespace
