// The launcher's registry lookup, and its wait for a program file that
// shows up only later (as a storage card that mounts after boot).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "cardwake/launcher.h"
#include "testsupport/test_support.h"

namespace {

const wchar_t kProductKey[] = L"Software\\Halvex\\Anti-Virus";

// Widens character by character, which is right for ASCII paths only.
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Wine shows the Unix root as drive Z:, so "/out/a.exe" becomes "Z:\out\a.exe".
std::wstring BuiltFile(const char* unix_path) {
  std::wstring path = L"Z:";
  for (const char* p = unix_path; *p; ++p) path += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);
  return path;
}

class LauncherTest : public ::testing::Test {
 protected:
  // Also clears before the test, since a run that was cut short may have left the key behind.
  void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, kProductKey); }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kProductKey); }
  // The size is in bytes; for a text it includes the terminator, as sizeof of a wide array does.
  void SetValue(const wchar_t* name, DWORD type, const void* data, DWORD size) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kProductKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
  }
};

TEST_F(LauncherTest, ProgramPathComesFromTheRecordedInstallFolder) {
  // The steps build on each other: no key, then a key without the value, then the value with a
  // wrong type, which the last step replaces.
  EXPECT_EQ(halvex::cardwake::ProgramPathFromRegistry(), L"") << "no key";
  const wchar_t folder[] = L"\\Storage Card\\Program Files\\Halvex\\Anti-Virus";
  SetValue(L"Other", REG_SZ, folder, sizeof folder);
  EXPECT_EQ(halvex::cardwake::ProgramPathFromRegistry(), L"") << "no value";
  const DWORD number = 7;
  SetValue(L"AppFullPath", REG_DWORD, &number, sizeof number);
  EXPECT_EQ(halvex::cardwake::ProgramPathFromRegistry(), L"") << "not a text";
  SetValue(L"AppFullPath", REG_SZ, folder, sizeof folder);
  EXPECT_EQ(halvex::cardwake::ProgramPathFromRegistry(), std::wstring(folder) + L"\\HalvexPPC.exe");
}

TEST_F(LauncherTest, NothingIsStartedWithoutAnInstallFolder) {
  // SetUp has removed the key, so this returns before any waiting; with a path it would keep
  // trying until a program started.
  EXPECT_EQ(halvex::cardwake::RunCardwake(), 1);
}

TEST_F(LauncherTest, AProgramThatShowsUpLaterIsStartedOnTheNextAttempt) {
  testsupport::TempDir dir;
  const std::wstring program = Wide(dir.File("HalvexPPC.exe"));
  const std::wstring stand_in =
      GetFileAttributesW(L"\\Windows\\tmail.exe") != INVALID_FILE_ATTRIBUTES ? L"\\Windows\\tmail.exe"
                                                                             : BuiltFile(HALVEX_TMAIL_EXE);
  std::thread card([&] {
    // Several attempts find nothing before the file is there.
    Sleep(300);
    CopyFileW(stand_in.c_str(), program.c_str(), FALSE);
  });
  // No first wait and 20 ms between attempts, so up to about 15 attempts fall into the 300 ms
  // before the copy.
  halvex::cardwake::LaunchWhenPresent(program, {0, 20});
  card.join();
  HWND started = nullptr;
  // Looks for the window up to 400 times, 25 ms apart, about 10 seconds in all.
  for (int i = 0; i < 400 && !started; ++i, Sleep(25)) started = FindWindowW(L"Inbox.MainWnd", L"Messaging");
  ASSERT_NE(started, nullptr) << "the program was started";
  DWORD process_id = 0;
  GetWindowThreadProcessId(started, &process_id);
  // Opened before the close message, while the process id is still sure to belong to the running
  // program.
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, process_id);
  PostMessageW(started, WM_CLOSE, 0, 0);
  if (process) {
    // The file of a running program cannot be deleted, so its end is awaited, for at most 5
    // seconds, before dir goes out of scope.
    WaitForSingleObject(process, 5000);
    CloseHandle(process);
  }
}

}  // namespace
