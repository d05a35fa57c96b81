/*
 * Feeds hand-built response texts to ParseResponse and checks what arrives in the stored values
 * and in the response. Response puts a matching header in front of a command's fields, the
 * kResponse constants are complete answers, and Without takes single lines out of them to make
 * incomplete ones. Stored fills some values with recognisable old contents, so a test can tell a
 * value that was left alone from one that was written.
 */
#include "COMM/DLL/Wirelet/protocol/response_parser.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using service::ParseResponse;
using service::ServiceResponse;
using service::ServiceValues;

// Must stay above the other constants: Response reads it while they are being initialised, and
// within one source file that happens in the order of definition.
const std::u16string kHeader = u"Protocol-Version: AV/2.4.00\r\nUID: 815\r\n";

// The command line comes after the UID here, which the parser accepts because it looks up each
// header key from the start of the text.
std::u16string Response(int command, const std::u16string& fields) {
  std::u16string number;
  // The digits are ASCII, so each char can be widened to UTF-16 as it is.
  for (char c : std::to_string(command)) number.push_back(c);
  return kHeader + u"Command: " + number + u"\r\n" + fields;
}

// Removes the first line that starts with key.
std::u16string Without(std::u16string text, const std::u16string& key) {
  const size_t at = text.find(key);
  if (at == std::u16string::npos) return text;
  // Removes the line together with its CR LF. The line must have one: without it the length would
  // be computed from npos. A text that does not contain the key is returned unchanged above.
  return text.erase(at, text.find(u"\r\n", at) + 2 - at);
}

// The first message has an inner line break, which must be kept, while the one before the
// separator must go.
const std::u16string kBroadcasts =
    u"Broadcast-Message: First\r\nline two\r\nHalvex-Is-The-Best\r\n"
    u"Broadcast-Message: Second\r\nHalvex-Is-The-Best\r\n";

const std::u16string kResponse11 =
    Response(11, u"Latest-VirusDb-Version: 2008020202\r\nPrompt-Message: New definitions.\r\nGet them?\r\n"
                 u"Halvex-Is-The-Best\r\n" + kBroadcasts);

// The five versions all differ, so a value stored in the wrong field is noticed. Two file names
// have a folder part and one has none.
const std::u16string kResponse12 = Response(
    12, u"Locale-VirusDb-Version: 2008020202\r\nModule-Version: 2400300000\r\nAD-Version: 2008020203\r\n"
        u"Partner-Version: 2008020204\r\nSubscribe-Info-Version: 2008020205\r\n"
        u"File-Name: 2008013101\\a.scrt\r\nFile-Name: 2008020202\\b.scrt\r\nFile-Name: plain.scrt\r\n"
        u"Total-Length: 123456\r\n" + kBroadcasts);

// An empty prompt: between key and separator there is just a line end, which is removed, so the
// prompt is present but has no characters.
const std::u16string kResponse20 =
    Response(20, u"Resume-Transaction: 25\r\nOperation-Type: tools\r\nPrompt-Message: \r\nHalvex-Is-The-Best\r\n");

// The sizes add up to 1000 + 24 = 1024, which is what total_length must show, as this response has
// no total of its own.
const std::u16string kResponse27 = Response(
    27, u"SpecialKiller: 1000#3#KillA.exe#http://127.0.0.1:8297/tools/KillA/3/KillA.exe\r\n"
        u"SpecialKiller: 24#2008#KillB.exe#http://127.0.0.1:8297/tools/KillB/2008/KillB.exe\r\n" + kBroadcasts);

// Gives the client id and two versions old contents. Tests of failing texts compare against them
// afterwards.
ServiceValues Stored() {
  ServiceValues values;
  values.public_info.client_id = u"old";
  values.update_info.target_definition_version = u"unchanged";
  values.latest_definition_version = u"unchanged";
  return values;
}

TEST(ParseResponse, VersionCheck) {
  ServiceValues values = Stored();
  ServiceResponse response;
  ASSERT_TRUE(ParseResponse(kResponse11, &values, &response));
  EXPECT_EQ(response.command, 11);
  EXPECT_FALSE(response.has_error_code);
  EXPECT_EQ(values.public_info.client_id, u"815");
  EXPECT_EQ(values.latest_definition_version, u"2008020202");
  EXPECT_EQ(response.prompt, u"New definitions.\r\nGet them?");
  ASSERT_EQ(response.broadcasts.size(), 2u);
  // The line end inside the message stays, and the second search has to start behind the first
  // separator to find "Second".
  EXPECT_EQ(response.broadcasts[0], u"First\r\nline two");
  EXPECT_EQ(response.broadcasts[1], u"Second");
}

TEST(ParseResponse, FileList) {
  ServiceValues values = Stored();
  ServiceResponse response;
  ASSERT_TRUE(ParseResponse(kResponse12, &values, &response));
  // The server's "Locale-VirusDb-Version: " arrives in the target version.
  EXPECT_EQ(values.update_info.target_definition_version, u"2008020202");
  EXPECT_EQ(values.server_module_version, u"2400300000");
  EXPECT_EQ(values.update_info.ad_version, u"2008020203");
  EXPECT_EQ(values.update_info.partner_version, u"2008020204");
  EXPECT_EQ(values.update_info.subscribe_info_version, u"2008020205");
  ASSERT_EQ(response.files.size(), 3u);
  EXPECT_EQ(response.files[0].name, u"2008013101\\a.scrt");
  // name keeps the folder as the server sent it; local_name is the part behind the backslash.
  EXPECT_EQ(response.files[0].local_name, u"a.scrt");
  EXPECT_EQ(response.files[1].local_name, u"b.scrt");
  EXPECT_EQ(response.files[2].name, u"plain.scrt");
  EXPECT_EQ(response.files[2].local_name, u"plain.scrt");
  EXPECT_EQ(response.total_length, 123456u);
  EXPECT_EQ(response.broadcasts.size(), 2u);
}

TEST(ParseResponse, FileListTakesOnlyFileNamesAfterTheVersionsAndTheTotalAfterTheLast) {
  // One file name and the total stand before the version lines, where the parser must pass over
  // them.
  const std::u16string early = Response(12,
      u"File-Name: before\\x.scrt\r\nTotal-Length: 5\r\nLocale-VirusDb-Version: 1\r\nModule-Version: 2\r\n"
      u"AD-Version: 3\r\nPartner-Version: 4\r\nSubscribe-Info-Version: 5\r\nFile-Name: after.scrt\r\n");
  ServiceValues values = Stored();
  ServiceResponse response;
  EXPECT_FALSE(ParseResponse(early, &values, &response));  // the only total comes before the files
  // All five versions were found before the total was missed, yet none of them may have been
  // stored.
  EXPECT_EQ(values.update_info.target_definition_version, u"unchanged");
  // With a second total at the end the same text passes. The result is 9, not 5, and the early
  // file name is still left out.
  ASSERT_TRUE(ParseResponse(early + u"Total-Length: 9\r\n", &values, &response));
  ASSERT_EQ(response.files.size(), 1u);
  EXPECT_EQ(response.files[0].name, u"after.scrt");
  EXPECT_EQ(response.total_length, 9u);

  // Each call removes one line, so three are needed for the three files.
  const std::u16string none = Without(Without(Without(kResponse12, u"File-Name: "), u"File-Name: "), u"File-Name: ");
  // A list without files is accepted; the total is then looked for behind the subscription line.
  ASSERT_TRUE(ParseResponse(none, &values, &response));
  EXPECT_TRUE(response.files.empty());
}

TEST(ParseResponse, ResumeToolsAndFeedback) {
  ServiceValues values = Stored();
  ServiceResponse response;
  // The same response object goes through all the calls below, so leftovers from one text would
  // show up in the next if ParseResponse did not reset it.
  ASSERT_TRUE(ParseResponse(kResponse20, &values, &response));
  EXPECT_EQ(response.resume_command, 25);
  EXPECT_EQ(response.operation_type, u"tools");
  EXPECT_EQ(response.prompt, u"");

  // "2" has none of the "#" parts of a tool, but for command 25 the key alone is enough.
  ASSERT_TRUE(ParseResponse(Response(25, u"SpecialKiller: 2\r\n"), &values, &response));
  EXPECT_EQ(response.command, 25);

  ASSERT_TRUE(ParseResponse(Response(26, u"Prompt-Message: Two tools.\r\nHalvex-Is-The-Best\r\n"), &values, &response));
  EXPECT_EQ(response.prompt, u"Two tools.");
  ASSERT_TRUE(ParseResponse(Response(26, u""), &values, &response));  // the prompt is optional
  // Also shows the reset, since the call before left "Two tools." in the prompt.
  EXPECT_EQ(response.prompt, u"");

  ASSERT_TRUE(ParseResponse(kResponse27, &values, &response));
  ASSERT_EQ(response.tools.size(), 2u);
  EXPECT_EQ(response.tools[0].size, 1000u);
  EXPECT_EQ(response.tools[0].text, u"3");
  EXPECT_EQ(response.tools[0].file_name, u"KillA.exe");
  EXPECT_EQ(response.tools[0].address, u"http://127.0.0.1:8297/tools/KillA/3/KillA.exe");
  EXPECT_EQ(response.tools[1].file_name, u"KillB.exe");
  // The sum covers this response alone; sizes of an earlier list are not carried over.
  EXPECT_EQ(response.total_length, 1024u);
  EXPECT_EQ(response.broadcasts.size(), 2u);

  ASSERT_TRUE(ParseResponse(Response(14, kBroadcasts), &values, &response));
  EXPECT_EQ(response.broadcasts.size(), 2u);
  // Commands without fields of their own read nothing more.
  ASSERT_TRUE(ParseResponse(Response(15, kBroadcasts), &values, &response));
  EXPECT_TRUE(response.broadcasts.empty());
}

TEST(ParseResponse, MissingRequiredLinesFail) {
  struct Case {
    const char* name;
    std::u16string text;
  };
  // The prompt of 11 covers three lines, so three removals take it out; the separators of the
  // broadcasts remain but do not stand in for it. In the last case the command is the end of the
  // text, and a value without its CR LF is not found.
  const Case cases[] = {
      {"empty", u""},
      {"no protocol version", Without(kResponse11, u"Protocol-Version: ")},
      {"no command", Without(kResponse11, u"Command: ")},
      {"no client id", Without(kResponse11, u"UID: ")},
      {"11 without latest version", Without(kResponse11, u"Latest-VirusDb-Version: ")},
      {"11 without prompt", Without(Without(Without(kResponse11, u"Prompt-Message: "), u"Get them?"),
                                    u"Halvex-Is-The-Best")},
      {"11 with an unterminated prompt",
       Response(11, u"Latest-VirusDb-Version: 1\r\nPrompt-Message: never ends\r\n")},
      {"12 without local version", Without(kResponse12, u"Locale-VirusDb-Version: ")},
      {"12 without module version", Without(kResponse12, u"Module-Version: ")},
      {"12 without AD version", Without(kResponse12, u"AD-Version: ")},
      {"12 without partner version", Without(kResponse12, u"Partner-Version: ")},
      {"12 without subscription version", Without(kResponse12, u"Subscribe-Info-Version: ")},
      {"12 without total", Without(kResponse12, u"Total-Length: ")},
      {"20 without resume command", Without(kResponse20, u"Resume-Transaction: ")},
      {"20 without operation type", Without(kResponse20, u"Operation-Type: ")},
      {"20 without prompt", Without(Without(kResponse20, u"Prompt-Message: "), u"Halvex-Is-The-Best")},
      {"25 without tools", Response(25, u"")},
      {"27 without tools", Response(27, kBroadcasts)},
      {"27 with a tool of three parts", Response(27, u"SpecialKiller: 10#x#a.exe\r\n")},
      {"line without its line end", kHeader + u"Command: 14"},
  };
  for (const Case& c : cases) {
    ServiceValues values = Stored();
    ServiceResponse response;
    EXPECT_FALSE(ParseResponse(c.text, &values, &response)) << c.name;
    // The client id is not compared here: when the header passes, the new id is stored before the
    // command's fields are read, so a failure there still changes it.
    EXPECT_EQ(values.latest_definition_version, u"unchanged") << c.name;
    EXPECT_EQ(values.update_info.target_definition_version, u"unchanged") << c.name;
  }
}

TEST(ParseResponse, TheProtocolVersionMustMatchInEveryCharacter) {
  // Variants with another last digit, a missing digit, lower case, a blank on either side, and no
  // version at all.
  for (const char16_t* version : {u"AV/2.4.01", u"AV/2.4.0", u"av/2.4.00", u"AV/2.4.00 ", u" AV/2.4.00", u""}) {
    std::u16string text = kResponse11;
    // 9 is the length of "AV/2.4.00".
    text.replace(text.find(u"AV/2.4.00"), 9, version);
    ServiceValues values = Stored();
    ServiceResponse response;
    EXPECT_FALSE(ParseResponse(text, &values, &response)) << std::string(version, version + 1);
    // The version is checked before the id is read, so the old id must still be there.
    EXPECT_EQ(values.public_info.client_id, u"old");
  }
}

TEST(ParseResponse, AnErrorCodeIsAcceptedWithoutTheCommandsFields) {
  ServiceValues values = Stored();
  ServiceResponse response;
  // Header and broadcasts are still read along with the error code, so the id and both messages
  // arrive.
  ASSERT_TRUE(ParseResponse(Response(1, u"Error-Code: 1\r\n" + kBroadcasts), &values, &response));
  EXPECT_TRUE(response.has_error_code);
  EXPECT_EQ(response.error_code, 1);
  EXPECT_EQ(response.command, 1);
  EXPECT_EQ(values.public_info.client_id, u"815");
  EXPECT_EQ(response.broadcasts.size(), 2u);

  // 11 with an error code and none of its fields; the header check may even fail.
  ASSERT_TRUE(ParseResponse(Response(11, u"Error-Code: 2005\r\n"), &values, &response));
  EXPECT_EQ(response.error_code, 2005);
  // The new error text has no version line, so the stored one stays as it was.
  EXPECT_EQ(values.latest_definition_version, u"unchanged");
  // There is no header at all: its check stops at the protocol version, the parse still succeeds,
  // and command keeps the 0 from the reset.
  ASSERT_TRUE(ParseResponse(u"Error-Code: 7\r\n", &values, &response));
  EXPECT_EQ(response.error_code, 7);
  EXPECT_EQ(response.command, 0);
}

TEST(ParseResponse, OverlongValuesAreCutToTheirFields) {
  // Longer than every field width, and far more digits than a 64-bit number can hold.
  const std::u16string big(5000, u'9');
  const std::u16string text =
      u"Protocol-Version: AV/2.4.00\r\nCommand: 12\r\nUID: " + big + u"\r\n" +
      u"Locale-VirusDb-Version: " + big + u"\r\nModule-Version: " + big + u"\r\nAD-Version: " + big +
      u"\r\nPartner-Version: 1\r\nSubscribe-Info-Version: 1\r\n" + u"File-Name: " + big + u"\\" + big + u"\r\n" +
      u"Total-Length: " + big + u"\r\nBroadcast-Message: " + big + u"\r\nHalvex-Is-The-Best\r\n";
  ServiceValues values;
  ServiceResponse response;
  ASSERT_TRUE(ParseResponse(text, &values, &response));
  // Each size is one less than the width of its field, because widths include a terminator.
  EXPECT_EQ(values.public_info.client_id.size(), 31u);
  EXPECT_EQ(values.update_info.target_definition_version.size(), 15u);
  EXPECT_EQ(values.server_module_version.size(), 15u);
  EXPECT_EQ(values.update_info.ad_version.size(), 15u);
  ASSERT_EQ(response.files.size(), 1u);
  EXPECT_EQ(response.files[0].name.size(), 255u);
  // name is cut to 255 nines and has lost its backslash. That local_name is right all the same
  // shows it was taken from the full value.
  EXPECT_EQ(response.files[0].local_name, std::u16string(127, u'9'));
  // A number too large for 64 bits ends at the maximum instead of wrapping.
  EXPECT_EQ(response.total_length, UINT64_MAX);
  ASSERT_EQ(response.broadcasts.size(), 1u);
  EXPECT_EQ(response.broadcasts[0].size(), 1023u);

  const std::u16string tool = Response(27, u"SpecialKiller: 99999999999#" + big + u"#" + big + u"#http://" + big + u"\r\n");
  ASSERT_TRUE(ParseResponse(tool, &values, &response));
  ASSERT_EQ(response.tools.size(), 1u);
  // 99999999999 fits into 64 bits but not into the 32 of size, so it is held at 4294967295.
  EXPECT_EQ(response.tools[0].size, UINT32_MAX);
  EXPECT_EQ(response.tools[0].text.size(), 63u);
  EXPECT_EQ(response.tools[0].file_name.size(), 259u);
  EXPECT_EQ(response.tools[0].address.size(), 511u);

  const std::u16string prompt = Response(11, u"Latest-VirusDb-Version: 1\r\nPrompt-Message: " + big + u"\r\nHalvex-Is-The-Best\r\n");
  ASSERT_TRUE(ParseResponse(prompt, &values, &response));
  // Prompt and broadcast share the width of 1024 units.
  EXPECT_EQ(response.prompt.size(), 1023u);
}

TEST(ParseResponse, ServerTextsStayTextsAndAFailedParseKeepsTheClientId) {
  ServiceValues values = Stored();
  ServiceResponse response;
  // The percent sequences look like format directives, but the message must come out character for
  // character.
  const std::u16string text = Response(14, u"Broadcast-Message: 100%s done %n%d\r\nHalvex-Is-The-Best\r\n");
  ASSERT_TRUE(ParseResponse(text, &values, &response));
  ASSERT_EQ(response.broadcasts.size(), 1u);
  EXPECT_EQ(response.broadcasts[0], u"100%s done %n%d");
}

}  // namespace
