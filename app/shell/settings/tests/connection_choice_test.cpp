/*
 * Runs the start-up choice, directly or on its own thread, against connections registered by the
 * fixture, then compares "HXConfig.dat" byte for byte with the encoding of the expected entry. The
 * cases cover a missing, matching, outdated and truncated record, and a handset with no usable
 * connection. Others store a choice directly and check the paths and time conversions. The fixture
 * clears the file around each of its tests, but the choice in memory belongs to the process and
 * outlives them, so the file is the evidence that a test's own run did something.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/shell/settings/settings_store.h"
#include "platform/connmgr/connmgr.h"
#include "platform/connmgr/tests/connmgr_fixture.h"
#include "shared/program_folder/program_folder.h"
#include "shared/text/utf.h"
#include "testsupport/test_support.h"

using connmgr_testing::ConnectionSpec;
using connmgr_testing::ConnMgrRegistry;

namespace {

std::string Utf8Path(const wchar_t* path) { return halvex::Utf16ToUtf8(AsU16(path)); }

// The whole entry is zeroed before the texts are copied in, so the unused units behind each text
// are the same in two equal entries. The memcmp checks below depend on that.
ConnectionEntry Entry(const char16_t* name, const char16_t* kind, const char16_t* proxy, const GUID& guid) {
  ConnectionEntry e;
  std::memset(&e, 0, sizeof e);
  CopyConnectionText(e.name, kConnectionNameUnits, name);
  CopyConnectionText(e.kind, kConnectionKindUnits, kind);
  CopyConnectionText(e.proxy, kConnectionProxyUnits, proxy);
  std::memcpy(e.destination, &guid, sizeof guid);
  return e;
}

// Gives the bytes the file should hold, so a test can compare content and length in one step.
std::string Encoded(const ConnectionEntry& e) {
  uint8_t bytes[kConnectionEntrySize];
  EncodeConnectionEntry(e, bytes);
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

class ConnectionChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(registry_.ok());
    ASSERT_TRUE(GetConnectionChoicePath(path_));
    file_ = Utf8Path(path_);
    // A file left by an interrupted run would otherwise count as a stored choice.
    DeleteFileW(path_);
    registry_.AddDestination(L"The Internet", IID_DestNetInternet);
    registry_.AddDestination(L"WAP Network", IID_DestNetWAP);
  }
  void TearDown() override { DeleteFileW(path_); }

  // The tests expect the Internet connection to be enumerated first, as first_ describes it.
  // Changing what is registered here means changing first_ too.
  void AddDefaultConnections() {
    ConnectionSpec internet;
    internet.description = L"GPRS Internet";
    internet.destination = IID_DestNetInternet;
    registry_.AddConnection(internet);
    ConnectionSpec wap;
    wap.description = L"GPRS WAP";
    wap.destination = IID_DestNetWAP;
    registry_.AddConnection(wap);
    registry_.AddProxy(L"WAP proxy", L"10.0.0.172:80", IID_DestNetWAP, IID_DestNetInternet);
  }

  // The marker keeps a file that cannot be read apart from an empty one, and shows up in the
  // failure message.
  std::string FileContents() {
    std::string bytes;
    return testsupport::ReadFile(file_, &bytes) ? bytes : std::string("<missing>");
  }

  ConnMgrRegistry registry_;
  wchar_t path_[MAX_PATH];
  std::string file_;
  const ConnectionEntry first_ = Entry(u"GPRS Internet", u"CMNET", u"", IID_DestNetInternet);
};

}  // namespace

TEST_F(ConnectionChoice, WithoutAStoredChoiceTheFirstConnectionIsWritten) {
  AddDefaultConnections();
  HANDLE thread = StartConnectionChoiceThread();
  ASSERT_NE(thread, nullptr);
  // The file and the current choice are written on that thread, so neither may be checked before
  // it has ended.
  ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  CloseHandle(thread);
  EXPECT_EQ(FileContents(), Encoded(first_));
  ConnectionEntry current;
  ASSERT_TRUE(GetCurrentConnectionChoice(&current));
  EXPECT_TRUE(SameConnection(current, first_));
  ConnectionEntry read;
  ASSERT_TRUE(ReadConnectionChoice(&read));
  // Covers kind and proxy too, down to the last byte after the trip through the file.
  EXPECT_EQ(std::memcmp(&read, &first_, sizeof read), 0);
}

TEST_F(ConnectionChoice, StoredChoiceIsKeptWhileItsGuidAndNameMatch) {
  AddDefaultConnections();
  // Stale kind and proxy: the stored record stays as it is.
  const ConnectionEntry stored = Entry(u"GPRS WAP", u"old", u"192.0.2.1:3128", IID_DestNetWAP);
  ASSERT_TRUE(WriteConnectionChoice(stored));
  ChooseConnectionAtStartup();
  EXPECT_EQ(FileContents(), Encoded(stored));
  ConnectionEntry current;
  ASSERT_TRUE(GetCurrentConnectionChoice(&current));
  EXPECT_EQ(std::memcmp(&current, &stored, sizeof current), 0);
}

TEST_F(ConnectionChoice, StoredChoiceThatNoLongerMatchesIsReplacedByTheFirst) {
  AddDefaultConnections();
  const ConnectionEntry cases[] = {
      Entry(u"GPRS WAP (old name)", u"CMWAP", u"10.0.0.172:80", IID_DestNetWAP),  // GUID exists, name changed
      Entry(u"GPRS WAP", u"CMWAP", u"10.0.0.172:80", IID_DestNetSecureWAP),       // name exists, other network
      Entry(u"gprs wap", u"CMWAP", u"10.0.0.172:80", IID_DestNetWAP),             // names are case-sensitive
  };
  // Each round has to write its case again, because the round before left first_ in the file.
  for (const ConnectionEntry& stored : cases) {
    ASSERT_TRUE(WriteConnectionChoice(stored));
    ChooseConnectionAtStartup();
    EXPECT_EQ(FileContents(), Encoded(first_)) << Utf8Path(AsWide(stored.name));
  }
  // A record cut short is no stored choice either.
  ASSERT_TRUE(testsupport::WriteFile(file_, Encoded(Entry(u"GPRS WAP", u"", u"", IID_DestNetWAP)).substr(0, 400)));
  // A failed read takes the same path as a failed match: the first connection is stored and the
  // file has its full length again.
  ChooseConnectionAtStartup();
  EXPECT_EQ(FileContents(), Encoded(first_));
}

TEST_F(ConnectionChoice, WithNoConnectionsTheFileIsNeitherCreatedNorChanged) {
  // The empty list ends the function before the stored choice is even read.
  ChooseConnectionAtStartup();
  EXPECT_EQ(GetFileAttributesW(path_), INVALID_FILE_ATTRIBUTES) << "not created";

  // With a connection present, this unreadable text would be replaced by the first entry. That it
  // survives shows the early return at work.
  const std::string odd("not a connection record");
  ASSERT_TRUE(testsupport::WriteFile(file_, odd));
  HANDLE thread = StartConnectionChoiceThread();
  ASSERT_NE(thread, nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  EXPECT_EQ(FileContents(), odd) << "not changed";

  // Connections that do not qualify count as none.
  ConnectionSpec csd;
  csd.description = L"CSD";
  csd.subtype = CM_CONNSUBTYPE_CELLULAR_CSD;
  // The destination is the one the default Internet connection uses, so it is not what rules this
  // connection out.
  csd.destination = IID_DestNetInternet;
  registry_.AddConnection(csd);
  ChooseConnectionAtStartup();
  EXPECT_EQ(FileContents(), odd);
}

// No connection is registered here: storing a choice does not check it against the enumerated
// ones.
TEST_F(ConnectionChoice, SettingsPageChoiceBecomesCurrentAndIsStored) {
  const ConnectionEntry chosen = Entry(u"GPRS WAP", u"CMWAP", u"10.0.0.172:80", IID_DestNetWAP);
  ASSERT_TRUE(StoreConnectionChoice(chosen));
  EXPECT_EQ(FileContents(), Encoded(chosen));
  ConnectionEntry current;
  ASSERT_TRUE(GetCurrentConnectionChoice(&current));
  EXPECT_TRUE(SameConnection(current, chosen));
}

TEST(SettingsPaths, BothFilesLieInTheProgramFolder) {
  wchar_t folder[kProgramPathMax];
  ASSERT_GT(GetProgramFolder(folder), 0);
  wchar_t settings[MAX_PATH], choice[MAX_PATH];
  ASSERT_TRUE(GetSettingsPath(settings));
  ASSERT_TRUE(GetConnectionChoicePath(choice));
  EXPECT_EQ(std::wstring(settings), std::wstring(folder) + L"Config.dat");
  EXPECT_EQ(std::wstring(choice), std::wstring(folder) + L"HXConfig.dat");

  // Takes a time to SYSTEMTIME and back, with a different value in each field so that swapped
  // fields would show.
  ScheduleTime t;
  t.minute = 20, t.hour = 16, t.day = 6, t.month = 3, t.year = 2008;
  const SYSTEMTIME st = ScheduleToSystemTime(t);
  EXPECT_EQ(st.wSecond, 0);
  EXPECT_EQ(st.wMilliseconds, 0);
  const ScheduleTime back = SystemTimeToSchedule(st);
  EXPECT_EQ(back.minute, 20);
  EXPECT_EQ(back.year, 2008);
}
