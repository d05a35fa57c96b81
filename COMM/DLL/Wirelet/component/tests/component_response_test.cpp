/*
 * Runs the component answer parser on texts put together from shared pieces: a head with protocol,
 * command and version, one sample element for each kind of action, and an optional tail for
 * messages. Answer joins them into a complete response. The tests cover which attributes each
 * action needs, where values end, how long ones are cut, and which gaps are tolerated or make the
 * whole answer fail.
 */
#include "COMM/DLL/Wirelet/component/component_response.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using component::ComponentEntry;
using component::ComponentList;
using component::ParseComponentResponse;

// Keeps only the low byte of each unit, which is enough for the ASCII rows printed when a check
// fails.
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// The marker in front shows that text before the first key is ignored. The declaration carries a
// version attribute of its own, which must not be taken for the one in the Latest element.
const std::u16string kHead =
    u"MARKER-0123456789<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Response>\r\n"
    u"\t<Protocol>1.0.1</Protocol>\r\n\t<Command>6</Command>\r\n"
    u"\t<Latest version=\"2401200000\"/>\r\n";

// files must hold complete elements with their line ends; tail lands after the Components element,
// where the messages go.
std::u16string Answer(const std::u16string& files, const std::u16string& tail = u"") {
  return kHead + u"\t<Components necessary=\"1\">\r\n" + files + u"\t</Components>\r\n" + tail + u"</Response>";
}

// No dst here, since an entry with action "2" does not need one. The action stands last so that
// its closing quote meets the "/>".
const std::u16string kInstall =
    u"\t\t<File name=\"Update.cab\" length=\"1000\" src=\"http://127.0.0.1:8297/components/Update.cab\" "
    u"action=\"2\"/>\r\n";
// Its 24 bytes and the 1000 of kInstall make the total of 1024 checked below.
const std::u16string kKeep =
    u"\t\t<File name=\"Extra.dll\" length=\"24\" src=\"http://127.0.0.1:8297/components/Extra.dll\" "
    u"dst=\"\\Windows\" action=\"1\"/>\r\n";
// Neither length nor src is given, which only action "3" allows.
const std::u16string kNothing = u"\t\t<File name=\"Same.dll\" dst=\"\\Windows\" action=\"3\"/>\r\n";

TEST(ComponentResponse, ReadsEveryEntryInOrder) {
  ComponentList list;
  ASSERT_TRUE(ParseComponentResponse(Answer(kInstall + kKeep + kNothing), &list));
  EXPECT_EQ(list.command, 6);
  // Only "240120" of the ten digits in the head is used, and the dots are put in by the parser.
  EXPECT_EQ(list.latest, u"2.4.01.20");
  EXPECT_EQ(list.necessary, u"1");
  ASSERT_EQ(list.entries.size(), 3u);
  const ComponentEntry& install = list.entries[0];
  EXPECT_EQ(install.action, u"2");
  EXPECT_EQ(install.name, u"Update.cab");
  EXPECT_EQ(install.length, 1000u);
  EXPECT_EQ(install.source, u"http://127.0.0.1:8297/components/Update.cab");
  EXPECT_EQ(install.destination, u"");  // not read for an installed cabinet
  const ComponentEntry& keep = list.entries[1];
  EXPECT_EQ(keep.action, u"1");
  EXPECT_EQ(keep.name, u"Extra.dll");
  EXPECT_EQ(keep.length, 24u);
  EXPECT_EQ(keep.destination, u"\\Windows");
  const ComponentEntry& nothing = list.entries[2];
  EXPECT_EQ(nothing.action, u"3");
  EXPECT_EQ(nothing.length, 0u);
  EXPECT_EQ(nothing.source, u"");
  EXPECT_EQ(list.total_length, 1024u);  // action "3" counts nothing
  EXPECT_EQ(component::ComponentQuestion(list),
            u"Latest Components is 2.4.01.20, need to download 3 files, this update is necessary. continue?");
}

TEST(ComponentResponse, AnActionThatIsNotLastRunsToTheElementsEnd) {
  ComponentList list;
  const std::u16string file =
      u"<File action=\"2\" name=\"A.cab\" length=\"5\" src=\"http://h/a\" dst=\"d\" />\r\n";
  // The action value runs to the first quote and "/>": not "2" nor "3".
  ASSERT_TRUE(ParseComponentResponse(Answer(u"<File action=\"2\" name=\"A.cab\" length=\"5\" src=\"http://h/a\" "
                                            u"dst=\"d\" x=\"y\"/>\r\n"),
                                     &list));
  // The long action value is neither "3" nor "2", so length, src and dst are all required. The
  // extra x attribute gives dst the quote and blank that end its value.
  ASSERT_EQ(list.entries.size(), 1u);
  EXPECT_EQ(list.entries[0].action, u"2\" name=\"A.cab\" length=\"5\" src=\"http://h/a\" dst=\"d\" x=\"y");
  EXPECT_EQ(list.entries[0].name, u"A.cab");
  EXPECT_EQ(list.entries[0].destination, u"d");
  EXPECT_EQ(list.total_length, 5u);
  // Without a quote right before "/>" the action has no end: broken.
  EXPECT_FALSE(ParseComponentResponse(Answer(file), &list));
}

// The same element given twice yields two entries; duplicates are not merged.
TEST(ComponentResponse, OnlyNothingToFetchGivesATotalOfZero) {
  ComponentList list;
  ASSERT_TRUE(ParseComponentResponse(Answer(kNothing + kNothing), &list));
  EXPECT_EQ(list.entries.size(), 2u);
  EXPECT_EQ(list.total_length, 0u);
}

TEST(ComponentResponse, AnotherCommandReadsNoEntries) {
  ComponentList list;
  std::u16string text = Answer(kInstall);
  // The 10 characters replaced are "<Command>" and its digit, so the closing tag stays in place.
  text.replace(text.find(u"<Command>6"), 10, u"<Command>7");
  ASSERT_TRUE(ParseComponentResponse(text, &list));
  EXPECT_EQ(list.command, 7);
  EXPECT_TRUE(list.entries.empty());
  EXPECT_EQ(list.total_length, 0u);
}

TEST(ComponentResponse, MessagesAreCollectedByType) {
  ComponentList list;
  ASSERT_TRUE(ParseComponentResponse(
      Answer(kKeep, u"<Message type=\"3\">Hold on</Message><Message type=\"1\">News</Message>"), &list));
  // The built-in text comes first because the command is 6, and the server's own wait text follows
  // it.
  const std::vector<std::u16string> wait = {u"Updating components needs some time, please wait patiently...",
                                            u"Hold on"};
  EXPECT_EQ(list.wait_messages, wait);
  EXPECT_EQ(list.other_messages, std::vector<std::u16string>{u"News"});
}

TEST(ComponentResponse, LongValuesAreCutToTheirFields) {
  ComponentList list;
  // The name is cut from 100 to 63 characters, because its width of 64 counts a terminator. In the
  // same way the 309 characters of the source become 255 and the 80 of the destination 63.
  const std::u16string name(100, u'n');
  const std::u16string file = u"<File name=\"" + name + u"\" length=\"99999999999\" src=\"http://h/" +
                              std::u16string(300, u's') + u"\" dst=\"" + std::u16string(80, u'd') +
                              u"\" action=\"1\"/>";
  ASSERT_TRUE(ParseComponentResponse(Answer(file), &list));
  ASSERT_EQ(list.entries.size(), 1u);
  EXPECT_EQ(list.entries[0].name, std::u16string(63, u'n'));
  EXPECT_EQ(list.entries[0].source.size(), 255u);
  EXPECT_EQ(list.entries[0].destination.size(), 63u);
  EXPECT_EQ(list.entries[0].length, 0xFFFFFFFFu);  // 32 bits at most
}

// Each row breaks one rule of the format. In "name last" the action runs on to the element's end,
// and the name is still found, but no quote and blank follow it. "no src" uses action "2", which
// needs a source but no destination.
TEST(ComponentResponse, BrokenAnswersFail) {
  const struct {
    const char* what;
    std::u16string text;
  } rows[] = {
      {"empty", u""},
      {"no protocol", u"<Command>6</Command>"},
      {"protocol not closed", u"<Protocol>1.0.1<Command>6</Command>"},
      {"no command", u"<Protocol>1.0.1</Protocol>"},
      {"no name", Answer(u"<File length=\"1\" src=\"http://h/a\" dst=\"d\" action=\"1\"/>")},
      {"name last", Answer(u"<File length=\"1\" src=\"http://h/a\" dst=\"d\" action=\"1\" name=\"a\"/>")},
      {"no length", Answer(u"<File name=\"a\" src=\"http://h/a\" dst=\"d\" action=\"1\"/>")},
      {"no src", Answer(u"<File name=\"a\" length=\"1\" dst=\"d\" action=\"2\"/>")},
      {"no dst to keep", Answer(u"<File name=\"a\" length=\"1\" src=\"http://h/a\" action=\"1\"/>")},
      {"no action", Answer(u"<File name=\"a\" length=\"1\" src=\"http://h/a\" dst=\"d\"/>")},
      // The second element lacks its action: the first one's is the only one.
      {"one action for two", Answer(kKeep + u"<File name=\"b\" length=\"1\" src=\"x\" dst=\"d\" />")},
      // An attribute of the next element never stands in for a missing one.
      {"name of the next", Answer(u"<File length=\"1\" src=\"x\" dst=\"d\" action=\"1\"/>" + kKeep)},
  };
  for (const auto& row : rows) {
    ComponentList list;
    list.command = 99;
    EXPECT_FALSE(ParseComponentResponse(row.text, &list)) << row.what << ": " << Narrow(row.text);
    // In "one action for two" the first element parses well before the second fails, so this also
    // shows that entries already read are dropped.
    EXPECT_TRUE(list.entries.empty()) << row.what;
  }
}

// With no necessary attribute to move past, the search for elements starts right after the command
// element and still finds the one entry.
TEST(ComponentResponse, VersionAndNecessaryMayBeMissing) {
  ComponentList list;
  ASSERT_TRUE(ParseComponentResponse(u"<Protocol>1.0.1</Protocol><Command>6</Command>" + kKeep, &list));
  EXPECT_EQ(list.latest, u"");
  EXPECT_EQ(list.necessary, u"");
  EXPECT_EQ(list.entries.size(), 1u);
}

}  // namespace
