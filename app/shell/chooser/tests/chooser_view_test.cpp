// The scan-folder chooser in the running shell: it opens on the device's
// root, reads folders as they are expanded and forgets them when collapsed,
// survives a folder that vanished, shows storage cards as cards, and its
// confirmation makes the next scan job scan only the chosen folder. Its
// screens are checked against the rectangles the tree reports.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "testsupport/cab_builder.h"
#include "app/shell/chooser/ScanDirSettingsWindows.h"
#include "app/shell/scan_session.h"
#include "app/shell/shell_state.h"
#include "app/shell/tests/scan_fixture.h"
#include "app/shell/views.h"
#include "platform/aygshell/aygshell.h"
#include "resources/halvex_rc_ids.h"
#include "shared/text/utf.h"
#include "testsupport/screen_capture.h"

namespace shelltest {
namespace {

std::string Narrow(const std::wstring& s) { return halvex::Utf16ToUtf8(AsU16(s.c_str())); }

// One 8-bit channel of a pixel: shift 16 is red, 8 green, 0 blue. For 0xFF8000, shift 8 gives
// 0x80, or 128.
int Channel(uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); }

// Sums the channel differences, so it runs from 0 for equal colours to 765 for black against
// white. The top byte of a pixel plays no part.
int Distance(uint32_t a, uint32_t b) {
  return std::abs(Channel(a, 16) - Channel(b, 16)) + std::abs(Channel(a, 8) - Channel(b, 8)) +
         std::abs(Channel(a, 0) - Channel(b, 0));
}

// How far from grey: the highest channel less the lowest.
int Saturation(uint32_t p) {
  // A grey pixel gives 0 whatever its brightness; 0xC83C3C has channels 200, 60 and 60 and gives
  // 140.
  const int r = Channel(p, 16), g = Channel(p, 8), b = Channel(p, 0);
  return std::max({r, g, b}) - std::min({r, g, b});
}

// What the tree control itself reports for an item, read back by message, so the tests judge the
// real control and not the chooser's own idea of it.
struct Shown {
  std::wstring text;
  // Index in the tree's image list: 0 open folder, 1 closed folder, 2 program, 3 storage card, 4
  // other file.
  int image;
  bool button;  // the item still has its expand button
};

// Drives the chooser through menu commands and tree messages over real folders. SetUp plants
// \ChooserTest with two empty folders and two files; a test plants what else it needs, then calls
// StartShell and OpenChooser before it touches the tree.
class ChooserTest : public ScanFixture {
 protected:
  void SetUp() override {
    ScanFixture::SetUp();
    // A skip in the base SetUp returns from that function alone, so it has to be checked here
    // before folders are made.
    if (IsSkipped()) return;
    // Leftovers of an interrupted run go first: CreateDirectoryW fails on an existing folder, and
    // the assertion below would then end the setup.
    RemoveTree(L"\\ChooserTest");
    RemoveTree(L"\\Storage Card\\Photos");
    for (const wchar_t* folder : {L"\\ChooserTest", L"\\ChooserTest\\Docs", L"\\ChooserTest\\Empty"})
      ASSERT_TRUE(CreateDirectoryW(folder, nullptr)) << Narrow(folder);
    Plant(L"\\ChooserTest\\SETUP.EXE", cabtest::NoiseBytes(500, 1), nullptr);
    Plant(L"\\ChooserTest\\readme.txt", "text", nullptr);
  }

  // Reverses SetUp: the fixture is torn down before the folders are removed. A folder that was not
  // created does no harm, since RemoveTree ignores a failed find and a failed removal.
  void TearDown() override {
    ScanFixture::TearDown();
    RemoveTree(L"\\ChooserTest");
    RemoveTree(L"\\Storage Card\\Photos");
  }

  // Deletes depth first, because RemoveDirectoryW takes nothing but an empty folder.
  static void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"\\*.*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = found.cFileName;
        // Without this check the recursion would re-enter the same folder through "." and climb
        // into the parent through "..", deleting what lies there.
        if (name == L"." || name == L"..") continue;
        const std::wstring path = folder + L"\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          RemoveTree(path);
        else
          DeleteFileW(path.c_str());
      } while (FindNextFileW(find, &found));
      // Closed before the removal below, as an open search can keep its folder from going away.
      FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
  }

  void OpenChooser() {
    Command(IDM_SCAN_FOLDER);
    PumpMessages(50);
  }

  HWND Tree() const { return TheScanDirView().tree(); }

  // Returns null when there is no such item, which is what ends the sibling walks below.
  HTREEITEM Next(HTREEITEM item, UINT how) const {
    return reinterpret_cast<HTREEITEM>(SendMessageW(Tree(), TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
  }

  // Asks the control for one item. The text lands in the local buffer and is copied into the
  // result. The button comes from cChildren, a flag kept on the item and not a count of the
  // children present, so a folder not yet read can have a button and no child.
  Shown Read(HTREEITEM item) const {
    wchar_t text[260] = L"";
    TVITEMW read = {};
    read.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_IMAGE | TVIF_CHILDREN;
    read.hItem = item;
    read.pszText = text;
    read.cchTextMax = 260;
    SendMessageW(Tree(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&read));
    return {text, read.iImage, read.cChildren != 0};
  }

  std::vector<Shown> Children(HTREEITEM item) const {
    std::vector<Shown> shown;
    for (HTREEITEM child = Next(item, TVGN_CHILD); child; child = Next(child, TVGN_NEXT)) shown.push_back(Read(child));
    return shown;
  }

  std::vector<std::wstring> ChildTexts(HTREEITEM item) const {
    std::vector<std::wstring> texts;
    for (const Shown& s : Children(item)) texts.push_back(s.text);
    return texts;
  }

  // The match is exact, case included; null when no child has this text.
  HTREEITEM Child(HTREEITEM item, const wchar_t* text) const {
    for (HTREEITEM child = Next(item, TVGN_CHILD); child; child = Next(child, TVGN_NEXT))
      if (Read(child).text == text) return child;
    return nullptr;
  }

  HTREEITEM Root() const { return Next(nullptr, TVGN_ROOT); }

  // As a user opens and closes a folder: the arrow keys on the selected
  // item (the tree tells its owner only of a user's expansions after the
  // first one).
  void Expand(HTREEITEM item) { Key(item, VK_RIGHT); }
  void Collapse(HTREEITEM item) { Key(item, VK_LEFT); }
  // The arrow keys act on the selected item, hence the Select first, which also changes the
  // chooser's selected path. On an item already expanded, VK_RIGHT moves the selection to its
  // first child instead of expanding it. The messages are sent, not posted, so they have been
  // handled when Key returns.
  void Key(HTREEITEM item, WPARAM key) {
    Select(item);
    SendMessageW(Tree(), WM_KEYDOWN, key, 0);
    SendMessageW(Tree(), WM_KEYUP, key, 0);
  }

  bool Expanded(HTREEITEM item) const {
    return (SendMessageW(Tree(), TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
  }

  // Opens each folder of the path below the root and returns its last item.
  HTREEITEM OpenPath(const std::vector<const wchar_t*>& names) {
    HTREEITEM item = Root();
    Expand(item);
    // The last name is found but not expanded: {"ChooserTest", "Docs"} opens the root and
    // ChooserTest and returns Docs unread. A missing name leaves item null, which ends the loop
    // and is returned.
    for (size_t i = 0; i < names.size() && item; ++i) {
      item = Child(item, names[i]);
      if (item && i + 1 < names.size()) Expand(item);
    }
    return item;
  }

  void Select(HTREEITEM item) { SendMessageW(Tree(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)); }
};

// Follows a first visit from the opened window down to a selected file, checking before each
// expansion that the folder has no children yet.
TEST_F(ChooserTest, OpensOnTheRootAndReadsEachFolderWhenItIsExpanded) {
  StartShell(ConfigImage{});
  OpenChooser();
  HWND chooser = TheScanDirView().window();
  ASSERT_NE(chooser, nullptr) << "the chooser is shown";
  // Tests the window's own style bit; IsWindowVisible would depend on its parents as well.
  EXPECT_FALSE(GetWindowLongW(g_shell.mainScreen, GWL_STYLE) & WS_VISIBLE) << "the main screen is under it";
  ASSERT_NE(Tree(), nullptr);
  EXPECT_EQ(GetDlgCtrlID(Tree()), 101);
  EXPECT_EQ(GetFocus(), Tree());
  wchar_t cls[32] = L"";
  GetClassNameW(Tree(), cls, 32);
  EXPECT_STREQ(cls, L"SysTreeView32");
  ASSERT_NE(g_shell.menuBar, nullptr);

  HTREEITEM root = Root();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(Next(root, TVGN_NEXT), nullptr) << "one top item";
  const Shown top = Read(root);
  EXPECT_EQ(Narrow(top.text), "\\");
  EXPECT_TRUE(top.button);
  EXPECT_EQ(Next(root, TVGN_CHILD), nullptr) << "nothing read before the root is expanded";

  Expand(root);
  EXPECT_TRUE(Expanded(root));
  EXPECT_EQ(Read(root).image, 0) << "an open folder";
  const std::vector<std::wstring> top_level = ChildTexts(root);
  // Looks for three known names instead of comparing the whole list, since the device's root may
  // hold other entries.
  for (const wchar_t* name : {L"ChooserTest", L"Storage Card", L"Windows"})
    EXPECT_NE(std::find(top_level.begin(), top_level.end(), name), top_level.end()) << Narrow(name);
  // Neighbours are compared without regard to case. By plain character codes "SETUP.EXE" would
  // come before "readme.txt", as 'S' is 0x53 and 'r' is 0x72.
  for (size_t i = 1; i < top_level.size(); ++i)
    EXPECT_LE(_wcsicmp(top_level[i - 1].c_str(), top_level[i].c_str()), 0) << "sorted";
  const Shown card = Read(Child(root, L"Storage Card"));
  EXPECT_EQ(card.image, 3) << "a storage card shows as one";
  EXPECT_TRUE(card.button);

  HTREEITEM test = Child(root, L"ChooserTest");
  ASSERT_NE(test, nullptr);
  EXPECT_EQ(Next(test, TVGN_CHILD), nullptr) << "a folder is read only when it is opened";
  Expand(test);
  const std::vector<Shown> inside = Children(test);
  // An assertion and not an expectation, because the lines below index all four entries.
  ASSERT_EQ(inside.size(), 4u) << "no \".\" or \"..\"";
  EXPECT_EQ(Narrow(inside[0].text), "Docs");
  EXPECT_EQ(inside[0].image, 1);
  EXPECT_TRUE(inside[0].button);
  EXPECT_EQ(Narrow(inside[1].text), "Empty");
  EXPECT_EQ(Narrow(inside[2].text), "readme.txt");
  EXPECT_EQ(inside[2].image, 4);
  EXPECT_FALSE(inside[2].button);
  EXPECT_EQ(Narrow(inside[3].text), "SETUP.EXE");
  EXPECT_EQ(inside[3].image, 2) << "the program image";

  HTREEITEM empty = Child(test, L"Empty");
  // Docs is just as empty and still has its button above: that a folder holds nothing shows when
  // it is read, not when it is listed.
  Expand(empty);
  EXPECT_FALSE(Read(empty).button) << "an empty folder loses its expand button";

  // A file can be selected as well as a folder, and its path is built the same way.
  Select(Child(test, L"SETUP.EXE"));
  EXPECT_EQ(Narrow(AsWide(TheScanDirView().selected_path().c_str())), "\\ChooserTest\\SETUP.EXE");
}

TEST_F(ChooserTest, CollapsingForgetsAFolderAndTheNextExpansionShowsItsNewFiles) {
  StartShell(ConfigImage{});
  OpenChooser();
  HTREEITEM docs = OpenPath({L"ChooserTest", L"Docs"});
  ASSERT_NE(docs, nullptr);
  // Reading the empty folder takes its button away, which sets up the check that a later reading
  // brings it back.
  Expand(docs);
  EXPECT_TRUE(Children(docs).empty());
  EXPECT_FALSE(Read(docs).button) << "empty so far";

  // The parent is collapsed, not Docs, so the item for Docs is deleted together with its lost
  // button.
  HTREEITEM test = Next(docs, TVGN_PARENT);
  Collapse(test);
  EXPECT_EQ(Next(test, TVGN_CHILD), nullptr) << "its items are gone";
  EXPECT_EQ(Read(test).image, 1);
  Plant(L"\\ChooserTest\\Docs\\letter.txt", "a letter", nullptr);
  Plant(L"\\ChooserTest\\new.exe", cabtest::NoiseBytes(100, 2), nullptr);
  Expand(test);
  EXPECT_EQ(ChildTexts(test), (std::vector<std::wstring>{L"Docs", L"Empty", L"new.exe", L"readme.txt", L"SETUP.EXE"}));
  // The old handle died with the collapse, so Docs has to be looked up again.
  docs = Child(test, L"Docs");
  EXPECT_TRUE(Read(docs).button) << "read afresh, the folder has its button again";
  Expand(docs);
  EXPECT_EQ(ChildTexts(docs), std::vector<std::wstring>{L"letter.txt"});
}

// The folder goes away behind the tree's back, between being listed under its parent and being
// opened itself.
TEST_F(ChooserTest, AFolderThatVanishedWhileShownIsReportedAndTheTreeGoesOn) {
  StartShell(ConfigImage{});
  OpenChooser();
  HTREEITEM docs = OpenPath({L"ChooserTest", L"Docs"});
  ASSERT_NE(docs, nullptr);
  ASSERT_TRUE(RemoveDirectoryW(L"\\ChooserTest\\Docs"));
  {
    // MessageBoxW does not return until the box is answered and Expand waits for it, so the
    // answerer has to be in place before the key is sent.
    BoxAnswerer answerer(IDOK);
    Expand(docs);
    PumpMessages(100);
    const std::vector<SeenBox> seen = answerer.Seen();
    ASSERT_EQ(seen.size(), 1u);
    // Both strings are compared whole, so a change to the formats in ErrorBox breaks this test.
    // The 68 and "dir" are the line and source handed to the report, and 3 is the platform's error
    // code.
    EXPECT_EQ(Narrow(seen[0].text), "Generic, Line=68, File=dir");
    EXPECT_EQ(Narrow(seen[0].caption), "An 3 error occured.") << "path not found";
  }
  EXPECT_FALSE(Read(docs).button) << "nothing is offered that is not there";
  HTREEITEM test = Next(docs, TVGN_PARENT);
  // The four still include Docs: a failed reading takes its button but not its item, which goes
  // when the parent is read again below.
  EXPECT_EQ(ChildTexts(test).size(), 4u) << "the rest of the tree is as it was";
  Collapse(test);
  Expand(test);
  EXPECT_EQ(ChildTexts(test), (std::vector<std::wstring>{L"Empty", L"readme.txt", L"SETUP.EXE"}));
}

TEST_F(ChooserTest, LeavingHidesTheChooserAndOpeningAgainShowsItAsItWas) {
  StartShell(ConfigImage{});
  OpenChooser();
  // Kept because window() is null while the chooser is hidden, and the test has to show that the
  // same window comes back.
  HWND first = TheScanDirView().dialog();
  HTREEITEM test = OpenPath({L"ChooserTest"});
  // This expansion is the state looked for after reopening; the handle in test stays usable only
  // if the tree survives being hidden.
  Expand(test);
  Command(IDM_CHOOSER_BACK, first);
  EXPECT_TRUE(IsWindow(first)) << "hidden, not destroyed";
  EXPECT_EQ(TheScanDirView().window(), nullptr);
  EXPECT_TRUE(GetWindowLongW(g_shell.mainScreen, GWL_STYLE) & WS_VISIBLE);
  const std::wstring target = g_shell.scanTarget;
  EXPECT_EQ(Narrow(target), "\\") << "back changes no target";

  OpenChooser();
  EXPECT_EQ(TheScanDirView().window(), first) << "the same chooser again";
  EXPECT_EQ(GetFocus(), Tree());
  EXPECT_TRUE(Expanded(test)) << "with its tree as it was left";
  EXPECT_FALSE(GetWindowLongW(g_shell.mainScreen, GWL_STYLE) & WS_VISIBLE);

  // The general way of closing a view has to act like the back command: the chooser is hidden, its
  // window lives on and the main screen returns.
  CloseSecondaryView();
  EXPECT_TRUE(IsWindow(first));
  EXPECT_EQ(TheScanDirView().window(), nullptr);
  EXPECT_TRUE(GetWindowLongW(g_shell.mainScreen, GWL_STYLE) & WS_VISIBLE);
}

// Three planted files carry a virus name: one in the chosen folder, one beside that folder on the
// card and one elsewhere on the device. A scan that strays outside the target adds a second row,
// and a scan of the wrong folder gives the wrong one.
TEST_F(ChooserTest, TheChosenCardFolderIsWhatTheNextScanScans) {
  ASSERT_TRUE(CreateDirectoryW(L"\\Storage Card\\Photos", nullptr));
  const std::string bad = cabtest::NoiseBytes(3000, 7);
  Plant(L"\\Storage Card\\Photos\\holiday.exe", bad, u"Chosen.Virus");
  Plant(L"\\Storage Card\\Photos\\clean.exe", cabtest::NoiseBytes(3000, 8), nullptr);
  Plant(L"\\Storage Card\\outside.exe", cabtest::NoiseBytes(3000, 9), u"Card.Root.Virus");
  Plant(L"\\ChooserTest\\elsewhere.exe", cabtest::NoiseBytes(3000, 10), u"Elsewhere.Virus");
  StartShell(ConfigImage{});
  OpenChooser();
  HWND chooser = TheScanDirView().dialog();
  HTREEITEM photos = OpenPath({L"Storage Card", L"Photos"});
  ASSERT_NE(photos, nullptr);
  // OpenPath leaves the selection on Storage Card, the last folder it expanded, so without this
  // line the whole card would become the target.
  Select(photos);
  Command(IDM_CHOOSER_CONFIRM, chooser);
  EXPECT_EQ(Narrow(g_shell.scanTarget), "\\Storage Card\\Photos");
  EXPECT_EQ(TheScanDirView().window(), nullptr) << "hidden";
  EXPECT_TRUE(GetWindowLongW(g_shell.mainScreen, GWL_STYLE) & WS_VISIBLE);
  EXPECT_FALSE(g_shell.scanRunning) << "confirming starts no scan";

  // The target set by the confirmation is used by this separate command, and the rows are read
  // once the scan has ended.
  Command(IDM_SCAN);
  WaitForScanEnd();
  const auto rows = Rows();
  // Has to hold before rows.begin() is dereferenced.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(Narrow(rows.begin()->first), "Chosen.Virus@\\Storage Card\\Photos\\holiday.exe")
      << "neither the card's other files nor the rest of the device";
}

// The tree over the whole chooser in both orientations (the VGA screen is
// the end-to-end test's), each visible item's text
// and picture drawn where the tree says they are.
TEST_F(ChooserTest, EveryScreenShowsTheTreeWhereItSaysItsItemsAre) {
  StartShell(ConfigImage{});
  OpenChooser();
  Expand(Root());
  struct Screen {
    int w, h;
    const wchar_t* file;
  } screens[] = {{240, 320, L"chooser_240x320.bmp"}, {320, 240, L"chooser_320x240.bmp"}};
  for (const Screen& screen : screens) {
    SCOPED_TRACE(Narrow(screen.file));
    ASSERT_TRUE(testsupport::SetScreenSize(screen.w, screen.h));
    LayOutViews(0);
    // RDW_UPDATENOW paints at once, so the capture below does not catch the layout of the former
    // screen size.
    RedrawWindow(TheScanDirView().window(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    PumpMessages(200);
    RECT tree = {};
    GetWindowRect(Tree(), &tree);
    EXPECT_EQ(tree.left, 0);
    EXPECT_EQ(tree.top, 0);
    EXPECT_EQ(tree.right, screen.w);
    EXPECT_EQ(tree.bottom, FullScreenHeight()) << "the tree fills the chooser above the menu bar";
    HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessageW(Tree(), TVM_GETIMAGELIST, TVSIL_NORMAL, 0));
    int image_w = 0, image_h = 0;
    ASSERT_TRUE(ImageList_GetIconSize(images, &image_w, &image_h));
    EXPECT_EQ(ImageList_GetImageCount(images), 5);
    // The images scale with the shorter side, 240 in both orientations: 240 * 0.067 is 16.08, cut
    // to 16, and 240 * 0.0625 is 15.
    const int short_side = screen.w < screen.h ? screen.w : screen.h;
    EXPECT_EQ(image_w, static_cast<int>(short_side * 0.067));
    EXPECT_EQ(image_h, static_cast<int>(short_side * 0.0625));

    const testsupport::ScreenCapture c = testsupport::CaptureScreen();
    testsupport::SaveCaptureBmp(c, ProgramFile(screen.file).c_str());
    int checked = 0;
    // Walks the items in display order, going down into expanded folders.
    for (HTREEITEM item = Root(); item; item = Next(item, TVGN_NEXTVISIBLE)) {
      RECT text = {};
      memcpy(&text, &item, sizeof item);  // the message takes the item in the rectangle
      // TRUE asks for the rectangle of the text alone, not of the whole row, so the picture lies
      // to the left of it. An item without a rectangle is passed over.
      if (!SendMessageW(Tree(), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&text))) continue;
      // The items after this one lie lower still, so the walk can stop at the first that crosses
      // the bottom edge.
      if (text.bottom > FullScreenHeight()) break;
      SCOPED_TRACE(Narrow(Read(item).text));
      // The text's ink: pixels far from the colour of the rectangle's
      // corner (its background, selected or not).
      const uint32_t back = c.At(text.left, text.top);
      const RECT ink = c.Bounds(text, [back](uint32_t p) { return Distance(p, back) > 200; });
      EXPECT_FALSE(IsRectEmpty(&ink)) << "the text is drawn in its rectangle";
      // The picture sits left of the text, one image wide.
      const RECT beside = {text.left - image_w - 4 > 0 ? text.left - image_w - 4 : 0, text.top, text.left, text.bottom};
      const RECT picture = c.Bounds(beside, [](uint32_t p) { return Saturation(p) > 60; });
      EXPECT_FALSE(IsRectEmpty(&picture)) << "its picture is drawn beside it";
      const RECT row = {0, text.top, text.right, text.bottom};
      // The mask drops the top byte, so pure green is matched by its colour channels alone.
      const RECT green = c.Bounds(row, [](uint32_t p) { return (p & 0xFFFFFF) == 0x00FF00; });
      EXPECT_TRUE(IsRectEmpty(&green)) << "the pictures' green is transparent";
      ++checked;
    }
    // Keeps the loop from passing without having looked at enough items.
    EXPECT_GE(checked, 4);
  }
  // The screen size outlasts the test, so it is put back to 240 by 320 for those that follow.
  testsupport::SetScreenSize(240, 320);
}

}  // namespace
}  // namespace shelltest
