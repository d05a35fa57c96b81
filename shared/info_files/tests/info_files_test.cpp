/*
 * Checks the reading and writing of the two information files against real files in temporary
 * folders, and the formatting of dotted versions. A test produces a file through WriteInfoFile or
 * as raw bytes from ScrambledText, then reads it into a record and compares the fields. Where
 * defaults are expected, the record is often filled with other values first, so that a field the
 * read skipped is noticed. The temporary files share one scramble key, except in the test that
 * reads with a different one.
 */
#include "shared/info_files/info_files.h"

#include <gtest/gtest.h>

#include <string>

#include "shared/messages/scramble.h"
#include "shared/service_settings/service_settings.h"
#include "shared/text/utf.h"
#include "testsupport/test_support.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using halvex::InfoFileKind;
using halvex::PublicInfo;
using halvex::UpdateInfo;

// Not zero, so the XOR changes every byte and a file written unscrambled cannot pass the byte
// comparison.
constexpr uint8_t kKey = 0x5A;

// A program folder in a fresh temporary folder, with its separator.
struct ProgramFolder {
  // Must stay before folder: members are initialized in the order of their declaration, and folder
  // is built from dir.path().
  testsupport::TempDir dir;
  std::u16string folder = testsupport::ToU16(dir.path() + "/");
  std::string File(InfoFileKind kind) const { return halvex::Utf16ToUtf8(halvex::InfoFilePath(folder, kind)); }
};

// Builds file contents without the encoder, so that the encoder can be compared with it. The zero
// is appended before the scrambling and therefore appears in the file as 0x5A, not as 0.
std::string ScrambledText(const std::string& text) {
  std::string bytes = text;
  bytes.push_back('\0');
  halvex::ScrambleBytes(&bytes, kKey);
  return bytes;
}

// Gives each field that a read fills a value other than its default. The target definition version
// is left out because reads do not touch it.
UpdateInfo Sentinels() {
  UpdateInfo info;
  info.local_definition_version = u"sentinel";
  info.local_module_version = u"sentinel";
  info.ad_version = u"sentinel";
  info.partner_version = u"sentinel";
  info.subscribe_info_version = u"sentinel";
  info.last_update = u"sentinel";
  info.component_flag = u"7";
  return info;
}

// Leaves out component_flag, which keeps its old value after a read error; callers check it
// themselves. The literals repeat the defaults of the header, so a changed default has to be
// changed here too.
void ExpectUpdateDefaults(const UpdateInfo& info) {
  EXPECT_EQ(info.local_definition_version, u"2007121201");
  EXPECT_EQ(info.local_module_version, u"2400200000");
  EXPECT_EQ(info.ad_version, u"2007121201");
  EXPECT_EQ(info.partner_version, u"2007121201");
  EXPECT_EQ(info.subscribe_info_version, u"2007121201");
  EXPECT_EQ(info.last_update, u"0000-00-00");
}

TEST(InfoFiles, NoFolderGivesEveryDefaultAndTheFirstWriteMakesIt) {
  ProgramFolder program;
  PublicInfo public_info;
  public_info.client_id = u"sentinel";
  UpdateInfo update_info = Sentinels();
  // Both reads run before anything has been written: success together with replaced sentinels
  // shows that a missing folder counts as a normal state.
  EXPECT_TRUE(halvex::ReadInfoFile(program.folder, &public_info, kKey));
  EXPECT_TRUE(halvex::ReadInfoFile(program.folder, &update_info, kKey));
  EXPECT_EQ(public_info.client_id, u"0");
  ExpectUpdateDefaults(update_info);
  EXPECT_EQ(update_info.component_flag, u"0");

  public_info.client_id = u"4711";
  // Nothing has made the folder up to here, so this write can only succeed by creating it.
  ASSERT_TRUE(halvex::WriteInfoFile(program.folder, public_info, kKey));
  EXPECT_GT(testsupport::FileSize(program.File(InfoFileKind::kPublic)), 0);
}

TEST(InfoFiles, WrittenFilesReadBackTheSameValues) {
  ProgramFolder program;
  PublicInfo public_out;
  // The two non-ASCII characters take two and three bytes in UTF-8, so the value comes back equal
  // only if both conversions are right.
  public_out.client_id = u"Client \u00e9\u4e2d 17";
  UpdateInfo update_out;
  update_out.local_definition_version = u"2007121201";  // not written
  // Differs from the local version above, so the value read back shows which of the two fields was
  // written.
  update_out.target_definition_version = u"2008013101";
  update_out.local_module_version = u"2400300000";
  update_out.ad_version = u"2008010101";
  update_out.partner_version = u"2008010202";
  update_out.subscribe_info_version = u"2008010303";
  // 19 units, within the 31 that last_update can hold, so the time of day survives too.
  update_out.last_update = u"2008-01-31 14:05:09";
  update_out.component_flag = u"1";
  ASSERT_TRUE(halvex::WriteInfoFile(program.folder, public_out, kKey));
  ASSERT_TRUE(halvex::WriteInfoFile(program.folder, update_out, kKey));

  PublicInfo public_in;
  UpdateInfo update_in;
  ASSERT_TRUE(halvex::ReadInfoFile(program.folder, &public_in, kKey));
  ASSERT_TRUE(halvex::ReadInfoFile(program.folder, &update_in, kKey));
  EXPECT_EQ(public_in.client_id, public_out.client_id);
  EXPECT_EQ(update_in.local_definition_version, u"2008013101");  // the target became the local version
  EXPECT_EQ(update_in.local_module_version, update_out.local_module_version);
  EXPECT_EQ(update_in.ad_version, update_out.ad_version);
  EXPECT_EQ(update_in.partner_version, update_out.partner_version);
  EXPECT_EQ(update_in.subscribe_info_version, update_out.subscribe_info_version);
  EXPECT_EQ(update_in.last_update, update_out.last_update);
  EXPECT_EQ(update_in.component_flag, update_out.component_flag);
}

TEST(InfoFiles, TheFileIsScrambledUtf8LinesWithTheirTerminator) {
  ProgramFolder program;
  PublicInfo info;
  info.client_id = u"12";
  ASSERT_TRUE(halvex::WriteInfoFile(program.folder, info, kKey));
  std::string bytes;
  ASSERT_TRUE(testsupport::ReadFile(program.File(InfoFileKind::kPublic), &bytes));
  // Compares the whole file: nine bytes of text and the scrambled zero, ten in all. A missing
  // terminator or an extra byte fails here.
  EXPECT_EQ(bytes, ScrambledText("UID: 12\r\n"));
}

TEST(InfoFiles, OverlongValuesAreCutToTheirFieldsBothWays) {
  ProgramFolder program;
  PublicInfo public_out;
  // Each value is longer than its field: 40 units are cut to 31, 20 to 15 and 5 to 3, always one
  // less than the field's width because the terminator takes a unit.
  public_out.client_id = std::u16string(40, u'9');
  UpdateInfo update_out;
  update_out.target_definition_version = std::u16string(20, u'1');
  update_out.component_flag = u"12345";
  ASSERT_TRUE(halvex::WriteInfoFile(program.folder, public_out, kKey));
  ASSERT_TRUE(halvex::WriteInfoFile(program.folder, update_out, kKey));
  PublicInfo public_in;
  UpdateInfo update_in;
  halvex::ReadInfoFile(program.folder, &public_in, kKey);
  halvex::ReadInfoFile(program.folder, &update_in, kKey);
  EXPECT_EQ(public_in.client_id, std::u16string(31, u'9'));
  EXPECT_EQ(update_in.local_definition_version, std::u16string(15, u'1'));
  EXPECT_EQ(update_in.component_flag, u"123");

  // A file made elsewhere with longer values reads cut as well.
  ASSERT_TRUE(testsupport::WriteFile(program.File(InfoFileKind::kPublic),
                                     ScrambledText("UID: " + std::string(100, '8') + "\r\n")));
  // In the first half a cut by the writer alone would give the same results. These 100 characters
  // bypass the writer, so the 31 that come back show the reader's own cut.
  halvex::ReadInfoFile(program.folder, &public_in, kKey);
  EXPECT_EQ(public_in.client_id, std::u16string(31, u'8'));
}

TEST(InfoFiles, ShortGarbledOrForeignFilesGiveDefaultsForWhatIsMissing) {
  // One row: the raw file bytes and the two fields the read must give. No row contains a module
  // version or a component flag, so the loop expects the defaults of those two each time.
  struct Case {
    const char* name;
    std::string bytes;
    const char16_t* definition_version;
    const char16_t* last_update;
  };
  // Plain text is garbled by the unscrambling ('L', 0x4C, becomes 0x16), so no key matches. The
  // cut row keeps 50 bytes: 36 of the first line, 13 of "Last-Update: " and one digit, with no
  // line end to close the value. In the 512-byte row the 500 spaces leave room for 12 characters,
  // one too few even for the key "Last-Update: ". In the last row the stray 0xC3 becomes one
  // U+FFFD and does not swallow the "\r" after it, so the line end is still found.
  const Case cases[] = {
      {"empty file", "", u"2007121201", u"0000-00-00"},
      {"one byte", std::string(1, '\x7f'), u"2007121201", u"0000-00-00"},
      {"unscrambled plain text", "Locale-VirusDb-Version: 2008013101\r\nLast-Update: 2008-01-31\r\n",
       u"2007121201", u"0000-00-00"},
      {"cut inside a value", ScrambledText("Locale-VirusDb-Version: 2008013101\r\nLast-Update: 2008").substr(0, 50),
       u"2008013101", u"0000-00-00"},
      {"keys in another order, unknown lines",
       ScrambledText("X: y\r\nLast-Update: 2008-02-02\r\nLocale-VirusDb-Version: 2008020201\r\n"), u"2008020201",
       u"2008-02-02"},
      {"a zero ends the text", ScrambledText(std::string("Locale-VirusDb-Version: 2008020201\r\n") + '\0' +
                                             "Last-Update: 2008-02-02\r\n"),
       u"2008020201", u"0000-00-00"},
      {"bytes past 512 are not read",
       ScrambledText(std::string(500, ' ') + "Last-Update: 2008-02-02\r\nLocale-VirusDb-Version: 2008020201\r\n"),
       u"2007121201", u"0000-00-00"},
      {"malformed UTF-8 stays apart from the keys",
       ScrambledText("\xff\xfeLocale-VirusDb-Version: 2008\xc3\r\n"), u"2008\uFFFD", u"0000-00-00"},
  };
  for (const Case& c : cases) {
    // A new folder for each row, so no row can read the file of the one before.
    ProgramFolder program;
    ASSERT_TRUE(halvex::WriteInfoFile(program.folder, PublicInfo{}, kKey));  // makes the folder
    ASSERT_TRUE(testsupport::WriteFile(program.File(InfoFileKind::kUpdate), c.bytes)) << c.name;
    UpdateInfo info = Sentinels();
    EXPECT_TRUE(halvex::ReadInfoFile(program.folder, &info, kKey)) << c.name;
    EXPECT_EQ(info.local_definition_version, c.definition_version) << c.name;
    EXPECT_EQ(info.last_update, c.last_update) << c.name;
    EXPECT_EQ(info.local_module_version, u"2400200000") << c.name;
    EXPECT_EQ(info.component_flag, u"0") << c.name;
  }
}

// Scrambling with 0x5A and unscrambling with 0x3C leaves each byte XORed with 0x66: 'U' (0x55)
// becomes '3' (0x33) and "UID: " is not found. The read still reports success, so a caller cannot
// recognize a wrong key by the return value.
TEST(InfoFiles, AWrongScrambleKeyReadsAsGarbage) {
  ProgramFolder program;
  PublicInfo info;
  info.client_id = u"99";
  ASSERT_TRUE(halvex::WriteInfoFile(program.folder, info, kKey));
  PublicInfo read;
  EXPECT_TRUE(halvex::ReadInfoFile(program.folder, &read, 0x3C));
  EXPECT_EQ(read.client_id, u"0");
}

// The default "0" stands for a missing key only. A line "UID: " with nothing after it gives an
// empty id, which is how a new installation's file differs from no file at all.
TEST(InfoFiles, AnEmptyClientIdIsAValueNotAMissingKey) {
  ProgramFolder program;
  PublicInfo info;
  info.client_id.clear();
  ASSERT_TRUE(halvex::WriteInfoFile(program.folder, info, kKey));
  PublicInfo read;
  ASSERT_TRUE(halvex::ReadInfoFile(program.folder, &read, kKey));
  EXPECT_EQ(read.client_id, u"");
}

#ifndef _WIN32
// A file that opens but cannot be read: a folder in its place.
TEST(InfoFiles, AReadErrorGivesDefaultsAndFailsOnlyForUpdateIni) {
  ProgramFolder program;
  ASSERT_TRUE(halvex::WriteInfoFile(program.folder, PublicInfo{}, kKey));
  ASSERT_EQ(mkdir(program.File(InfoFileKind::kUpdate).c_str(), 0700), 0);
  ASSERT_TRUE(testsupport::WriteFile(program.File(InfoFileKind::kPublic), ScrambledText("UID: 5\r\n")));
  UpdateInfo update = Sentinels();
  EXPECT_FALSE(halvex::ReadInfoFile(program.folder, &update, kKey));
  ExpectUpdateDefaults(update);
  EXPECT_EQ(update.component_flag, u"7");  // kept

  // mkdir fails on a name that exists, so the regular file has to go first.
  ASSERT_EQ(unlink(program.File(InfoFileKind::kPublic).c_str()), 0);
  ASSERT_EQ(mkdir(program.File(InfoFileKind::kPublic).c_str(), 0700), 0);
  PublicInfo public_info;
  // Not the default, so the "0" expected below must have been set by the read that met the error.
  public_info.client_id = u"sentinel";
  EXPECT_TRUE(halvex::ReadInfoFile(program.folder, &public_info, kKey));
  EXPECT_EQ(public_info.client_id, u"0");
}
#endif

TEST(InfoFiles, WritesFailWhenTheFileCannotBeMade) {
  ProgramFolder program;
  // A file where the folder "HalvexConfig" should be.
  ASSERT_TRUE(testsupport::WriteFile(halvex::Utf16ToUtf8(halvex::InfoFolderPath(program.folder)), "x"));
  // The path of each file now leads through a plain file, so neither can be created and both
  // overloads must return false.
  EXPECT_FALSE(halvex::WriteInfoFile(program.folder, PublicInfo{}, kKey));
  EXPECT_FALSE(halvex::WriteInfoFile(program.folder, UpdateInfo{}, kKey));
}

#ifdef HALVEX_INSTALLED_PROGRAM_FOLDER
// Built only when the build names an installed folder. That path must end with its separator,
// because InfoFilePath appends to it directly, and the files must have been scrambled with the
// default key.
TEST(InfoFiles, TheInstalledFilesHoldAnEmptyClientIdAndTheShippedVersion) {
  const std::u16string folder = testsupport::ToU16(HALVEX_INSTALLED_PROGRAM_FOLDER);
  // A missing file also reads with success, and the default definition version equals the shipped
  // one. Without these size checks the checks of "Update.ini" would pass with no file there.
  ASSERT_GT(testsupport::FileSize(halvex::Utf16ToUtf8(halvex::InfoFilePath(folder, InfoFileKind::kPublic))), 0);
  ASSERT_GT(testsupport::FileSize(halvex::Utf16ToUtf8(halvex::InfoFilePath(folder, InfoFileKind::kUpdate))), 0);
  PublicInfo public_info;
  UpdateInfo update = Sentinels();
  ASSERT_TRUE(halvex::ReadInfoFile(folder, &public_info, halvex::kDefaultScrambleKey));
  ASSERT_TRUE(halvex::ReadInfoFile(folder, &update, halvex::kDefaultScrambleKey));
  EXPECT_EQ(public_info.client_id, u"");
  EXPECT_EQ(update.local_definition_version, halvex::kShippedDefinitionVersion);
  EXPECT_EQ(update.local_module_version, u"2400200000");
  EXPECT_EQ(update.last_update, u"0000-00-00");
  EXPECT_EQ(update.component_flag, u"0");
}
#endif

// The inputs "1", "12" and "1234" end exactly where a point would follow, the places where a
// trailing point could slip in. Characters after the sixth do not appear in the result.
TEST(DottedVersion, PointsAfterTheFirstSecondAndFourthOfSixCharacters) {
  EXPECT_EQ(halvex::DottedVersion(u"2400200000"), u"2.4.00.20");
  EXPECT_EQ(halvex::DottedVersion(u"2400300000"), u"2.4.00.30");
  EXPECT_EQ(halvex::DottedVersion(u"123456"), u"1.2.34.56");
  EXPECT_EQ(halvex::DottedVersion(u"12345"), u"1.2.34.5");
  EXPECT_EQ(halvex::DottedVersion(u"1234"), u"1.2.34");
  EXPECT_EQ(halvex::DottedVersion(u"12"), u"1.2");
  EXPECT_EQ(halvex::DottedVersion(u"1"), u"1");
  EXPECT_EQ(halvex::DottedVersion(u""), u"");
}

}  // namespace
