// The completion step of a scan job that ends while HalvexPPC is behind
// another program: the "scan finished" question is up, the scan thread still
// waits in its completion message, and the program's own windows stay usable.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "testsupport/cab_builder.h"
#include "app/shell/resource_text.h"
#include "app/shell/scan_session.h"
#include "app/shell/shell_state.h"
#include "app/shell/summary_view.h"
#include "app/shell/tests/scan_fixture.h"
#include "resources/halvex_rc_ids.h"
#include "shared/virusdb/shared_store_lock.h"

namespace shelltest {
namespace {

constexpr wchar_t kWindowClass[] = L"HxCompletionTestWindow";

void RegisterTestClass() {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kWindowClass;
  RegisterClassW(&wc);
}

// Another program in front: a window of a thread of its own, so that
// nothing HalvexPPC's UI thread does (SetFocus on a view) brings the main
// window forward again. The question is owned by it.
class OtherProgram {
 public:
  OtherProgram() : thread_([this] { Run(); }) {
    for (int i = 0; i < 500 && !ready_; ++i) Sleep(10);
  }
  // Its window may own a window of the UI thread while it goes: the UI
  // thread keeps answering until the other thread has ended.
  ~OtherProgram() {
    PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
    while (!ended_) PumpMessages(20);
    thread_.join();
  }
  // Brings its window to the foreground from its own thread.
  bool TakeForeground() {
    return SendMessageW(window_, WM_APP, 0, 0) == 1 && GetForegroundWindow() == window_;
  }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_APP) return SetForegroundWindow(window) ? 1 : 0;
    return DefWindowProcW(window, message, wparam, lparam);
  }
  void Run() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = Procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"HxOtherProgram";
    RegisterClassW(&wc);
    window_ = CreateWindowW(wc.lpszClassName, L"Other program", WS_POPUP | WS_VISIBLE, 0, 0, 60, 60, nullptr,
                            nullptr, wc.hInstance, nullptr);
    thread_id_ = GetCurrentThreadId();
    ready_ = true;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    DestroyWindow(window_);
    UnregisterClassW(wc.lpszClassName, wc.hInstance);
    ended_ = true;
  }

  HWND window_ = nullptr;
  DWORD thread_id_ = 0;
  std::atomic<bool> ready_{false};
  std::atomic<bool> ended_{false};
  std::thread thread_;
};

// A hidden window of the UI thread that answers the watchdog's probes.
class UiThreadProbe {
 public:
  UiThreadProbe() {
    RegisterTestClass();
    window_ = CreateWindowW(kWindowClass, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, GetModuleHandleW(nullptr),
                            nullptr);
  }
  ~UiThreadProbe() { DestroyWindow(window_); }
  HWND window() const { return window_; }

 private:
  HWND window_ = nullptr;
};

struct QuestionSearch {
  DWORD process;
  const wchar_t* caption;
  HWND found;
};

BOOL CALLBACK FindQuestion(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<QuestionSearch*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != search->process) return TRUE;
  // Read without a message: the UI thread may be waiting for this thread.
  wchar_t text[64] = L"";
  InternalGetWindowText(window, text, 64);
  if (IsWindowVisible(window) && GetDlgItem(window, IDNO) && wcscmp(text, search->caption) == 0) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

// At the first "scan finished" question, posts the message under test to
// the main window and then the No answer, in that order, so the UI thread
// meets them inside the question's own message loop. Later questions are
// answered No. When the UI thread stops answering, the program ends with a
// failure instead of hanging the test run.
class QuestionWatcher {
 public:
  QuestionWatcher(const wchar_t* name, HWND probe, UINT message, WPARAM wparam)
      : name_(name), caption_(ResString(IDS_SCAN_FINISHED_CAPTION)), probe_(probe), message_(message),
        wparam_(wparam), main_(g_shell.mainWindow), thread_([this] { Watch(); }) {}
  // Pumps the UI thread's messages until the watcher has seen the stop:
  // it may be waiting for a probe's answer.
  ~QuestionWatcher() {
    stop_ = true;
    while (!done_) PumpMessages(20);
    thread_.join();
  }
  int questions() const { return questions_; }

 private:
  void Watch() {
    while (!stop_) {
      QuestionSearch search = {GetCurrentProcessId(), caption_.c_str(), nullptr};
      EnumWindows(FindQuestion, reinterpret_cast<LPARAM>(&search));
      if (HWND box = search.found) {
        if (questions_++ == 0) PostMessageW(main_, message_, wparam_, 0);
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDNO)));
        ExpectTheUiThreadAnswers();
        for (int i = 0; i < 200 && IsWindow(box); ++i) Sleep(10);
      }
      Sleep(20);
    }
    done_ = true;
  }

  void ExpectTheUiThreadAnswers() {
    DWORD_PTR result = 0;
    if (SendMessageTimeoutW(probe_, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &result)) return;
    std::fprintf(stderr, "%ls while the scan-finished question was up: the UI thread hangs\n", name_.c_str());
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
  }

  std::wstring name_;
  std::wstring caption_;
  HWND probe_;
  UINT message_;
  WPARAM wparam_;
  HWND main_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> done_{false};
  std::atomic<int> questions_{0};
  std::thread thread_;
};

// Ends the program with a failure, naming the case, when one case takes
// more than two minutes (the run's own limit would only say "timed out").
class CaseWatchdog {
 public:
  explicit CaseWatchdog(const wchar_t* name) : name_(name), done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    thread_ = std::thread([this] {
      if (WaitForSingleObject(done_, 120000) == WAIT_OBJECT_0) return;
      std::fprintf(stderr, "%ls did not finish within two minutes\n", name_.c_str());
      std::fflush(stderr);
      TerminateProcess(GetCurrentProcess(), 4);
    });
  }
  ~CaseWatchdog() {
    SetEvent(done_);
    thread_.join();
    CloseHandle(done_);
  }

 private:
  std::wstring name_;
  HANDLE done_;
  std::thread thread_;
};

struct WhileAsked {
  const wchar_t* name;
  bool detection;  // the job finds one infected file (detection list) or none (summary)
  UINT message;
  WPARAM wparam;
  bool endsProgram;
};

const WhileAsked kWhileAsked[] = {
    {L"closing the summary", false, WM_COMMAND, IDM_CLOSE_SUMMARY, false},
    {L"closing the detection list", true, WM_COMMAND, IDM_CLOSE_DETECTIONS, false},
    {L"starting a new scan", false, WM_COMMAND, IDC_SCAN_BUTTON, false},
    {L"exit from the tray", false, WM_COMMAND, IDM_TRAY_EXIT, true},
    {L"closing the main window", true, WM_CLOSE, 0, true},
};

class ScanCompletionTest : public ScanFixture {
 protected:
  // The planted files go, so that later whole-device scans find only their own.
  void RemovePlanted(const std::wstring& folder) {
    for (const wchar_t* name : {L"\\clean0.exe", L"\\clean1.exe", L"\\clean2.exe", L"\\bad.exe"})
      DeleteFileW((folder + name).c_str());
    RemoveDirectoryW(folder.c_str());
  }
};

TEST_F(ScanCompletionTest, ViewsAndExitStayUsableWhileTheScanFinishedQuestionIsUp) {
  for (const WhileAsked& step : kWhileAsked) {
    SCOPED_TRACE(testing::Message() << std::string(step.name, step.name + wcslen(step.name)));
    CaseWatchdog watchdog(step.name);
    const std::wstring folder = L"\\HxAsked" + std::to_wstring(&step - kWhileAsked);
    CreateDirectoryW(folder.c_str(), nullptr);
    records_.clear();
    for (int i = 0; i < 3; ++i)
      Plant(folder + L"\\clean" + std::to_wstring(i) + L".exe", cabtest::NoiseBytes(3000, 700 + i), nullptr);
    if (step.detection) Plant(folder + L"\\bad.exe", cabtest::NoiseBytes(2600, 777), u"Asked.Virus");
    StartShell(ConfigImage{});
    CopyText(g_shell.scanTarget, MAX_PATH, folder.c_str());
    OtherProgram other;
    UiThreadProbe probe;
    {
      // The job waits in its first matcher call until the other program is
      // in front.
      auto hold = std::make_unique<CStoreCall>(SharedStoreLock());
      Command(IDC_SCAN_BUTTON);
      ASSERT_TRUE(g_shell.scanRunning);
      ASSERT_TRUE(other.TakeForeground());
    }
    {
      QuestionWatcher watcher(step.name, probe.window(), step.message, step.wparam);
      WaitForScanEnd();
      EXPECT_GE(watcher.questions(), 1) << "the question was asked";
    }
    if (step.endsProgram) {
      EXPECT_FALSE(g_shell.trayIconAdded) << "the program ended";
    } else if (step.message == WM_COMMAND && step.wparam == IDC_SCAN_BUTTON) {
      ASSERT_NE(SummaryViewCounts(), nullptr) << "the second job ran to its end";
      EXPECT_STREQ(SummaryViewCounts()->filesScanned, L"3");
    } else {
      EXPECT_EQ(TheSummaryView().window(), nullptr);
      EXPECT_EQ(Scan().view.window(), nullptr);
      EXPECT_EQ(Scan().job, nullptr) << "the job's data are freed";
    }
    shell_.reset();
    RemovePlanted(folder);
  }
}

}  // namespace
}  // namespace shelltest
