// End to end through inbox.exe: the registered plug-in hands the message to
// a stand-in HalvexPPC window in this process, whose answer decides whether
// the message stays in the Inbox.
#include <windows.h>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <string>

#include "shared/messages/sms_handoff.h"
#include "SMSModule/SetupHalvexSMSF/HalvexSMSF/tests/stand_in_halvexppc.h"
#include "platform/mapi/tests/mapi_fixture.h"

namespace {

typedef HRESULT(STDAPICALLTYPE* NoArgsFn)();

// The buffer has one unit per UTF-8 byte plus the terminator, which is enough because UTF-16 never
// needs more units than UTF-8 has bytes. The length of -1 makes the returned count include the
// terminator, and the final - 1 drops it: "Ann" gets 4 units, converts to 4 and ends as 3.
std::wstring Wide(const std::string& utf8) {
  std::wstring out(utf8.size() + 1, L'\0');
  out.resize(MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &out[0], static_cast<int>(out.size())) - 1);
  return out;
}

// Takes Z: as the drive that shows the Unix root: "/out/inbox.exe" becomes "Z:\out\inbox.exe".
std::wstring BuiltFile(const char* unix_path) {
  std::wstring path = L"Z:";
  for (const char* p = unix_path; *p; ++p) path += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);
  return path;
}

// The installed copy in the device when there is one, else the build's.
std::wstring Installed(const wchar_t* device_path, const char* built) {
  return GetFileAttributesW(device_path) != INVALID_FILE_ATTRIBUTES ? device_path : BuiltFile(built);
}

using standin::g_handoffs;
using standin::g_received;

// Copies the program and the plug-in into the fixture's folder, registers the plug-in and points
// inbox.exe at the fixture's store. The tests then read the Inbox from this process, while the
// delivery writes to it from another.
class InboxTest : public mapitest::StoreTest {
 protected:
  void SetUp() override {
    // inbox.exe and the plug-in side by side, as in the device's \Windows.
    const std::wstring folder = Wide(dir_.path()) + L"\\";
    inbox_exe_ = folder + L"inbox.exe";
    ASSERT_TRUE(CopyFileW(Installed(L"\\Windows\\inbox.exe", HALVEX_INBOX_EXE).c_str(), inbox_exe_.c_str(), FALSE));
    const std::wstring plugin = folder + L"HalvexSMSF.dll";
    ASSERT_TRUE(CopyFileW(Installed(L"HalvexSMSF.dll", HALVEX_SMSF_DLL).c_str(), plugin.c_str(), FALSE));
    library_ = LoadLibraryW(plugin.c_str());
    ASSERT_NE(library_, nullptr);
    ASSERT_EQ(reinterpret_cast<NoArgsFn>(GetProcAddress(library_, "DllRegisterServer"))(), S_OK);
    StoreTest::SetUp();
    // The child process inherits this environment, which is how inbox.exe reaches the test's
    // store.
    SetEnvironmentVariableW(L"HALVEX_MAPI_STORE", Wide(dir_.File("cemapi.db")).c_str());
    OpenFolder(u"Inbox", &inbox_);
  }
  void TearDown() override {
    window_.reset();
    // SetUp may have stopped at a failed assertion before the library was loaded, and TearDown
    // runs all the same.
    if (library_) {
      reinterpret_cast<NoArgsFn>(GetProcAddress(library_, "DllUnregisterServer"))();
      FreeLibrary(library_);
    }
    StoreTest::TearDown();
  }

  void StandIn(LRESULT answer) {
    window_ = std::make_unique<standin::StandInWindow>(answer);
    ASSERT_TRUE(window_->made());
  }

  // Runs inbox.exe, answering the window's messages until it ends; what it
  // prints goes to *printed when asked for.
  int Deliver(const wchar_t* from, const wchar_t* name, const wchar_t* text, std::string* printed = nullptr) {
    std::wstring line = L"\"" + inbox_exe_ + L"\" --from " + from + L" --name \"" + name + L"\" \"" + text + L"\"";
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    const std::string output_file = dir_.File("inbox-output.txt");
    // A handle reaches the child only if it is inheritable itself and CreateProcessW is told to
    // inherit, so that argument below depends on whether the output file was opened.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE output = printed ? CreateFileW(Wide(output_file).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                          CREATE_ALWAYS, 0, nullptr)
                            : INVALID_HANDLE_VALUE;
    if (output != INVALID_HANDLE_VALUE) {
      si.dwFlags = STARTF_USESTDHANDLES;
      si.hStdOutput = si.hStdError = output;
    }
    PROCESS_INFORMATION pi = {};
    const BOOL started = CreateProcessW(nullptr, &line[0], nullptr, nullptr, output != INVALID_HANDLE_VALUE, 0,
                                        nullptr, nullptr, &si, &pi);
    if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
    if (!started) return -1;
    CloseHandle(pi.hThread);
    for (;;) {
      const DWORD wait = MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, 60000, QS_ALLINPUT);
      if (wait != WAIT_OBJECT_0 + 1) break;
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    // After a timeout the process still runs and the code is STILL_ACTIVE (259), which fails the
    // tests, as they expect 0 or 1.
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    if (printed) {
      printed->clear();
      if (FILE* file = _wfopen(Wide(output_file).c_str(), L"rb")) {
        for (int c; (c = fgetc(file)) != EOF;) *printed += static_cast<char>(c);
        fclose(file);
      }
    }
    return static_cast<int>(code);
  }

  // The tests compare these subjects with the text they sent, so a delivery is expected to store
  // the text as PR_SUBJECT_W.
  std::vector<std::u16string> InboxTexts() {
    mapitest::Ref<IMAPITable> table;
    EXPECT_EQ(inbox_->GetContentsTable(0, table.out()), S_OK);
    mapitest::SetColumn(table.p, PR_SUBJECT_W);
    return mapitest::ColumnTexts(table.p);
  }

  std::wstring inbox_exe_;
  HMODULE library_ = nullptr;
  std::unique_ptr<standin::StandInWindow> window_;
  mapitest::Ref<IMAPIFolder> inbox_;
};

TEST_F(InboxTest, WithoutHalvexPpcTheMessageIsDeliveredAndKept) {
  // The counter is a global shared by the tests in this process, so it starts from zero here.
  g_handoffs = 0;
  EXPECT_EQ(Deliver(L"+15550100", L"Ann", L"hello"), 0);
  EXPECT_EQ(g_handoffs, 0);
  EXPECT_EQ(InboxTexts(), std::vector<std::u16string>{u"hello"});
}

TEST_F(InboxTest, AnswerOneKeepsTheMessageInTheInbox) {
  StandIn(1);
  g_handoffs = 0;
  EXPECT_EQ(Deliver(L"+15550101", L"Bob Smith", L"clean text"), 0);
  EXPECT_EQ(g_handoffs, 1);
  EXPECT_EQ(g_received.address, u"+15550101");
  EXPECT_EQ(g_received.name, u"Bob Smith");
  EXPECT_EQ(g_received.text, u"clean text");
  EXPECT_NE(g_received.delivery_time, 0u);
  EXPECT_EQ(InboxTexts(), std::vector<std::u16string>{u"clean text"});
}

TEST_F(InboxTest, AnswerTwoDeletesTheMessage) {
  StandIn(2);
  g_handoffs = 0;
  EXPECT_EQ(Deliver(L"+15550102", L"X", L"infected text"), 0);
  EXPECT_EQ(g_handoffs, 1);
  EXPECT_TRUE(InboxTexts().empty());
}

// A store that another program holds longer than a delivery waits: the
// delivery says why it failed and keeps the message, and the next delivery
// stores it first.
TEST_F(InboxTest, ADeliveryThatFailsSaysWhyAndTheNextOneStoresTheMessage) {
  SetEnvironmentVariableW(L"HALVEX_MAPI_BUSY_MS", L"50");
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(dir_.File("cemapi.db").c_str(), &holder), SQLITE_OK);
  // The exclusive transaction stays open across the whole first delivery, so that delivery cannot
  // write to the store; the COMMIT below lets the next one through.
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  std::string printed;
  EXPECT_EQ(Deliver(L"+15550103", L"Cy", L"first while busy", &printed), 1);
  EXPECT_NE(printed.find("database is locked"), std::string::npos) << printed;
  EXPECT_NE(printed.find("waits in"), std::string::npos) << printed;
  sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(holder);
  SetEnvironmentVariableW(L"HALVEX_MAPI_BUSY_MS", nullptr);

  EXPECT_EQ(Deliver(L"+15550104", L"Di", L"second", &printed), 0) << printed;
  EXPECT_EQ(InboxTexts(), (std::vector<std::u16string>{u"first while busy", u"second"}))
      << "the kept message came first";
  // Had the kept message stayed in the file, this run would deliver it again and the count would
  // be 4.
  EXPECT_EQ(Deliver(L"+15550105", L"Ed", L"third"), 0);
  EXPECT_EQ(InboxTexts().size(), 3u) << "a kept message is delivered once";
}

}  // namespace
