/*
 * Runs the shell inside the test process and gives the tests their hold on it. A test usually
 * writes a settings file, creates a BoxAnswerer and then a RunningShell, and afterwards looks at
 * the window, the boxes seen and the log. The shell runs on the test's own thread, so boxes are
 * answered from a second thread and waiting is done by pumping messages. The two threads share the
 * list of seen boxes, guarded by a lock, and an atomic stop flag.
 */
#include "app/shell/tests/shell_fixture.h"

#include <algorithm>
#include <cstdio>

#include "app/log/write_log.h"
#include "app/shell/shell_state.h"
#include "app/shell/shutdown.h"
#include "app/shell/startup.h"
#include "shared/program_folder/program_folder.h"
#include "shared/text/utf.h"

namespace shelltest {

namespace {

void Put16(std::string* out, size_t offset, uint16_t value) {
  (*out)[offset] = static_cast<char>(value & 0xFF);
  (*out)[offset + 1] = static_cast<char>(value >> 8);
}

void PutTime(std::string* out, size_t offset, const ScheduleTime& time) {
  uint8_t bytes[kScheduleTimeSize];
  EncodeScheduleTime(time, bytes);
  for (size_t i = 0; i < kScheduleTimeSize; ++i) (*out)[offset + i] = static_cast<char>(bytes[i]);
}

}  // namespace

std::wstring ProgramFolder() {
  wchar_t folder[kProgramPathMax] = L"";
  GetProgramFolder(folder);
  return folder;
}

// The name is appended without a separator, so the folder must already end in one.
std::wstring ProgramFile(const wchar_t* name) { return ProgramFolder() + name; }

bool WriteConfig(const ConfigImage& config) {
  std::string bytes(kConfigFileSize, '\0');
  Put16(&bytes, kWord0Offset, config.word0);
  Put16(&bytes, kWord1Offset, config.word1);
  PutTime(&bytes, kScanScheduleOffset, config.scanTime);
  PutTime(&bytes, kUpdateScheduleOffset, config.updateTime);
  PutTime(&bytes, kDefinitionsDueOffset, config.due);
  // Stops one unit short of the field, so a text that is too long is cut and the last unit stays
  // zero as its terminator.
  for (size_t i = 0; i < config.lastScan.size() && i < kLastScanTextUnits - 1; ++i)
    Put16(&bytes, kLastScanTextOffset + 2 * i, config.lastScan[i]);
  FILE* file = _wfopen(ProgramFile(L"Config.dat").c_str(), L"wb");
  if (!file) return false;
  const bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Buffered bytes may fail to reach the disk only at the close, so its result counts too. It
  // stands first so that the file is closed even after a short write.
  return fclose(file) == 0 && ok;
}

bool ReadConfigBytes(std::string* bytes) {
  FILE* file = _wfopen(ProgramFile(L"Config.dat").c_str(), L"rb");
  if (!file) return false;
  bytes->assign(kConfigFileSize, '\0');
  const size_t read = fread(&(*bytes)[0], 1, kConfigFileSize, file);
  fclose(file);
  // A short file leaves just the bytes that were read, and the result is then false.
  bytes->resize(read);
  return read == kConfigFileSize;
}

uint16_t ConfigWord(const std::string& bytes, size_t offset) {
  // Low byte first: 0x11, 0x20 gives 0x2011. The casts to uint8_t keep a byte of 0x80 or more from
  // being sign-extended into the other half. The caller must make sure that offset + 1 lies inside
  // bytes.
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[offset]) | (static_cast<uint8_t>(bytes[offset + 1]) << 8));
}

ScheduleTime ConfigTime(const std::string& bytes, size_t offset) {
  return DecodeScheduleTime(reinterpret_cast<const uint8_t*>(bytes.data() + offset));
}

void DeleteProgramFile(const wchar_t* name) { DeleteFileW(ProgramFile(name).c_str()); }

void PumpMessages(int ms) {
  const DWORD end = GetTickCount() + ms;
  MSG message;
  // The signed difference stays right when the tick count wraps: end = 5 and now = 0xFFFFFFFB
  // still leaves 10 ms.
  while (static_cast<int>(end - GetTickCount()) > 0) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      // A quit message is taken out and dropped; left in the queue, it would end the next message
      // loop on this thread.
      if (message.message == WM_QUIT) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    Sleep(10);
  }
}

bool SetScreen(int width, int height) {
  if (GetSystemMetrics(SM_CXSCREEN) == width && GetSystemMetrics(SM_CYSCREEN) == height) return true;
  DEVMODEW mode = {};
  mode.dmSize = sizeof mode;
  mode.dmPelsWidth = width;
  mode.dmPelsHeight = height;
  mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
  if (ChangeDisplaySettingsExW(nullptr, &mode, nullptr, 0, nullptr) != DISP_CHANGE_SUCCESSFUL) return false;
  // A display change and the repaints it causes take longer on a loaded
  // machine: messages are pumped until the metrics say so, for at most 5 s.
  for (int waited = 0; waited < 5000; waited += 50) {
    if (GetSystemMetrics(SM_CXSCREEN) == width && GetSystemMetrics(SM_CYSCREEN) == height) return true;
    PumpMessages(50);
  }
  return GetSystemMetrics(SM_CXSCREEN) == width && GetSystemMetrics(SM_CYSCREEN) == height;
}

// ---- message boxes -------------------------------------------------------------

BoxAnswerer::BoxAnswerer(int answer) : answer_(answer), thread_([this] { Watch(); }) {}

// The thread uses the other members, so it must be joined before they go. The join can wait about
// two seconds if a box just answered is slow to close.
BoxAnswerer::~BoxAnswerer() {
  stop_ = true;
  thread_.join();
}

std::vector<SeenBox> BoxAnswerer::Seen() {
  std::lock_guard<std::mutex> hold(lock_);
  return seen_;
}

namespace {

struct BoxSearch {
  DWORD process;
  HWND found;
};

BOOL CALLBACK FindBox(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<BoxSearch*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  wchar_t window_class[16] = L"";
  GetClassNameW(window, window_class, 16);
  // Only a visible dialog of this process that has control 0xFFFF counts, the control Watch reads
  // the message from; other dialogs are passed over.
  if (process == search->process && wcscmp(window_class, L"#32770") == 0 && IsWindowVisible(window) &&
      GetDlgItem(window, 0xFFFF)) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

void BoxAnswerer::Watch() {
  while (!stop_) {
    BoxSearch search = {GetCurrentProcessId(), nullptr};
    EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
    HWND box = search.found;
    // A box without the wanted button is neither recorded nor answered; it is looked at again in
    // the next round.
    HWND button = box ? GetDlgItem(box, answer_) : nullptr;
    if (box && button) {
      SeenBox seen;
      wchar_t text[512] = L"";
      GetWindowTextW(box, text, 512);
      seen.caption = text;
      GetDlgItemTextW(box, 0xFFFF, text, 512);
      seen.text = text;
      ReadConfigBytes(&seen.configAtThatTime);
      {
        std::lock_guard<std::mutex> hold(lock_);
        seen_.push_back(seen);
      }
      // Posted only after the box and the settings file are recorded, so that once the question
      // has returned to the shell, Seen() already holds it. The wait that follows keeps one box
      // from being recorded twice.
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(answer_, BN_CLICKED), reinterpret_cast<LPARAM>(button));
      // Wait for the box to go before looking again.
      for (int i = 0; i < 200 && IsWindow(box); ++i) Sleep(10);
    }
    Sleep(20);
  }
}

// ---- the shell -------------------------------------------------------------------

RunningShell::RunningShell(const wchar_t* library) {
  // StartShell runs on the calling thread, so a box it raises holds the constructor up until
  // another thread answers it.
  started_ = StartShell(GetModuleHandleW(nullptr), library, &exit_code_);
}

RunningShell::~RunningShell() { End(); }

HWND RunningShell::window() const { return FindWindowW(kMainWindowClass, L"Halvex Anti-Virus"); }

// The order matters: WM_CLOSE is handled before the shutdown sequence runs, and the class can be
// unregistered only when its windows are gone. The destructor calls this again after an explicit
// End(), which is why the thread handle is set to null once closed.
void RunningShell::End() {
  if (HWND main = window()) SendMessageW(main, WM_CLOSE, 0, 0);
  RunShutdownSequence();
  PumpMessages(50);
  UnregisterClassW(kMainWindowClass, GetModuleHandleW(nullptr));
  if (g_shell.connectionThread) {
    WaitForSingleObject(g_shell.connectionThread, 10000);
    CloseHandle(g_shell.connectionThread);
    g_shell.connectionThread = nullptr;
  }
}

// The log's own order: position 0 is the newest record, and records of one
// second come the last written first.
std::vector<std::string> NewestLogRecords(size_t how_many) {
  std::vector<std::string> lines;
  for (uint32_t i = 0; i < EventLog().GetCount() && lines.size() < how_many; ++i) {
    char16_t stamp[32];
    uint16_t code = 0;
    char16_t text[300];
    // The list ends at the first record that can't be read, so it may be shorter than asked for;
    // tests check its size before they index it.
    if (!EventLog().ReadEntry(i, stamp, 32, &code) || !EventLog().ReadText(i, text, 300)) break;
    lines.push_back(std::to_string(code) + " " + halvex::Utf16ToUtf8(text));
  }
  return lines;
}

}  // namespace shelltest
