// Scans through the running shell: a device tree planted with infected and
// clean files, a storage card, cabinets and stored text messages, and a
// definition store made from the planted files' signatures.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/tests/shell_fixture.h"
#include "shared/virusdb/definition_script.h"

namespace shelltest {

class ScanFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes bytes to a device path and, with a name, records its signature.
  void Plant(const std::wstring& path, const std::string& bytes, const char16_t* name);
  // Records the signature of bytes (a cabinet member) without keeping a file.
  void RecordSignature(const std::string& bytes, const char16_t* name);
  // A text message in the Inbox; with a name its text is a signature.
  void StoreMessage(const std::wstring& text, const char16_t* name);
  // The Inbox's message count.
  unsigned InboxCount();

  // Builds the definition store from the recorded signatures and starts the
  // shell with the settings file.
  void StartShell(const ConfigImage& config, int answer = IDYES);
  // Adds the recorded signatures to the definition store.
  void BuildStore();
  void Command(UINT id, HWND to = nullptr);
  // Dispatches messages until the job's completion step has run.
  void WaitForScanEnd();

  // Rows of the detection list as "name@item" -> status.
  std::map<std::wstring, uint32_t> Rows();
  // Cell text of the detection view (through its display callbacks).
  std::wstring CellText(int row, int column);
  void FocusRow(int row);
  // Whether the right soft-key menu of the current menu bar has item id.
  bool MenuBarHas(UINT id);
  bool Visible(UINT control);
  bool Enabled(UINT control);

  std::vector<virusdb::DefinitionRecord> records_;
  std::unique_ptr<RunningShell> shell_;
};

// The log records with code written since the latest "103 Virus scan",
// newest first, as "code text".
std::vector<std::string> LogRecordsOfLastScan(int code);

}  // namespace shelltest
