// In-process tests of HalvexPPC's shell: the program folder is the test
// program's own (inside a device's program folder when run by the test
// runner), message boxes are answered by finding them and pressing a
// button, and the main window is driven with messages.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shared/settings/settings_layout.h"

namespace shelltest {

constexpr uint16_t kFirstRunBit = 1u << 13;
constexpr uint16_t kProtectionBit = 1u << 14;

// The settings file the tests start from.
struct ConfigImage {
  uint16_t word0 = 0;
  uint16_t word1 = 0;
  ScheduleTime scanTime;
  ScheduleTime updateTime;
  ScheduleTime due{0, 0, 1, 1, 2099};
  std::u16string lastScan;
};

std::wstring ProgramFolder();
std::wstring ProgramFile(const wchar_t* name);
bool WriteConfig(const ConfigImage& config);
bool ReadConfigBytes(std::string* bytes);
uint16_t ConfigWord(const std::string& bytes, size_t offset);
ScheduleTime ConfigTime(const std::string& bytes, size_t offset);
void DeleteProgramFile(const wchar_t* name);

// Dispatches this thread's messages for ms milliseconds.
void PumpMessages(int ms);

// Turns the device's screen to width x height (nothing when it is so
// already); true when the system metrics then say so.
bool SetScreen(int width, int height);

// A message box seen by the answerer.
struct SeenBox {
  std::wstring caption;
  std::wstring text;
  std::string configAtThatTime;  // the settings file while the box was up
};

// Watches this process's windows for message boxes and presses button
// `answer` (IDYES, IDNO, IDOK, IDCANCEL) in each.
class BoxAnswerer {
 public:
  explicit BoxAnswerer(int answer);
  ~BoxAnswerer();
  std::vector<SeenBox> Seen();

 private:
  void Watch();
  int answer_;
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::vector<SeenBox> seen_;
  std::thread thread_;
};

// One started shell; ends it (WM_CLOSE) and unregisters the class when it
// goes.
class RunningShell {
 public:
  explicit RunningShell(const wchar_t* library = L"HalvexRcDll.dll");
  ~RunningShell();
  bool started() const { return started_; }
  int exit_code() const { return exit_code_; }
  HWND window() const;
  void End();

 private:
  bool started_ = false;
  int exit_code_ = -1;
};

// A case that runs a shell and may turn the screen: after it the shell
// ends and the screen is turned back to the size it had before.
class ShellScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    original_w_ = GetSystemMetrics(SM_CXSCREEN);
    original_h_ = GetSystemMetrics(SM_CYSCREEN);
  }
  void TearDown() override {
    shell_.reset();
    if (GetSystemMetrics(SM_CXSCREEN) != original_w_) SetScreen(original_w_, original_h_);
  }

  std::unique_ptr<RunningShell> shell_;
  int original_w_ = 0, original_h_ = 0;
};

// The newest log records as "code text", newest first.
std::vector<std::string> NewestLogRecords(size_t how_many);

}  // namespace shelltest
