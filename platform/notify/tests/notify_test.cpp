// The file-change service in a device: a window registered for the whole
// device receives what this program does to its files and the card list.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/notify/notify.h"
#include "testsupport/test_support.h"

namespace {

// Runs the real service through its public calls. The fixture registers a message-only window for
// the whole device, and ReceiverProc copies each record into the fixture's vector and frees it.
// Records are received when WaitFor pumps the thread's messages, so a test waits for an event
// before it counts or compares. The tests are skipped where there is no \Windows folder.
struct Received {
  LONG event;
  std::wstring item1, item2;
};

// Leads the window procedure to the running test's vector. It is null between tests, when a record
// is freed without being kept. Window and tests share one thread, so no lock is needed.
std::vector<Received>* g_received = nullptr;

LRESULT CALLBACK ReceiverProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != WM_FILECHANGEINFO) return DefWindowProcW(window, message, wparam, lparam);
  auto* record = reinterpret_cast<FILECHANGENOTIFY*>(lparam);
  const auto* item1 = reinterpret_cast<const wchar_t*>(record->fci.dwItem1);
  const auto* item2 = reinterpret_cast<const wchar_t*>(record->fci.dwItem2);
  // The strings lie inside the record, so they are copied before it is freed. An item of 0, such
  // as the second path of anything but a rename, becomes an empty string.
  if (g_received) g_received->push_back({record->fci.wEventId, item1 ? item1 : L"", item2 ? item2 : L""});
  SHChangeNotifyFree(record);
  return 0;
}

// The service reports full paths, so a device path such as "\My Documents" needs its drive before
// it can be compared.
std::wstring Full(const wchar_t* device_path) {
  wchar_t full[MAX_PATH];
  GetFullPathNameW(device_path, MAX_PATH, full, nullptr);
  return full;
}

bool MakeFile(const wchar_t* path, size_t bytes) {
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::string data(bytes, 'x');
  DWORD written = 0;
  const BOOL ok = WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == bytes;
}

class NotifyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (GetFileAttributesW(L"\\Windows") == INVALID_FILE_ATTRIBUTES) GTEST_SKIP() << "not run inside a device";
    WNDCLASSW wc = {};
    wc.lpfnWndProc = ReceiverProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"NotifyTestReceiver";
    // The class outlives a test, so from the second test on this call fails and the existing class
    // is used.
    RegisterClassW(&wc);
    window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ASSERT_TRUE(window);
    g_received = &received;
    CreateDirectoryW(L"\\My Documents", nullptr);
    // Written before registering, so that a list with one card is the known state and does not
    // itself raise a drive event.
    ASSERT_TRUE(testsupport::ReplaceFileWhole("\\Windows\\StorageCards.txt", "Storage Card\n"));
    SHCHANGENOTIFYENTRY entry = {kShcneAllEvents, nullptr, TRUE};
    ASSERT_TRUE(SHChangeNotifyRegister(window, &entry));
  }
  void TearDown() override {
    // TearDown also runs after a skipped SetUp, when there is no window.
    if (window) {
      // The registration ends before its window goes, so the watcher does not post to a destroyed
      // window.
      SHChangeNotifyDeregister(window);
      DestroyWindow(window);
    }
    g_received = nullptr;
  }

  // Pumps until a record of event for item1 arrived (or 10 s passed).
  bool WaitFor(LONG event, const std::wstring& item1) {
    // The vector is searched before each pump, so a record received during an earlier wait is
    // found at once, whatever order the events came in.
    for (int i = 0; i < 1000; ++i) {
      for (const Received& r : received)
        if (r.event == event && r.item1 == item1) return true;
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
      Sleep(10);
    }
    return false;
  }
  // Counts what has been pumped so far; records still in the message queue are not included.
  int Count(LONG event, const std::wstring& item1) const {
    int n = 0;
    for (const Received& r : received) n += r.event == event && r.item1 == item1;
    return n;
  }

  HWND window = nullptr;
  std::vector<Received> received;
};

TEST_F(NotifyTest, ACreatedFileIsReportedOnceWithItsFullPath) {
  ASSERT_TRUE(MakeFile(L"\\My Documents\\created.exe", 5000));
  EXPECT_TRUE(WaitFor(kShcneCreate, Full(L"\\My Documents\\created.exe")));
  // 600 ms, four times the quiet period, gives a wrong second report time to be posted.
  testsupport::SleepMs(4 * kCreatedSettleMs);
  // Deliver drops an event of 0, so this matches nothing and pumps for the full ten seconds.
  WaitFor(0, L"");  // drain
  EXPECT_EQ(Count(kShcneCreate, Full(L"\\My Documents\\created.exe")), 1);
  DeleteFileW(L"\\My Documents\\created.exe");
  EXPECT_TRUE(WaitFor(kShcneDelete, Full(L"\\My Documents\\created.exe")));
}

// Files written the moment their folder is made, two levels deep.
TEST_F(NotifyTest, FilesInFoldersMadeAMomentEarlierAreReported) {
  ASSERT_TRUE(CreateDirectoryW(L"\\My Documents\\Fresh", nullptr));
  ASSERT_TRUE(MakeFile(L"\\My Documents\\Fresh\\first.exe", 3000));
  ASSERT_TRUE(CreateDirectoryW(L"\\My Documents\\Fresh\\Inner", nullptr));
  ASSERT_TRUE(MakeFile(L"\\My Documents\\Fresh\\Inner\\second.exe", 3000));
  EXPECT_TRUE(WaitFor(kShcneCreate, Full(L"\\My Documents\\Fresh\\first.exe")));
  EXPECT_TRUE(WaitFor(kShcneCreate, Full(L"\\My Documents\\Fresh\\Inner\\second.exe")));
  EXPECT_TRUE(WaitFor(kShcneMkDir, Full(L"\\My Documents\\Fresh\\Inner")));
  // Made after the earlier files were reported, so this one tests the running watch rather than
  // the first listing of a new folder.
  ASSERT_TRUE(MakeFile(L"\\My Documents\\Fresh\\Inner\\third.exe", 10));
  EXPECT_TRUE(WaitFor(kShcneCreate, Full(L"\\My Documents\\Fresh\\Inner\\third.exe")));
  // The file may turn up both in the folder's listing and in its watch, and must still be reported
  // once.
  EXPECT_EQ(Count(kShcneCreate, Full(L"\\My Documents\\Fresh\\first.exe")), 1);
}

TEST_F(NotifyTest, ARenameCarriesTheOldAndTheNewPath) {
  ASSERT_TRUE(MakeFile(L"\\My Documents\\x.tmp", 100));
  ASSERT_TRUE(MoveFileW(L"\\My Documents\\x.tmp", L"\\My Documents\\x.exe"));
  // The wait matches the old path, which a rename carries as item1; the loop below checks the new
  // one in item2.
  ASSERT_TRUE(WaitFor(kShcneRenameItem, Full(L"\\My Documents\\x.tmp")));
  for (const Received& r : received) {
    if (r.event != kShcneRenameItem) continue;
    EXPECT_EQ(r.item2, Full(L"\\My Documents\\x.exe"));
  }
  EXPECT_EQ(Count(kShcneCreate, Full(L"\\My Documents\\x.tmp")), 1) << "created before it was renamed";
}

TEST_F(NotifyTest, CardListChangesRaiseDriveAddedAndRemoved) {
  // The result is not checked, since the call also fails when the folder already exists.
  CreateDirectoryW(L"\\Card2", nullptr);
  ASSERT_TRUE(testsupport::ReplaceFileWhole("\\Windows\\StorageCards.txt", "Storage Card\nCard2\n"));
  EXPECT_TRUE(WaitFor(kShcneDriveAdd, Full(L"\\Card2")));
  ASSERT_TRUE(testsupport::ReplaceFileWhole("\\Windows\\StorageCards.txt", "Storage Card\n"));
  EXPECT_TRUE(WaitFor(kShcneDriveRemoved, Full(L"\\Card2")));
  RemoveDirectoryW(L"\\Card2");
}

TEST_F(NotifyTest, OneRegistrationPerWindowAndNothingAfterDeregistering) {
  SHCHANGENOTIFYENTRY entry = {kShcneAllEvents, nullptr, TRUE};
  EXPECT_FALSE(SHChangeNotifyRegister(window, &entry));
  ASSERT_TRUE(SHChangeNotifyDeregister(window));
  EXPECT_FALSE(SHChangeNotifyDeregister(window));
  // Made while the window has no registration. It stays on the device, so the next registration
  // finds it there as a known file.
  ASSERT_TRUE(MakeFile(L"\\My Documents\\unseen.exe", 10));
  // Registering again sees new files, not the ones made before.
  ASSERT_TRUE(SHChangeNotifyRegister(window, &entry));
  ASSERT_TRUE(MakeFile(L"\\My Documents\\seen.exe", 10));
  // Also marks the point for the count below: unseen.exe is older, so a wrong report of it should
  // have come by the time seen.exe is reported.
  EXPECT_TRUE(WaitFor(kShcneCreate, Full(L"\\My Documents\\seen.exe")));
  EXPECT_EQ(Count(kShcneCreate, Full(L"\\My Documents\\unseen.exe")), 0);
}

}  // namespace
