// The cross-build, the device and window messages between processes,
// together: this program makes a window, a second copy of it finds the
// window by class and title and sends it WM_COPYDATA, and the program folder
// is the device's.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shared/program_folder/program_folder.h"
#include "testsupport/test_support.h"

namespace {

const wchar_t kClass[] = L"HalvexSmokeTest";
const wchar_t kTitle[] = L"Halvex smoke window";
// Sender and window procedure share this tag. A WM_COPYDATA with another dwData gets the answer 0
// and leaves g_received alone.
constexpr ULONG_PTR kCopyTag = 0x5A5A;

// Filled by the window procedure in the first process while PumpUntilExit runs. The second process
// has its own copy, which stays empty.
std::wstring g_received;

LRESULT CALLBACK SmokeWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    // cbData counts bytes, so a size that is no whole number of wchar_t cannot be text. The sender
    // turns the answer 0 into exit code 5.
    if (!data || data->dwData != kCopyTag || data->cbData % sizeof(wchar_t) != 0) return 0;
    // The text must be copied here, because lpData is valid only while this message is being
    // handled. The length comes from cbData, as the sender leaves out the terminator.
    g_received.assign(static_cast<const wchar_t*>(data->lpData), data->cbData / sizeof(wchar_t));
    return 0x1234;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// Second process: find the window and send it a text; exit code tells the
// answer (0 when the answer was right).
int SendToSmokeWindow() {
  HWND window = nullptr;
  // Waits about 5 seconds at most (100 tries, 50 ms apart) for the window to turn up.
  for (int tries = 0; tries < 100 && !window; ++tries) {
    window = FindWindowW(kClass, kTitle);
    if (!window) Sleep(50);
  }
  if (!window) return 3;
  const wchar_t text[] = L"hello from the second process";
  // The size leaves out the terminating zero: 29 characters, 58 bytes on Windows.
  COPYDATASTRUCT data = {kCopyTag, sizeof text - sizeof(wchar_t), const_cast<wchar_t*>(text)};
  DWORD_PTR answer = 0;
  // The timeout of 10 seconds keeps this process from hanging if the first one stops pumping. Exit
  // code 4 means no answer came, 5 a wrong one.
  if (!SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_BLOCK, 10000, &answer))
    return 4;
  return answer == 0x1234 ? 0 : 5;
}

// Pumps messages until the child ends; returns its exit code.
int PumpUntilExit(HANDLE process) {
  // A plain wait on the process would deadlock until a timeout: the child's SendMessageTimeoutW is
  // answered only when this thread, which owns the window, looks at its messages.
  for (;;) {
    // The 20 seconds start anew after each batch of messages. WAIT_OBJECT_0 is the child's end,
    // one more means messages are waiting, and a timeout or error gives -1.
    const DWORD wait = MsgWaitForMultipleObjects(1, &process, FALSE, 20000, QS_ALLINPUT);
    if (wait == WAIT_OBJECT_0) break;
    if (wait != WAIT_OBJECT_0 + 1) return -1;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  return static_cast<int>(code);
}

}  // namespace

TEST(Win32Smoke, SecondProcessFindsTheWindowAndSendsCopyData) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = SmokeWindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kClass;
  ASSERT_NE(RegisterClassW(&wc), 0);
  HWND window = CreateWindowW(kClass, kTitle, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                              wc.hInstance, nullptr);
  ASSERT_NE(window, nullptr);

  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring line = L"\"" + std::wstring(self) + L"\" --send-copydata";
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
  // constant.
  ASSERT_TRUE(CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  CloseHandle(pi.hThread);
  EXPECT_EQ(PumpUntilExit(pi.hProcess), 0);
  CloseHandle(pi.hProcess);
  EXPECT_EQ(g_received, L"hello from the second process");
  DestroyWindow(window);
}

TEST(Win32Smoke, ProgramFolderIsTheDevicesProgramFolder) {
  wchar_t folder[kProgramPathMax];
  const int n = GetProgramFolder(folder);
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  // The + 1 keeps the last backslash, so the folder is expected to end in one.
  const std::wstring expected = std::wstring(self).substr(0, std::wstring(self).rfind(L'\\') + 1);
  EXPECT_EQ(std::wstring(folder), expected);
  EXPECT_EQ(n, static_cast<int>(expected.size()));
  // Run by tools/run-tests, the program sits in the device's program folder.
  if (GetEnvironmentVariableW(L"HALVEX_IN_DEVICE", nullptr, 0) > 0) {
    EXPECT_EQ(std::wstring(folder), L"D:\\Program Files\\Halvex\\Anti-Virus\\");
    wchar_t cwd[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, cwd);
    EXPECT_EQ(towupper(cwd[0]), L'D') << "programs start with their current directory on D:";
    EXPECT_NE(GetFileAttributesW(L"\\Windows"), INVALID_FILE_ATTRIBUTES) << "\\Windows resolves inside the device";
  }
}

TEST(Win32Smoke, ScreenIsTheHandsetsWhenInADevice) {
  if (GetEnvironmentVariableW(L"HALVEX_IN_DEVICE", nullptr, 0) == 0) GTEST_SKIP() << "not run inside a device";
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  EXPECT_TRUE((width == 240 && height == 320) || (width == 480 && height == 640)) << width << "x" << height;
}

int main(int argc, char** argv) {
  // The child must branch off before the tests start, or it would run them again and start
  // children of its own.
  if (argc == 2 && strcmp(argv[1], "--send-copydata") == 0) return SendToSmokeWindow();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
