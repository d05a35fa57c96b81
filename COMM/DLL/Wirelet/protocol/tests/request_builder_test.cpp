/*
 * Pins down the request text line by line: what each command sends, in which order, and how values
 * are cut to their widths. Fixture holds a full set of sample input and Build turns it into lines,
 * while CommonLines and Join make the expected list, so a case spells out just the tail of its
 * command. Further tests cover defaults for missing stored values, the size limit of the whole
 * text, the HTTP header block and the partner number.
 */
#include "COMM/DLL/Wirelet/protocol/request_builder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "COMM/DLL/Wirelet/protocol/service_protocol.h"
#include "shared/text/utf.h"
#include "testsupport/test_support.h"

namespace {

using service::BuildRequest;
using service::InstalledTool;
using service::RequestInput;

// Splits at each CR LF and drops it. A rest without a line end gets a mark in front, so "a\r\nb"
// gives "a" and "UNTERMINATED:b" and a request that lacks its final CR LF fails the comparison.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start != text.size()) lines.push_back("UNTERMINATED:" + text.substr(start));
  return lines;
}

struct Fixture {
  halvex::PublicInfo public_info;
  halvex::UpdateInfo update_info;
  std::vector<InstalledTool> tools;
  RequestInput input;
  explicit Fixture(int32_t command) {
    public_info.client_id = u"4711";
    update_info.local_definition_version = u"2008010101";
    update_info.target_definition_version = u"2008020202";
    update_info.local_module_version = u"2400200000";
    update_info.ad_version = u"2008010102";
    update_info.partner_version = u"2008010103";
    update_info.subscribe_info_version = u"2008010104";
    input.command = command;
    input.machine = u"HTC Touch";
    input.imei = u"356938035643809";
    input.imsi = u"460001234567890";
    input.sms_center = u"+8613800100500";
    input.connection_kind = u"CMNET";
    input.client_version = 307;
    input.partner_number = 12;
    // input points at the members beside it, so a test can still change tools or public_info
    // before Build. A copied Fixture would keep pointing into the one it was copied from.
    input.public_info = &public_info;
    input.update_info = &update_info;
    input.name = u"Li Lei";
    input.mail = u"li@example.com";
    input.telephone = u"13800000000";
    input.message = u"Works well.\r\nThanks";
    input.file_name = u"2008020202\\update.scrt";
    input.installed_tools = &tools;
  }
  std::vector<std::string> Build() const {
    std::string bytes;
    EXPECT_TRUE(BuildRequest(input, &bytes));
    return Lines(bytes);
  }
};

// The sixteen lines in front of every command's own fields, so a tail starts at index 16. Keys
// without a value must still be sent, as "Cell-ID: " shows.
std::vector<std::string> CommonLines(const std::string& command, const std::string& mandatory = "0") {
  return {"Protocol-Version: AV/2.4.00",
          "Command: " + command,
          "Mandatory-Request: " + mandatory,
          "Machine: HTC Touch",
          "Language: 1",
          "Country-Code: ",
          "IMEI: 356938035643809",
          "IMSI: 460001234567890",
          "UID: 4711",
          "SMS-Center: +8613800100500",
          "Cell-ID: ",
          "APN: CMNET",
          "Service-Id: ",
          "OS-Platform: 102",
          "Client-Version: 307",
          "Partner-Number: 12"};
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(BuildRequest, EveryCommandsLinesInOrder) {
  const std::vector<std::string> versions11 = {
      "Locale-VirusDb-Version: 2008010101", "Module-Version: 2400200000", "AD-Version: 2008010102",
      "Partner-Version: 2008010103", "Subscribe-Info-Version: 2008010104"};
  std::vector<std::string> versions12 = versions11;
  // Command 12 sends the same lines as 11 plus the target version, which goes directly behind the
  // local one.
  versions12.insert(versions12.begin() + 1, "Upper-VirusDb-Version: 2008020202");
  struct Case {
    int32_t command;
    std::vector<std::string> tail;
  };
  // The feedback message of 14 has a line break of its own and therefore fills two lines. Command
  // 18 sends the name field as its reason.
  const Case cases[] = {
      {11, versions11},
      {12, versions12},
      {16, versions11},
      {13, {"Last-File: 0", "File-Name: 2008020202\\update.scrt"}},
      {14, {"User-Message: Name: Li Lei", "Mail: li@example.com", "Tel: 13800000000", "Message: Works well.",
            "Thanks", "Halvex-Is-The-Best"}},
      {18, {"Uninstall-Reason: Li Lei"}},
      {25, {}},
      {26, {}},  // no installed tools: no key at all
      {27, {}},
  };
  for (const Case& c : cases) {
    Fixture f(c.command);
    EXPECT_EQ(f.Build(), Join(CommonLines(std::to_string(c.command)), c.tail)) << c.command;
  }
}

TEST(BuildRequest, MandatoryLastFileAndInstalledTools) {
  Fixture f(13);
  f.input.mandatory = true;
  f.input.last_file = true;
  EXPECT_EQ(f.Build(), Join(CommonLines("13", "1"), {"Last-File: 1", "File-Name: 2008020202\\update.scrt"}));

  for (int32_t command : {26, 27}) {
    Fixture t(command);
    // The key appears once, before the first tool; the next tool follows on a line of its own as
    // name#version.
    t.tools = {{u"KillerA", u"3"}, {u"KillerB", u"2008"}};
    EXPECT_EQ(t.Build(), Join(CommonLines(std::to_string(command)),
                              {"Installed-SpecialKiller: KillerA#3", "KillerB#2008"}));
  }
}

TEST(BuildRequest, MissingStoredValuesGiveTheInformationFileDefaults) {
  Fixture f(11);
  f.input.public_info = nullptr;
  f.input.update_info = nullptr;
  const std::vector<std::string> lines = f.Build();
  // Index 8 is the UID among the common lines; 16 and 17 are the first two lines of the tail.
  EXPECT_EQ(lines[8], "UID: 0");
  EXPECT_EQ(lines[16], "Locale-VirusDb-Version: 2007121201");
  EXPECT_EQ(lines[17], "Module-Version: 2400200000");
}

TEST(BuildRequest, ValuesAreCutToTheirWidthsAndTheBodyIsUtf8) {
  Fixture f(14);
  // Longer than the 128 units of the machine field. Widths include a terminator, so 127 characters
  // remain.
  const std::u16string long_machine(300, u'M');
  const std::u16string long_message = std::u16string(2000, u'\u4e2d');
  f.input.machine = long_machine;
  f.input.message = long_message;
  std::string bytes;
  ASSERT_TRUE(BuildRequest(f.input, &bytes));
  const std::vector<std::string> lines = Lines(bytes);
  EXPECT_EQ(lines[3], "Machine: " + std::string(127, 'M'));
  std::string expected_message = "Message: ";
  // The cut is made in UTF-16 units before the conversion: 1023 characters remain and become 3069
  // bytes, with no character split.
  for (int i = 0; i < 1023; ++i) expected_message += "\xe4\xb8\xad";  // U+4E2D in UTF-8
  EXPECT_EQ(lines[19], expected_message);
  EXPECT_EQ(lines.back(), "Halvex-Is-The-Best");
}

TEST(BuildRequest, TheLargestFeedbackFitsAndToolsThatDoNotAreLeftOut) {
  Fixture f(14);
  const std::u16string wide(2000, u'x');
  // Every text is longer than its field, so each one fills its width and the request becomes as
  // long as a feedback can get.
  f.input.machine = f.input.imei = f.input.imsi = f.input.sms_center = f.input.connection_kind = wide;
  f.input.name = f.input.mail = f.input.telephone = f.input.message = wide;
  f.public_info.client_id = wide;
  // These two have the longest decimal forms of their types, 11 and 20 characters.
  f.input.client_version = INT32_MIN;
  f.input.partner_number = UINT64_MAX;
  std::u16string text;
  ASSERT_TRUE(service::BuildRequestText(f.input, &text));
  // Strictly less, because the 2048 units include the terminator.
  EXPECT_LT(text.size(), service::kRequestUnits);

  Fixture t(27);
  // Name and version are cut to 31 and 17 units, so a tool line takes 31 + 1 + 17 + 2 = 51 units.
  // A hundred of them need 5100, far more than the request holds. The letters run from a to z in
  // turn, which lets the last line tell its place in the list.
  for (int i = 0; i < 100; ++i) t.tools.push_back({std::u16string(40, u'a' + i % 26), std::u16string(20, u'9')});
  ASSERT_TRUE(service::BuildRequestText(t.input, &text));
  EXPECT_LT(text.size(), service::kRequestUnits);
  const std::vector<std::string> lines = Lines(halvex::Utf16ToUtf8(text));
  const size_t tool_lines = lines.size() - CommonLines("27").size();
  EXPECT_GT(tool_lines, 10u);
  EXPECT_LT(tool_lines, 100u);
  // The last line must be complete and belong to the tool at index tool_lines - 1: tools are left
  // out from the end, and none is sent in part.
  EXPECT_EQ(lines.back(), std::string(31, 'a' + (tool_lines - 1) % 26) + "#" + std::string(17, '9'));
}

TEST(BuildHeaders, TheFixedBlockWithTheBodyLength) {
  EXPECT_EQ(service::BuildHeaders(1234),
            u"Connection: close\r\nUser-agent: Halvex Update Client/2.2\r\nAccept: text/plain\r\n"
            u"Accept-language: en\r\nContent-Length: 1234\r\nContent-Type: text/plain\r\n\r\n");
  EXPECT_NE(service::BuildHeaders(0).find(u"Content-Length: 0\r\n"), std::u16string::npos);
  // The greatest length has 20 digits, and even then the block stays within 200 units.
  EXPECT_LE(service::BuildHeaders(UINT64_MAX).size(), 200u);
}

TEST(PartnerNumber, LeadingDigitsOfTheFirstSixteenBytes) {
  struct Case {
    std::string bytes;
    uint64_t number;
  };
  // Reading stops at the first character that is not a digit, so "0077x9" gives 77 and a leading
  // blank gives 0. Of the twenty digits only the first sixteen count.
  const Case cases[] = {
      {"1234", 1234},
      {"56\r\n", 56},
      {"0077x9", 77},
      {"", 0},
      {"abc", 0},
      {" 12", 0},
      {"12345678901234567890", 1234567890123456},
  };
  for (const Case& c : cases) EXPECT_EQ(service::PartnerNumberFromBytes(c.bytes), c.number) << c.bytes;

  testsupport::TempDir dir;
  // The folder is passed with its trailing slash; the reader adds the rest of the path.
  const std::u16string folder = testsupport::ToU16(dir.path() + "/");
  // A missing file gives 0, the same as a file that does not start with a digit.
  EXPECT_EQ(service::ReadPartnerNumber(folder), 0u);  // no file
  ASSERT_TRUE(std::filesystem::create_directory(dir.path() + "/HalvexConfig"));
  ASSERT_TRUE(testsupport::WriteFile(dir.path() + "/HalvexConfig/HalvexPartner.ini", "31415926535897932384"));
  EXPECT_EQ(service::ReadPartnerNumber(folder), 3141592653589793u);
}

}  // namespace
