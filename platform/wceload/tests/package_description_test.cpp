// The package description reader: well-formed XML only, macros expanded
// for the chosen location, and every path and name checked before the
// installer acts on it.
#include <gtest/gtest.h>

#include <string>

#include "platform/wceload/package_description.h"
#include "platform/wceload/xml_reader.h"

namespace {

using halvex::wceload::PackageDescription;
using halvex::wceload::ParsePackageDescription;
using halvex::wceload::ParseXml;
using halvex::wceload::RegistryRoot;
using halvex::wceload::XmlElement;

// Raw string, so each backslash and each &quot; reaches the parser as written. The tests below
// depend on this exact text: one compares the result field by field, the other damages it one
// replacement at a time. Two of the four folder entries, %CE2% and %CE17%, deliberately have no
// MakeDir.
const char kGood[] = R"(<?xml version="1.0" encoding="utf-8"?>
<!-- a package -->
<wap-provisioningdoc>
  <characteristic type="Install">
    <parm name="InstallPhase" value="install"/>
    <parm name="AppName" value="Halvex Anti-Virus"/>
    <parm name="InstallDir" value="%CE1%\Halvex\Anti-Virus" translation="install"/>
    <parm name="SetupDLL" value="setup.dll"/>
  </characteristic>
  <characteristic type="FileOperation">
    <characteristic type="%InstallDir%" translation="install">
      <characteristic type="MakeDir"/>
      <characteristic type="HalvexPPC.exe" translation="install">
        <characteristic type="Extract"><parm name="Source" value="HalvexPPC.exe"/></characteristic>
      </characteristic>
    </characteristic>
    <characteristic type="%InstallDir%\HalvexConfig"><characteristic type="MakeDir"/></characteristic>
    <characteristic type="%CE2%">
      <characteristic type="HalvexSMSF.dll">
        <characteristic type="Extract">
          <parm name="Source" value="HalvexSMSF.dll"/><parm name="SelfRegister" value="1"/>
        </characteristic>
      </characteristic>
    </characteristic>
    <characteristic type="%CE17%">
      <characteristic type="Halvex Anti-Virus.lnk">
        <characteristic type="Shortcut"><parm name="Source" value="&quot;%InstallDir%\HalvexPPC.exe&quot;"/></characteristic>
      </characteristic>
    </characteristic>
  </characteristic>
  <characteristic type="Registry">
    <characteristic type="HKCU\Software\Halvex\Anti-Virus">
      <parm name="WMProgramPath" value="%CE11%" datatype="string"/>
      <parm name="Count" value="4294967295" datatype="integer"/>
    </characteristic>
  </characteristic>
</wap-provisioningdoc>
)";

// Parses the same text for two locations, and only paths built on %CE1% may differ. With an empty
// location %CE1%\Halvex\Anti-Virus becomes \Program Files\Halvex\Anti-Virus, and with \Storage
// Card that card name goes in front. The \Windows paths stay the same in both runs.
TEST(PackageDescriptionTest, ReadsEverythingAndExpandsTheMacrosForTheLocation) {
  struct Case {
    std::u16string location, install_dir;
  } cases[] = {
      {u"", u"\\Program Files\\Halvex\\Anti-Virus"},
      {u"\\Storage Card", u"\\Storage Card\\Program Files\\Halvex\\Anti-Virus"},
  };
  for (const Case& c : cases) {
    PackageDescription d;
    std::string error;
    ASSERT_TRUE(ParsePackageDescription(kGood, c.location, &d, &error)) << error;
    EXPECT_EQ(d.app_name, u"Halvex Anti-Virus");
    EXPECT_EQ(d.install_dir, c.install_dir);
    EXPECT_EQ(d.setup_dll, u"setup.dll");
    // Four folders although only two carry MakeDir: a folder that merely receives a file or a
    // shortcut is listed too. The ASSERT also guards the indexing below, since it leaves the test
    // when the count is wrong.
    ASSERT_EQ(d.folders.size(), 4u);
    EXPECT_EQ(d.folders[0], c.install_dir);
    EXPECT_EQ(d.folders[1], c.install_dir + u"\\HalvexConfig");
    EXPECT_EQ(d.folders[2], u"\\Windows");
    ASSERT_EQ(d.files.size(), 2u);
    EXPECT_EQ(d.files[0].folder, c.install_dir);
    EXPECT_EQ(d.files[0].name, u"HalvexPPC.exe");
    EXPECT_FALSE(d.files[0].self_register);
    EXPECT_EQ(d.files[1].folder, u"\\Windows");
    EXPECT_TRUE(d.files[1].self_register);
    ASSERT_EQ(d.shortcuts.size(), 1u);
    EXPECT_EQ(d.shortcuts[0].folder, u"\\Windows\\Start Menu");
    // The quotes come from the &quot; entities and stay part of the target, with %InstallDir%
    // expanded between them.
    EXPECT_EQ(d.shortcuts[0].target, u"\"" + c.install_dir + u"\\HalvexPPC.exe\"");
    ASSERT_EQ(d.keys.size(), 1u);
    // The key is stored without its HKCU prefix, which is reported separately as the root of each
    // value.
    EXPECT_EQ(d.keys[0].key, u"Software\\Halvex\\Anti-Virus");
    ASSERT_EQ(d.values.size(), 2u);
    EXPECT_EQ(d.values[0].root, RegistryRoot::kCurrentUser);
    EXPECT_EQ(d.values[0].name, u"WMProgramPath");
    EXPECT_EQ(d.values[0].text, u"\\Windows\\Start Menu\\Programs");
    EXPECT_TRUE(d.values[1].is_number);
    // 4294967295 is the largest unsigned 32-bit number, so this is the upper edge that must still
    // be accepted. The refusal test uses 4294967296, one more.
    EXPECT_EQ(d.values[1].number, 4294967295u);
  }
}

// Changes only the first occurrence. A missing pattern is reported here, because otherwise a case
// would quietly test the undamaged text after kGood was edited. EXPECT is used since gtest's
// ASSERT macros cannot stand in a function that returns a value.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Each case differs from kGood in one respect, so a refusal can be put down to that change. Some
// are broken as XML, such as the cut text, the unknown entity or the doubled attribute. Others are
// well-formed and must be caught by the checks on meaning, such as a path with "..", a drive
// letter or an integer of 4294967296.
TEST(PackageDescriptionTest, DamagedOrUnsafeDescriptionsAreRefused) {
  const std::string good = kGood;
  struct Case {
    std::string xml;
    const char* why;
  } cases[] = {
      {"", "empty"},
      {good.substr(0, good.size() / 2), "cut in half"},
      {Replace(good, "</wap-provisioningdoc>", "</wap>"), "mismatched end tag"},
      {Replace(good, "<wap-provisioningdoc>", "<other>") , "another root (and a mismatch)"},
      {Replace(good, "value=\"Halvex Anti-Virus\"", "value=\"Halvex\\..\""), "AppName with a separator"},
      {Replace(good, "%CE1%\\Halvex\\Anti-Virus", "%CE1%\\..\\Windows"), "install folder climbing out"},
      {Replace(good, "%CE1%\\Halvex\\Anti-Virus", "C:\\Halvex"), "a drive"},
      {Replace(good, "%CE1%\\Halvex\\Anti-Virus", "%CE9%\\Halvex"), "unknown macro"},
      {Replace(good, "<parm name=\"AppName\" value=\"Halvex Anti-Virus\"/>", ""), "no AppName"},
      {Replace(good, "type=\"HalvexPPC.exe\"", "type=\"..\\HalvexPPC.exe\""), "file name with a path"},
      {Replace(good, "value=\"HalvexSMSF.dll\"", "value=\"a\\b.dll\""), "member name with a path"},
      {Replace(good, "<parm name=\"Source\" value=\"HalvexPPC.exe\"/>", ""), "Extract without a Source"},
      {Replace(good, "HKCU\\Software", "HKU\\Software"), "unknown registry root"},
      {Replace(good, "value=\"4294967295\"", "value=\"4294967296\""), "integer out of range"},
      {Replace(good, "datatype=\"string\"", "datatype=\"binary\""), "unknown datatype"},
      {Replace(good, "&quot;%InstallDir%", "&bogus;%InstallDir%"), "unknown entity"},
      {Replace(good, "<!-- a package -->", "<!DOCTYPE x [<!ENTITY a \"b\">]>"), "a DOCTYPE"},
      {Replace(good, "type=\"Registry\"", "type=\"Registry\" type=\"x\""), "an attribute twice"},
      {Replace(good, "type=\"Registry\"", "type=\"Unknown\""), "unknown characteristic"},
  };
  for (const Case& c : cases) {
    PackageDescription d;
    // A value from before the call, which the parser has to clear even when it fails. Without it,
    // a parser that returned early and left its output alone would pass the check below.
    d.app_name = u"sentinel";
    std::string error;
    EXPECT_FALSE(ParsePackageDescription(c.xml, u"", &d, &error)) << c.why;
    EXPECT_FALSE(error.empty()) << c.why;
    EXPECT_TRUE(d.app_name.empty() && d.files.empty()) << c.why << ": nothing half-read is handed out";
  }
}

// Calls ParseXml directly. The one root and error are reused throughout: ParseXml resets root on
// entry, while error keeps the first reason it was given, so the later checks look only at the
// return value.
TEST(XmlReaderTest, EntitiesReferencesAndNestingLimits) {
  XmlElement root;
  std::string error;
  // Covers a byte-order mark, a single-quoted value, decimal and hexadecimal references, and an
  // entity in skipped text. The &apos; must yield an apostrophe without closing the value it
  // stands in.
  ASSERT_TRUE(ParseXml("\xEF\xBB\xBF<a x='&lt;&#65;&#x42;&amp;&apos;'>text &gt; <b/><!--c--></a>", &root, &error))
      << error;
  ASSERT_NE(root.Attribute("x"), nullptr);
  EXPECT_EQ(*root.Attribute("x"), "<AB&'");
  // Only <b/> counts as a child; the text and the comment leave nothing in the tree.
  EXPECT_EQ(root.children.size(), 1u);

  // 40 levels against a cap of 32. The tags balance, so depth is the only ground for refusal.
  std::string deep;
  for (int i = 0; i < 40; ++i) deep += "<a>";
  for (int i = 0; i < 40; ++i) deep += "</a>";
  EXPECT_FALSE(ParseXml(deep, &root, &error)) << "nesting is capped";
  EXPECT_FALSE(ParseXml("<a x='&#0;'/>", &root, &error)) << "NUL reference";
  EXPECT_FALSE(ParseXml("<a x='&#xD800;'/>", &root, &error)) << "surrogate reference";
  EXPECT_FALSE(ParseXml("<a/><b/>", &root, &error)) << "two roots";
  EXPECT_FALSE(ParseXml("<a x=1/>", &root, &error)) << "unquoted value";
}

}  // namespace
