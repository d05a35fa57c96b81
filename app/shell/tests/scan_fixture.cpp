/*
 * Prepares a device for scan tests and drives the running shell from the test's thread. Plant,
 * RecordSignature and StoreMessage write the items and collect signatures in records_; StartShell
 * then merges these into the definition store, writes the configuration and starts the shell.
 * Items meant to be found must therefore be added before StartShell. Commands are sent
 * synchronously, while the end of a scan is awaited by pumping messages, and the remaining methods
 * read the results from the shared shell and scan state.
 */
#include "app/shell/tests/scan_fixture.h"

#include <commctrl.h>

#include <algorithm>

#include "app/log/write_log.h"
#include "app/messaging/csms.h"
#include "app/shell/menu_bar.h"
#include "app/shell/scan_session.h"
#include "app/shell/shell_state.h"
#include "platform/mapi/mapi_store_file.h"
#include "shared/service_settings/service_settings.h"
#include "shared/text/utf.h"
#include "shared/virusdb/crc16.h"
#include "shared/virusdb/definition_import.h"
#include "shared/virusdb/signature_rules.h"
#include "shared/virusdb/virus_db.h"
#include "testsupport/screen_capture.h"
#include "testsupport/test_support.h"

namespace shelltest {

namespace {

std::string Narrow(const std::wstring& s) { return halvex::Utf16ToUtf8(AsU16(s.c_str())); }

// Every message of the Inbox goes, so each test counts only its own.
void EmptyInbox() {
  CSMS sms;
  if (!sms.Open()) return;
  IMAPIFolder* inbox = sms.OpenFolder(L"Inbox", nullptr);
  sms.EmptyFolder(inbox);
  sms.ReleaseFolder(inbox);
}

}  // namespace

void ScanFixture::SetUp() {
  // GTEST_SKIP leaves SetUp at once, so nothing is written to a machine without this folder.
  if (GetFileAttributesW(L"\\Windows") == INVALID_FILE_ATTRIBUTES) GTEST_SKIP() << "not run inside a device";
  MapiCreateStoreFile(MapiStoreFile(), MapiStandardStores());  // kept when the device has one
  ASSERT_TRUE(testsupport::ReplaceFileWhole("\\Windows\\StorageCards.txt", "Storage Card\n"));
  CreateDirectoryW(L"\\Storage Card", nullptr);
  EmptyInbox();
  records_.clear();
}

void ScanFixture::TearDown() { shell_.reset(); }

void ScanFixture::Plant(const std::wstring& path, const std::string& bytes, const char16_t* name) {
  ASSERT_TRUE(testsupport::WriteFile(Narrow(path), bytes)) << Narrow(path);
  if (!name) return;
  CCrc16 crc;
  std::vector<uint8_t> work(4096);
  virusdb::Signature signature;
  ASSERT_TRUE(virusdb::FileSignature(crc, AsU16(path.c_str()), work.data(), &signature)) << Narrow(path);
  // The signature is computed from the file just written and is kept only here until BuildStore
  // runs.
  records_.push_back({signature.key, signature.check, name});
}

// The bytes go through a temporary file so that their signature is made just as for a planted one.
// The file is deleted again, or a whole-device scan would find it too.
void ScanFixture::RecordSignature(const std::string& bytes, const char16_t* name) {
  const std::wstring path = ProgramFile(L"signature.tmp");
  Plant(path, bytes, name);
  DeleteFileW(path.c_str());
}

void ScanFixture::StoreMessage(const std::wstring& text, const char16_t* name) {
  CSMS sms;
  ASSERT_TRUE(sms.Open());
  IMAPIFolder* inbox = sms.OpenFolder(L"Inbox", nullptr);
  ASSERT_NE(inbox, nullptr);
  SmsInfo info;
  CopyText(info.name, 32, L"Sender");
  CopyText(info.address, 32, L"+4912345");
  info.type = kSmsReceived;
  // The text is borrowed from the caller, not copied, and the pointer is cleared again after the
  // write.
  info.text = const_cast<WCHAR*>(text.c_str());
  EXPECT_TRUE(sms.WriteMessage(inbox, &info));
  info.text = nullptr;
  sms.ReleaseFolder(inbox);
  if (!name) return;
  CCrc16 crc;
  virusdb::Signature signature;
  ASSERT_TRUE(virusdb::TextSignature(crc, AsU16(text.c_str()), text.size(), &signature));
  records_.push_back({signature.key, signature.check, name});
}

// A store that cannot be opened also counts as 0.
unsigned ScanFixture::InboxCount() {
  CSMS sms;
  if (!sms.Open()) return 0;
  IMAPIFolder* inbox = sms.OpenFolder(L"Inbox", nullptr);
  ULONG total = 0, unread = 0;
  sms.GetMessageCounts(inbox, &total, &unread);
  sms.ReleaseFolder(inbox);
  return total;
}

void ScanFixture::StartShell(const ConfigImage& config, int answer) {
  BuildStore();
  // A failed ASSERT in BuildStore returns only from BuildStore, so the failure has to be looked
  // for here.
  if (HasFatalFailure()) return;
  ASSERT_TRUE(WriteConfig(config));
  BoxAnswerer answerer(answer);
  // The new shell is constructed before reset destroys an old one, so a test that starts several
  // shells must reset shell_ between them.
  shell_.reset(new RunningShell());
  ASSERT_TRUE(shell_->started());
}

void ScanFixture::BuildStore() {
  // The volume also holds the event log, which an earlier test may keep
  // open: the signatures are added to whatever the store holds already.
  const std::wstring volume = ProgramFile(L"HalvexDB.cdb");
  const std::wstring script = ProgramFile(L"scan-test-script.txt");
  std::u16string text;
  ASSERT_TRUE(virusdb::FormatScript(records_, &text));
  const std::string scrambled = virusdb::ScrambleScript(text, halvex::kDefaultScrambleKey);
  ASSERT_TRUE(testsupport::WriteFile(Narrow(script), scrambled));
  const int built =
      virusdb::BuildDefinitionStoreAt(AsU16(volume.c_str()), AsU16(script.c_str()), halvex::kDefaultScrambleKey);
  if (built == kStorePresent) {
    // The script is written anew so that the append reads all of it, whatever the build attempt
    // did to the file.
    ASSERT_TRUE(testsupport::WriteFile(Narrow(script), scrambled));
    // Records the store holds already (from an earlier test) are not added again.
    ASSERT_GE(virusdb::AppendDefinitionsAt(AsU16(volume.c_str()), AsU16(script.c_str()), halvex::kDefaultScrambleKey),
              0);
  } else {
    ASSERT_EQ(built, kStoreBuilt);
  }
  DeleteFileW(script.c_str());
}

void ScanFixture::Command(UINT id, HWND to) {
  SendMessageW(to ? to : g_shell.mainScreen, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

void ScanFixture::WaitForScanEnd() {
  // At most 3000 rounds of PumpMessages(20), about a minute. Pumping is essential: the scan
  // thread's completion message needs this thread to answer.
  for (int i = 0; i < 3000 && g_shell.scanRunning; ++i) PumpMessages(20);
  ASSERT_FALSE(g_shell.scanRunning) << "the scan did not end";
  PumpMessages(50);
}

std::map<std::wstring, uint32_t> ScanFixture::Rows() {
  const DetectionList& list = Scan().detections;
  std::map<std::wstring, uint32_t> rows;
  for (uint32_t i = 0; i < list.count(); ++i)
    rows[std::wstring(AsWide(list.name(i))) + L"@" + AsWide(list.item(i))] = list.status(i);
  return rows;
}

std::wstring ScanFixture::CellText(int row, int column) {
  return testsupport::ListCellText(Scan().view.window(), row, column);
}

void ScanFixture::FocusRow(int row) {
  LVITEMW item = {};
  item.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
  item.state = LVIS_FOCUSED | LVIS_SELECTED;
  SendMessageW(Scan().view.window(), LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
}

bool ScanFixture::MenuBarHas(UINT id) {
  HMENU menu = g_shell.menuBar ? RightMenu(g_shell.menuBar) : nullptr;
  // GetMenuState returns -1 for an id the menu does not have.
  return menu && GetMenuState(menu, id, MF_BYCOMMAND) != static_cast<UINT>(-1);
}

bool ScanFixture::Visible(UINT control) {
  HWND window = GetDlgItem(g_shell.mainScreen, control);
  // The control's own style bit is read because IsWindowVisible is also false when the parent is
  // hidden, as the main screen is while a result view is open.
  return window && (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE);
}

bool ScanFixture::Enabled(UINT control) {
  HWND window = GetDlgItem(g_shell.mainScreen, control);
  return window && IsWindowEnabled(window);
}

std::vector<std::string> LogRecordsOfLastScan(int code) {
  std::vector<std::string> found;
  // The trailing space keeps a shorter code from matching: 10 must not find "104 ...".
  const std::string prefix = std::to_string(code) + " ";
  for (const std::string& record : NewestLogRecords(200)) {
    // Records come newest first, so the first scan start met is that of the last scan, and
    // everything older is left out.
    if (record == "103 Virus scan") break;
    if (record.compare(0, prefix.size(), prefix) == 0) found.push_back(record);
  }
  return found;
}

}  // namespace shelltest
