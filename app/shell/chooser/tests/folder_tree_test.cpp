// The chooser's folder tree over an in-memory tree and file system: lazy
// filling, collapsing, empty and vanished folders, deep trees, storage
// cards, images and paths.
#include "app/shell/chooser/folder_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/chooser/tests/fake_tree.h"
#include "shared/text/utf.h"

namespace {

using chooser::FolderTree;
using chooser::kNoItem;
using chooser::TreeItem;
using choosertest::FakeFiles;
using choosertest::FakeReports;
using choosertest::FakeTree;
using Texts = std::vector<std::u16string>;

// Turns UTF-16 into UTF-8, so that a failed comparison prints readable text.
std::string U8(const std::u16string& text) { return halvex::Utf16ToUtf8(text); }

// Plays the part of the tree control: the tests call the notification handlers directly, in the
// order a user's clicks would cause them, and look at the fake tree, the patterns listed and the
// reports made.
class FolderTreeTest : public ::testing::Test {
 protected:
  FolderTreeTest() {
    files.AddFolder(u"\\Windows");
    files.AddFolder(u"\\Windows\\Fonts");
    files.AddFile(u"\\Windows\\SETUP.EXE");
    files.AddFolder(u"\\Storage Card", true);
    files.AddFolder(u"\\Storage Card\\Photos");
    files.AddFile(u"\\Storage Card\\Photos\\cat.jpg");
    files.AddFile(u"\\readme.txt");
    files.AddFolder(u"\\Empty");
    files.AddFolder(u"\\My Documents");
    // Adds the root item without reading it, so a test starts with one item and no listing.
    root = folders.AddRoot();
  }

  // Expands each folder of path below the root, as the tree's user would.
  TreeItem Open(const std::vector<std::u16string>& names) {
    // The root is expanded on each call, which deletes its children and lists them anew. Item ids
    // from before the call, other than the root's, are therefore dead afterwards.
    TreeItem item = root;
    folders.Expanding(item);
    for (size_t i = 0; i < names.size(); ++i) {
      item = tree.Child(item, names[i]);
      if (item == kNoItem) return kNoItem;
      // Folders on the way are expanded regardless; the last item is expanded if it has a button,
      // so a file at the end of the path is not listed.
      if (i + 1 < names.size() || tree.Get(item).children) folders.Expanding(item);
    }
    return item;
  }

  // Sends both notifications in the control's order: the first changes the image, the second
  // deletes the children.
  void Collapse(TreeItem item) {
    folders.Collapsing(item);
    folders.Collapsed(item);
  }

  FakeTree tree;
  FakeFiles files;
  FakeReports reports;
  // Declared after the three fakes because it keeps references to them: they are built before it
  // and destroyed after it.
  FolderTree folders{tree, files, reports};
  TreeItem root = kNoItem;
};

TEST_F(FolderTreeTest, StartsWithTheRootAloneAndReadsNothingUntilItIsExpanded) {
  ASSERT_NE(root, kNoItem);
  EXPECT_EQ(tree.ChildTexts(kNoItem), Texts{u"\\"});
  EXPECT_EQ(tree.Get(root).image, chooser::kImageFolder);
  EXPECT_TRUE(tree.Get(root).children) << "an expand button before the root is read";
  EXPECT_TRUE(files.listed.empty());
  EXPECT_TRUE(folders.selected_path().empty()) << "nothing selected yet";
}

TEST_F(FolderTreeTest, ExpandingReadsOneFolderSortedWithItsImages) {
  folders.Expanding(root);
  EXPECT_EQ(files.listed, Texts{u"\\*.*"});
  EXPECT_EQ(tree.Get(root).image, chooser::kImageOpenFolder);
  // The entries were added as Windows, Storage Card, readme.txt, Empty, My Documents; the order
  // here is the tree's, with case ignored.
  EXPECT_EQ(tree.ChildTexts(root), (Texts{u"Empty", u"My Documents", u"readme.txt", u"Storage Card", u"Windows"}));
  EXPECT_EQ(tree.Get(tree.Child(root, u"Windows")).image, chooser::kImageFolder);
  EXPECT_TRUE(tree.Get(tree.Child(root, u"Windows")).children);
  EXPECT_EQ(tree.Get(tree.Child(root, u"readme.txt")).image, chooser::kImageFile);
  EXPECT_FALSE(tree.Get(tree.Child(root, u"readme.txt")).children);
  EXPECT_TRUE(tree.ChildTexts(tree.Child(root, u"Windows")).empty()) << "sub-folders wait for their own expansion";

  const TreeItem windows = Open({u"Windows"});
  // Open reads the root again first, so the pattern for Windows is the last one listed and not the
  // second.
  EXPECT_EQ(files.listed.back(), u"\\Windows\\*.*");
  EXPECT_EQ(tree.ChildTexts(windows), (Texts{u"Fonts", u"SETUP.EXE"})) << "no \".\" or \"..\"";
  EXPECT_EQ(tree.Get(tree.Child(windows, u"SETUP.EXE")).image, chooser::kImageProgram);
}

TEST_F(FolderTreeTest, SelectionGivesTheFullPath) {
  const TreeItem fonts = Open({u"Windows", u"Fonts"});
  folders.Selected(fonts);
  EXPECT_EQ(U8(folders.selected_path()), "\\Windows\\Fonts");
  folders.Selected(tree.Child(tree.Child(root, u"Windows"), u"SETUP.EXE"));
  EXPECT_EQ(U8(folders.selected_path()), "\\Windows\\SETUP.EXE") << "a file can be the target";
  folders.Selected(root);
  EXPECT_EQ(U8(folders.selected_path()), "\\");
}

TEST_F(FolderTreeTest, CollapsingForgetsTheContentAndReExpandingReadsItAgain) {
  const TreeItem windows = Open({u"Windows"});
  const size_t items_before = tree.LiveItems();
  folders.Collapsing(windows);
  EXPECT_EQ(tree.Get(windows).image, chooser::kImageFolder);
  folders.Collapsed(windows);
  EXPECT_TRUE(tree.ChildTexts(windows).empty());
  // The two are Fonts and SETUP.EXE; the item for Windows itself stays.
  EXPECT_EQ(tree.LiveItems(), items_before - 2);

  files.AddFile(u"\\Windows\\new.dll");
  folders.Expanding(windows);
  EXPECT_EQ(tree.ChildTexts(windows), (Texts{u"Fonts", u"new.dll", u"SETUP.EXE"}));
  EXPECT_EQ(tree.Get(windows).image, chooser::kImageOpenFolder);
  // Expands again with no collapse between. Expanding deletes the children before it lists, so
  // three remain and not six.
  folders.Expanding(windows);
  EXPECT_EQ(tree.ChildTexts(windows).size(), 3u) << "an expansion of an open folder lists it once, not twice";
}

TEST_F(FolderTreeTest, AnEmptyFolderLosesItsExpandButtonWithoutAnError) {
  // An empty folder can be listed in two ways: as "." and ".." alone, which are skipped, or as no
  // entry with error 18. Both have to take the button away without a box.
  for (bool dots : {true, false}) {
    SCOPED_TRACE(dots ? "listing with . and .." : "listing with no entry at all (error 18)");
    files.list_dots = dots;
    const TreeItem empty = Open({u"Empty"});
    EXPECT_TRUE(tree.ChildTexts(empty).empty());
    EXPECT_FALSE(tree.Get(empty).children);
    EXPECT_TRUE(reports.boxes.empty());
    // The next pass starts from a closed root and gets a new item for Empty, with its button back.
    Collapse(root);
  }
}

TEST_F(FolderTreeTest, AFolderThatVanishedIsReportedAndTheRestOfTheTreeStays) {
  const TreeItem docs = Open({u"My Documents"});
  Collapse(docs);
  files.Remove(u"\\My Documents");
  // Called directly on the old item, as Open would list the root again and no longer find the
  // folder.
  folders.Expanding(docs);
  ASSERT_EQ(reports.boxes.size(), 1u);
  // The line and source are fixed values passed to the report; the test in the running shell
  // expects the same two in its box.
  EXPECT_EQ(reports.boxes[0].line, 68);
  EXPECT_EQ(U8(reports.boxes[0].source), "dir");
  EXPECT_EQ(reports.boxes[0].error, 3u) << "the platform's error goes into the box";
  EXPECT_EQ(reports.debug, Texts{u"FindFirstFile returned invalid handle"});
  EXPECT_FALSE(tree.Get(docs).children) << "nothing left to expand";
  // The five include the vanished folder, whose item stays until the root is read again.
  EXPECT_EQ(tree.ChildTexts(root).size(), 5u) << "the rest of the tree is as it was";
  // The path is put together from the texts in the tree, so it can be had though the folder is
  // gone.
  folders.Selected(docs);
  EXPECT_EQ(U8(folders.selected_path()), "\\My Documents");
}

TEST_F(FolderTreeTest, StorageCardsShowAsCardsOpenOrClosed) {
  // The comma operator expands the root first and then passes it on as the item to search.
  const TreeItem card = tree.Child((folders.Expanding(root), root), u"Storage Card");
  ASSERT_NE(card, kNoItem);
  EXPECT_EQ(tree.Get(card).image, chooser::kImageCard);
  EXPECT_TRUE(tree.Get(card).children);
  folders.Expanding(card);
  EXPECT_EQ(tree.Get(card).image, chooser::kImageCard);
  EXPECT_EQ(tree.ChildTexts(card), Texts{u"Photos"});
  EXPECT_FALSE(tree.IsCard(tree.Child(card, u"Photos"))) << "a folder on a card is a folder";
  folders.Collapsing(card);
  EXPECT_EQ(tree.Get(card).image, chooser::kImageCard);
  folders.Expanding(card);
  // Photos is looked up anew, since the second expansion replaced the card's children.
  folders.Selected(tree.Child(card, u"Photos"));
  EXPECT_EQ(U8(folders.selected_path()), "\\Storage Card\\Photos");
}

// Bit 0x10 marks a directory, and 0x100 makes it a card when both are set: 0x110 is a card, while
// 0x100 alone is a plain file. Other bits change nothing, as 0x12 is still a folder.
TEST(ChooserListingTest, AttributesOfAListingEntry) {
  struct Case {
    uint32_t attributes;
    bool folder, card;
  } cases[] = {
      {0x10, true, false}, {0x110, true, true}, {0x100, false, false}, {0x20, false, false}, {0x12, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    const chooser::FolderEntry entry = chooser::EntryFromListing(u"Name", 260, c.attributes);
    EXPECT_EQ(entry.name, u"Name");
    EXPECT_EQ(entry.folder, c.folder);
    EXPECT_EQ(entry.card, c.card);
  }
  // Four units without a terminator, read with a field size of 3: the result has to stop at "abc"
  // by the size alone.
  const char16_t unterminated[4] = {u'a', u'b', u'c', u'd'};
  EXPECT_EQ(chooser::EntryFromListing(unterminated, 3, 0).name, u"abc") << "read no further than the field";
}

// The program image needs a name ending in ".exe", in upper or lower case and with the dot, so
// "notexe" and "setup.exe.txt" are plain files. The folder and card flags outrank the name: the
// folder "Apps.exe" shows as a folder.
TEST(ChooserImagesTest, ImageOfEachKindOfName) {
  struct Case {
    const char16_t* name;
    bool folder, card;
    int image;
  } cases[] = {
      {u"SETUP.EXE", false, false, chooser::kImageProgram}, {u"tool.exe", false, false, chooser::kImageProgram},
      {u"Tool.ExE", false, false, chooser::kImageProgram},  {u".exe", false, false, chooser::kImageProgram},
      {u"exe", false, false, chooser::kImageFile},          {u"setup.exe.txt", false, false, chooser::kImageFile},
      {u"notexe", false, false, chooser::kImageFile},       {u"lib.dll", false, false, chooser::kImageFile},
      {u"Apps.exe", true, false, chooser::kImageFolder},    {u"Storage Card", true, true, chooser::kImageCard},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.name));
    EXPECT_EQ(chooser::ItemImage(c.name, c.folder, c.card), c.image);
  }
  EXPECT_TRUE(chooser::IsDotEntry(u"."));
  EXPECT_TRUE(chooser::IsDotEntry(u".."));
  EXPECT_FALSE(chooser::IsDotEntry(u"..."));
  EXPECT_FALSE(chooser::IsDotEntry(u".profile"));
}

TEST(ChooserPathsTest, SearchPatternOfAFolder) {
  // The root already ends in a backslash, so none is added before the "*.*"; other folders get
  // one.
  EXPECT_EQ(U8(chooser::SearchPattern(u"\\")), "\\*.*");
  EXPECT_EQ(U8(chooser::SearchPattern(u"\\Windows")), "\\Windows\\*.*");
  EXPECT_EQ(U8(chooser::SearchPattern(u"\\Storage Card\\Photos")), "\\Storage Card\\Photos\\*.*");
}

TEST(ChooserAddTest, AFailedInsertStopsTheListingAndKeepsTheButton) {
  FakeTree tree;
  FakeFiles files;
  FakeReports reports;
  for (const char16_t* name : {u"\\a", u"\\b", u"\\c", u"\\d"}) files.AddFile(name);
  const TreeItem root = chooser::AddTreeItem(tree, u"\\", kNoItem, true).item;
  // Set after the root is in, so the two inserts allowed go to a and b, and c is the first to
  // fail.
  tree.fail_inserts_after = 2;
  EXPECT_FALSE(chooser::AddFolderContent(tree, files, reports, u"\\*.*", root));
  EXPECT_EQ(tree.ChildTexts(root), (Texts{u"a", u"b"}));
  EXPECT_TRUE(tree.Get(root).children);
  EXPECT_TRUE(reports.boxes.empty());
  // The allowance is used up by now, so an attempted insert would fail. The outcome kSkipped shows
  // that the name is checked first.
  const chooser::AddResult dots = chooser::AddTreeItem(tree, u"..", root, true);
  EXPECT_EQ(dots.outcome, chooser::AddOutcome::kSkipped) << "skipped before any insert is tried";
}

// Folders nested until their paths reach the platform's limit: every item
// shown has a path that fits, and the tree ends where paths would not.
TEST(ChooserDeepTreeTest, TheTreeStopsWherePathsWouldNoLongerFit) {
  FakeTree tree;
  FakeFiles files;
  FakeReports reports;
  FolderTree folders(tree, files, reports);
  const std::u16string name(40, u'd');  // each level adds 41 units
  std::u16string path;
  // Eight levels make 8 * 41 = 328 units, more than the tree is to show, so the end of the walk
  // comes from the path limit and not from a lack of folders.
  for (int level = 0; level < 8; ++level) {
    path += u"\\" + name;
    files.AddFolder(path);
  }
  // Its path would take 41 + 1 + 300 = 342 units.
  files.AddFile(u"\\" + name + u"\\" + std::u16string(300, u'f'));  // a name no path can hold
  TreeItem item = folders.AddRoot();
  TreeItem first_level = kNoItem;
  int depth = 0;
  // Goes down one level a turn, and ends when an item has no button or its reading yields no child
  // of that name.
  while (item != kNoItem && tree.Get(item).children) {
    folders.Expanding(item);
    const std::vector<std::u16string> kids = tree.ChildTexts(item);
    item = kids.empty() ? kNoItem : tree.Child(item, name);
    if (item == kNoItem) break;
    // Remembers the first level for the check after the loop; nothing is collapsed on the way, so
    // its children are still there.
    if (++depth == 1) first_level = item;
    folders.Selected(item);
    EXPECT_FALSE(folders.selected_path().empty()) << "level " << depth;
    EXPECT_LT(folders.selected_path().size(), chooser::kTreeTextUnits);
  }
  EXPECT_EQ(depth, 6) << "6 levels make 246 units; a 7th would make 287";
  ASSERT_NE(first_level, kNoItem);
  EXPECT_EQ(tree.ChildTexts(first_level), Texts{name}) << "the over-long file name is left out beside the next level";
  // Entries whose paths would not fit are left out quietly, not reported as errors.
  EXPECT_TRUE(reports.boxes.empty());
}

}  // namespace
