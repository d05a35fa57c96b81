/*
 * Checks what the catalog reader lists and what it refuses, using small folder trees in a
 * temporary directory. Files are written through TempCatalog, a CCatalog is built on its root, and
 * the results are compared. Entries that must be skipped stand beside ones that must be found, so
 * a filter that is too loose shows up as an extra result.
 */
#include "tools/halvex-content-server/responder/catalog.h"

#include <gtest/gtest.h>

#include "tools/halvex-content-server/responder/tests/catalog_fixture.h"

namespace {

using content::CCatalog;

TEST(Catalog, ReleasesAreTenDigitFoldersAndScriptsEndInScrt) {
  TempCatalog catalog;
  catalog.Put("definitions/2008020202/b.scrt", "bb");
  catalog.Put("definitions/2008020202/a.scrt", "a");
  catalog.Put("definitions/2008020202/notes.txt", "not a script");
  catalog.Put("definitions/2008020202/.hidden.scrt", "hidden");
  catalog.Put("definitions/2008010101/first.scrt", "111");
  // This name has nine digits, and the next has ten characters but one is a letter. 2009010101 has
  // the right form but is a file; if it counted, it would become the latest version.
  catalog.Put("definitions/200801010/short.scrt", "nine digits");
  catalog.Put("definitions/2008x10101/letters.scrt", "x");
  catalog.Put("definitions/2009010101", "a file, not a folder");
  const CCatalog c(catalog.root);
  EXPECT_EQ(c.DefinitionVersions(), (std::vector<std::string>{"2008010101", "2008020202"}));
  EXPECT_EQ(c.LatestDefinitionVersion(), "2008020202");

  // The lower bound names no folder here: bounds are only compared with the releases and need not
  // exist.
  const auto all = c.ScriptsBetween("2007121201", "2008020202");
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(CCatalog::ScriptFileName(all[0]), u"2008010101\\first.scrt");
  EXPECT_EQ(all[0].size, 3u);
  // a.scrt comes before b.scrt although it was written second, so the order is by name within a
  // release.
  EXPECT_EQ(CCatalog::ScriptFileName(all[1]), u"2008020202\\a.scrt");
  EXPECT_EQ(CCatalog::ScriptFileName(all[2]), u"2008020202\\b.scrt");
  EXPECT_EQ(c.ScriptsBetween("2008010101", "2008020202").size(), 2u);  // local excluded
  EXPECT_EQ(c.ScriptsBetween("2007121201", "2008010101").size(), 1u);  // upper included
  EXPECT_TRUE(c.ScriptsBetween("2008020202", "2009999999").empty());
  EXPECT_TRUE(c.ScriptsBetween("garbage", "").empty());

  // A root that does not exist reads as an empty catalog instead of raising an error.
  EXPECT_TRUE(CCatalog(catalog.root / "missing").DefinitionVersions().empty());
  EXPECT_EQ(CCatalog(catalog.root / "missing").LatestDefinitionVersion(), "");
}

TEST(Catalog, FindScriptTakesOnlyNamesOfTheCatalog) {
  TempCatalog catalog;
  catalog.Put("definitions/2008020202/a.scrt", "a");
  catalog.Put("secret.scrt", "outside");
  catalog.Put("definitions/2008020202/x/inner.scrt", "deeper");
  const CCatalog c(catalog.root);
  ASSERT_TRUE(c.FindScript(u"2008020202\\a.scrt"));
  EXPECT_EQ(c.FindScript(u"2008020202\\a.scrt")->size, 1u);
  // Only a release, one backslash and a plain file name are accepted. The list tries a forward
  // slash, missing parts, climbs to a file that does exist, a file one level deeper, and finally
  // x, which exists but is a folder.
  for (const char16_t* name : {u"2008020202\\missing.scrt", u"2008020202/a.scrt", u"a.scrt", u"2008020202\\..\\..\\secret.scrt",
                               u"2008020202\\..", u"..\\secret.scrt", u"2008020202\\x\\inner.scrt", u"2008020202\\",
                               u"\\a.scrt", u"", u"2008020202\\x"}) {
    // Only the first character goes into the message. For the empty name that is the terminating
    // null, which is still inside the array.
    EXPECT_FALSE(c.FindScript(name)) << std::string(name, name + 1);
  }
}

TEST(Catalog, ToolsOfferTheNewestVersionWithItsOneProgram) {
  TempCatalog catalog;
  catalog.Put("tools/KillA/3/KillA.exe", "old");
  // Versions compare as numbers: 10 beats 3, though as text "3" would sort last.
  catalog.Put("tools/KillA/10/KillA.exe", "newest!");
  // The signature does not count as a second program, so version 10 still has exactly one.
  catalog.Put("tools/KillA/10/KillA.exe.sig", std::string(256, 's'));
  catalog.Put("tools/KillB/1/KillB.exe", "b");
  // Two programs in one version folder leave no single one to offer, so the whole tool is left
  // out.
  catalog.Put("tools/Broken/1/one.exe", "1");
  catalog.Put("tools/Broken/1/two.exe", "2");
  catalog.Put("tools/Empty/notes", "no version folders");
  catalog.Put("tools/Lettered/v2/x.exe", "not a decimal version");
  catalog.Put("tools/Hash#Name/1/x.exe", "a separator in the name");
  catalog.Put("tools/HashFile/1/x#y.exe", "a separator in the file");
  const auto tools = CCatalog(catalog.root).Tools();
  ASSERT_EQ(tools.size(), 2u);
  EXPECT_EQ(tools[0].name, "KillA");
  EXPECT_EQ(tools[0].version, "10");
  EXPECT_EQ(tools[0].file, "KillA.exe");
  EXPECT_EQ(tools[0].size, 7u);
  EXPECT_EQ(tools[1].name, "KillB");
}

TEST(Catalog, DownloadsResolveOnlyInsideToolsAndComponents) {
  TempCatalog catalog;
  catalog.Put("tools/KillA/10/KillA.exe", "x");
  catalog.Put("tools/KillA/10/KillA.exe.sig", "s");
  catalog.Put("components/part.cab", "c");
  catalog.Put("feedback.txt", "private");
  catalog.Put("definitions/2008020202/a.scrt", "a");
  const CCatalog c(catalog.root);
  EXPECT_EQ(c.ResolveDownload("/tools/KillA/10/KillA.exe"), catalog.root / "tools/KillA/10/KillA.exe");
  // Signatures are not listed by Tools but can still be downloaded.
  EXPECT_EQ(c.ResolveDownload("/tools/KillA/10/KillA.exe.sig"), catalog.root / "tools/KillA/10/KillA.exe.sig");
  // The query, from the question mark on, is ignored when the file is looked up.
  EXPECT_EQ(c.ResolveDownload("/components/part.cab?x=1"), catalog.root / "components/part.cab");
  // Refused are files outside the two folders, climbs, folders, empty parts, a version that is not
  // decimal, hidden names, a missing leading slash and backslashes. feedback.txt and a.scrt exist,
  // so their refusal comes from the path and not from a missing file.
  for (const char* path : {"/feedback.txt", "/definitions/2008020202/a.scrt", "/tools/KillA/10/../../../feedback.txt",
                           "/tools/KillA/10", "/tools/KillA/10/", "/tools//10/KillA.exe", "/components/../feedback.txt",
                           "/components/missing.cab", "components/part.cab", "/tools/KillA/ten/KillA.exe",
                           "/tools/KillA/10/.KillA.exe", "/components/part.cab/", "", "/", "/components/a\\..\\b"}) {
    EXPECT_FALSE(c.ResolveDownload(path)) << path;
  }
}

TEST(Catalog, NamesVersionsAndTheModuleVersion) {
  // Bytes above 0x7f pass, so UTF-8 names are allowed, while the control characters tab and 0x7f
  // are not.
  for (const char* name : {"a.scrt", "KillA", "x y", "\xe4\xb8\xad"}) EXPECT_TRUE(content::IsPlainName(name)) << name;
  for (const char* name : {"", ".", "..", ".x", "a/b", "a\\b", "a\tb", "a\x7f"}) {
    EXPECT_FALSE(content::IsPlainName(name)) << name;
  }
  EXPECT_LT(content::CompareVersions("3", "10"), 0);
  // Leading zeros do not count, so these two are equal.
  EXPECT_EQ(content::CompareVersions("0010", "10"), 0);
  EXPECT_GT(content::CompareVersions("2008020202", "2007121201"), 0);
  EXPECT_LT(content::CompareVersions("", "1"), 0);
  // A version that is not all digits ranks below even 0.
  EXPECT_LT(content::CompareVersions("1a", "0"), 0);

  TempCatalog catalog;
  EXPECT_EQ(CCatalog(catalog.root).ModuleVersion(), "");
  // The line break after the digits is dropped, while the dotted form further down gives an empty
  // version. A new CCatalog is built for each check, so the result does not depend on when the
  // file is read.
  catalog.Put("module-version.txt", "2400300000\r\n");
  EXPECT_EQ(CCatalog(catalog.root).ModuleVersion(), "2400300000");
  catalog.Put("module-version.txt", "2.4.0\n");
  EXPECT_EQ(CCatalog(catalog.root).ModuleVersion(), "");
}

}  // namespace
