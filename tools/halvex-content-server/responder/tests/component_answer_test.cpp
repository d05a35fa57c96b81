// The component servlet's answer, read back with the handset's own parse.
#include "tools/halvex-content-server/responder/component_answer.h"

#include <gtest/gtest.h>

#include "COMM/DLL/Wirelet/component/component_request.h"
#include "COMM/DLL/Wirelet/component/component_response.h"
#include "shared/text/utf.h"
#include "tools/halvex-content-server/responder/tests/catalog_fixture.h"

namespace {

using component::ComponentList;

constexpr char kBase[] = "http://127.0.0.1:8297";

// Uses the handset's own builder, so the server has to understand exactly what a handset sends.
// The result is UTF-8 because that is the form ComponentAnswer is given.
std::string HandsetRequest() {
  component::ComponentRequestInput input;
  input.machine = u"HTC Touch";
  input.imsi = u"460001234567890";
  return halvex::Utf16ToUtf8(component::BuildComponentRequest(input));
}

// A failed parse is recorded with the answer's text but does not stop the test; the list is
// returned as far as it was filled.
ComponentList Parsed(const std::string& answer) {
  ComponentList list;
  EXPECT_TRUE(component::ParseComponentResponse(halvex::Utf8ToUtf16(answer), &list)) << answer;
  return list;
}

TEST(ComponentAnswer, OffersEveryComponentOfTheCatalog) {
  TempCatalog catalog;
  catalog.Put("components/Update.cab", std::string(1000, 'c'));
  catalog.Put("components/Update.cab.sig", std::string(256, 's'));
  // The literal has 23 characters, and its terminating null is not written, so the length expected
  // below is 23.
  catalog.Put("components/Extra.dll", "24 bytes of a library..");
  catalog.Put("module-version.txt", "2401200000\n");
  std::string summary;
  const ComponentList list = Parsed(content::ComponentAnswer(HandsetRequest(), content::CCatalog(catalog.root),
                                                             kBase, &summary));
  EXPECT_EQ(list.command, 6);
  // 2401200000 is split as 2, 4, 01 and 20, and the last four digits are not shown.
  EXPECT_EQ(list.latest, u"2.4.01.20");
  EXPECT_EQ(list.necessary, u"1");
  ASSERT_EQ(list.entries.size(), 2u);  // names ascending, no signature
  EXPECT_EQ(list.entries[0].name, u"Extra.dll");
  // The action differs between the two files: 1 for the .dll here and 2 for the .cab below.
  EXPECT_EQ(list.entries[0].action, u"1");
  EXPECT_EQ(list.entries[0].length, 23u);
  EXPECT_EQ(list.entries[0].source, u"http://127.0.0.1:8297/components/Extra.dll");
  EXPECT_EQ(list.entries[1].name, u"Update.cab");
  EXPECT_EQ(list.entries[1].action, u"2");
  EXPECT_EQ(list.entries[1].length, 1000u);
  EXPECT_EQ(list.entries[1].source, u"http://127.0.0.1:8297/components/Update.cab");
  // 23 + 1000; the 256 bytes of the signature are not counted.
  EXPECT_EQ(list.total_length, 1023u);
  EXPECT_EQ(summary, "2 components");
}

TEST(ComponentAnswer, NamesTheAnswerCannotCarryAreLeftOut) {
  TempCatalog catalog;
  // Apart from the hidden file, each name holds one character that has a meaning of its own in XML
  // or in a web address, where the name would have to stand unescaped.
  for (const char* name : {"a b.cab", "q\"uote.cab", "amp&.cab", "lt<.cab", "pct%41.cab", "hash#.cab", "ask?.cab",
                           ".hidden.cab"}) {
    catalog.Put(std::string("components/") + name, "x");
  }
  catalog.Put("components/" + std::string(64, 'n'), "too long");
  // 63 characters is the longest name that is offered; the one with 64 above is left out.
  catalog.Put("components/" + std::string(63, 'n'), "longest");
  // Put creates folder.cab as a folder here, so a name ending in .cab is not enough to be listed.
  catalog.Put("components/folder.cab/inner", "a folder");
  std::string summary;
  const ComponentList list = Parsed(content::ComponentAnswer(HandsetRequest(), content::CCatalog(catalog.root),
                                                             kBase, &summary));
  ASSERT_EQ(list.entries.size(), 1u);
  EXPECT_EQ(list.entries[0].name, std::u16string(63, u'n'));
  EXPECT_EQ(list.latest, u"");  // no module version in the catalog
}

TEST(ComponentAnswer, AnEmptyCatalogHasNothingNew) {
  TempCatalog catalog;
  std::string summary;
  const ComponentList list = Parsed(content::ComponentAnswer(HandsetRequest(), content::CCatalog(catalog.root),
                                                             kBase, &summary));
  EXPECT_EQ(list.command, 6);
  EXPECT_TRUE(list.entries.empty());
  EXPECT_EQ(list.total_length, 0u);
  // With no entries the update is not marked necessary; the filled catalog above gives 1.
  EXPECT_EQ(list.necessary, u"0");
  EXPECT_EQ(summary, "nothing new");
}

TEST(ComponentAnswer, AnotherRequestIsAnsweredWithItsCommandOnly) {
  TempCatalog catalog;
  catalog.Put("components/Update.cab", "c");
  std::string request = HandsetRequest();
  // Both strings are ten characters long, so the rest of the request stays as it was. If the
  // builder stopped writing command 6, find would return npos and replace would throw.
  request.replace(request.find("<Command>6"), 10, "<Command>7");
  std::string summary;
  const std::string answer = content::ComponentAnswer(request, content::CCatalog(catalog.root), kBase, &summary);
  const ComponentList list = Parsed(answer);
  EXPECT_EQ(list.command, 7);
  // The catalog does hold a component, so this shows that it is held back for a foreign command.
  // The raw text is searched because the parsed list alone would not show a file element the
  // parser had skipped.
  EXPECT_EQ(answer.find("<File"), std::string::npos);
  // A request that cannot be read still gets an answer that parses, with command 0.
  EXPECT_EQ(Parsed(content::ComponentAnswer("not xml", content::CCatalog(catalog.root), kBase, &summary)).command, 0);
}

}  // namespace
