/*
 * Checks which settings lines are taken and which leave the default in place. Two tests use a path
 * in a temporary folder and so cover the file reading as well; the others hand their text straight
 * to the parser. Several expected defaults come from a default-made ServiceSettings, so those
 * checks follow a change of the built-in values.
 */
#include "shared/service_settings/service_settings.h"

#include <gtest/gtest.h>

#include "testsupport/test_support.h"

namespace {

using halvex::ParseServiceSettings;
using halvex::ServiceSettings;

TEST(ServiceSettings, MissingFileGivesDefaults) {
  testsupport::TempDir dir;
  // Nothing was written to the folder, so the read fails and the defaults come back.
  const ServiceSettings s = halvex::ReadServiceSettings(testsupport::ToU16(dir.File("Service.ini")));
  const ServiceSettings defaults;
  EXPECT_EQ(s.scramble_key, halvex::kDefaultScrambleKey);
  EXPECT_NE(s.scramble_key, 0);
  EXPECT_EQ(s.body_marker, defaults.body_marker);
  EXPECT_EQ(s.body_marker.size(), 16u);
  EXPECT_EQ(s.server_address, "http://127.0.0.1");
}

TEST(ServiceSettings, ReadsEveryKeyFromFile) {
  testsupport::TempDir dir;
  // One text combines the UTF-8 mark, a comment, CRLF ends, blanks around '=', an empty line and
  // an unknown key; none of them may disturb the five settings.
  ASSERT_TRUE(testsupport::WriteFile(dir.File("Service.ini"),
                                     "\xEF\xBB\xBF; maker settings\r\n"
                                     "ScrambleKey=0x3C\r\n"
                                     "BodyMarker=ABCDEFGHIJKLMNOP\r\n"
                                     "ServerWord = word\r\n"
                                     "\r\n"
                                     "ServerAddress=http://127.0.0.1:1\r\n"
                                     "SigningKey=abc123\r\n"
                                     "Unknown=1\r\n"));
  const ServiceSettings s = halvex::ReadServiceSettings(testsupport::ToU16(dir.File("Service.ini")));
  EXPECT_EQ(s.scramble_key, 0x3C);
  EXPECT_EQ(s.body_marker, "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(s.server_word, "word");
  EXPECT_EQ(s.server_address, "http://127.0.0.1:1");
  EXPECT_EQ(s.signing_key, "abc123");
}

TEST(ServiceSettings, ScrambleKeyValues) {
  // "99999999999" is refused at its third digit, when the value reaches 999, long before it could
  // overflow. "+5" and "-1" fail because a sign is not a digit.
  const struct {
    const char* value;
    int expected;  // -1: the default stays
  } cases[] = {
      {"0", 0},       {"255", 255},  {"17", 17},  {"0xff", 255}, {"0XA0", 0xA0}, {"0x0", 0},
      {"256", -1},    {"0x100", -1}, {"-1", -1},  {"", -1},      {"12a", -1},    {"0x", -1},
      {"0xG1", -1},   {"1 2", -1},   {"+5", -1},  {"0001", 1}, {"99999999999", -1},
  };
  for (const auto& c : cases) {
    const ServiceSettings s = ParseServiceSettings(std::string("ScrambleKey=") + c.value + "\n");
    const int expected = c.expected < 0 ? halvex::kDefaultScrambleKey : c.expected;
    EXPECT_EQ(s.scramble_key, expected) << "value '" << c.value << "'";
  }
}

TEST(ServiceSettings, BadValuesCountAsMissing) {
  const ServiceSettings defaults;
  const ServiceSettings s = ParseServiceSettings(
      "BodyMarker=short\nServerAddress=ftp://x\nServerWord=\nSigningKey=\nnot a line\n=x\n");
  EXPECT_EQ(s.body_marker, defaults.body_marker);
  EXPECT_EQ(s.server_address, defaults.server_address);
  EXPECT_EQ(s.server_word, defaults.server_word);
  EXPECT_EQ(s.signing_key, defaults.signing_key);
}

TEST(ServiceSettings, LastLineWithoutNewlineAndLaterKeyWins) {
  // Lines are applied in order to the same settings, so the second value overwrites the first.
  const ServiceSettings s = ParseServiceSettings("ScrambleKey=1\nScrambleKey=2");
  EXPECT_EQ(s.scramble_key, 2);
}

}  // namespace
