// The tracker against an in-memory folder tree: which changes become which
// notifications, and that nothing made in a new folder is missed.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/notify/change_tracker.h"

namespace notify {
namespace {

// Drives a CChangeTracker by hand, without threads, real files or a real clock. A test edits the
// sets of FakeDevice and passes raw changes through Change; the two are separate, so a test can
// alter the device without a report, or report what the device does not show. The tracker calls
// back into the device for watches and listings, and its notices collect in delivered. Time moves
// when a test adds to now, mostly through Settle. Whatever is on the device before Start counts as
// already known.
constexpr uint32_t kSettle = 150;
const std::u16string kRoot = u"D:\\";
const std::u16string kCardList = u"D:\\Windows\\StorageCards.txt";

// Folders (paths ending in "\") and files of a pretend device; the watches
// the tracker holds; what it delivered.
class FakeDevice : public TrackerHost {
 public:
  std::set<std::u16string> folders{kRoot};
  std::set<std::u16string> files;
  std::vector<std::u16string> cards;
  std::map<uint32_t, std::u16string> watches;
  std::vector<Notice> delivered;
  uint32_t next_watch = 1;

  void MakeFolder(const std::u16string& folder) { folders.insert(folder); }
  void MakeFile(const std::u16string& path) { files.insert(path); }

  // Like the real host, returns 0 for a folder that does not exist and counts its ids from 1.
  uint32_t StartWatch(const std::u16string& folder) override {
    if (!folders.count(folder)) return 0;
    watches[next_watch] = folder;
    return next_watch++;
  }
  void StopWatch(uint32_t watch) override { watches.erase(watch); }
  bool ListFolder(const std::u16string& folder, std::vector<FolderEntry>* entries) override {
    if (!folders.count(folder)) return false;
    // The trailing "\" is cut so that a folder can pass IsChild. It also keeps a folder out of its
    // own listing: "D:\" becomes "D:", which is shorter than the folder asked for.
    for (const auto& f : folders)
      if (IsChild(folder, f.substr(0, f.size() - 1))) entries->push_back({Leaf(f.substr(0, f.size() - 1)), true});
    for (const auto& f : files)
      if (IsChild(folder, f)) entries->push_back({Leaf(f), false});
    return true;
  }
  // The path comes without a separator, while folders are stored with one.
  bool IsFolder(const std::u16string& path) override { return folders.count(path + u"\\") > 0; }
  std::vector<std::u16string> ReadCards() override { return cards; }
  void Deliver(const Notice& notice) override { delivered.push_back(notice); }

  // Looks up the path the watch was started with. A rename inside the tracker does not change it
  // here, so a test must fetch the id before renaming. Returns 0 when there is no such watch.
  uint32_t WatchOf(const std::u16string& folder) const {
    for (const auto& w : watches)
      if (w.second == folder) return w.first;
    return 0;
  }
  // Lists the items of one event in the order delivered, a rename as "old -> new". Nothing is
  // removed from delivered, so a later call returns the earlier items again.
  std::vector<std::u16string> Taken(uint32_t event) {
    std::vector<std::u16string> items;
    for (const Notice& n : delivered)
      if (n.event == event) items.push_back(n.item2.empty() ? n.item1 : n.item1 + u" -> " + n.item2);
    return items;
  }

 private:
  // True for direct children alone. For "D:\My Documents\" (16 units), "D:\My
  // Documents\Old\deep.exe" has another separator at index 19 and is refused.
  static bool IsChild(const std::u16string& folder, const std::u16string& path) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path.find(u'\\', folder.size()) == std::u16string::npos;
  }
  static std::u16string Leaf(const std::u16string& path) { return path.substr(path.find_last_of(u'\\') + 1); }
};

class ChangeTrackerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device.MakeFolder(u"D:\\Windows\\");
    device.MakeFolder(u"D:\\My Documents\\");
    device.MakeFolder(u"D:\\My Documents\\Old\\");
    device.MakeFile(u"D:\\My Documents\\old.exe");
    device.MakeFile(u"D:\\My Documents\\Old\\deep.exe");
  }
  // Not part of SetUp, because some tests must first add folders, set the cards or name unwatched
  // folders.
  void Start() { ASSERT_TRUE(tracker.Start(kRoot, kCardList)); }
  void Change(const std::u16string& folder, std::vector<RawChange> changes) {
    const uint32_t watch = device.WatchOf(folder);
    // A failed ASSERT leaves this helper, not the test that called it; the test is still marked as
    // failed.
    ASSERT_NE(watch, 0u) << "no watch on the folder";
    tracker.OnChanges(watch, changes, now);
  }
  void Settle() {
    now += kSettle;
    tracker.DeliverSettled(now);
  }

  FakeDevice device;
  // Declared after device, which it refers to, so that it is destroyed first.
  CChangeTracker tracker{device, kSettle};
  uint64_t now = 1000;
};

using Items = std::vector<std::u16string>;

TEST_F(ChangeTrackerTest, WatchesEveryFolderAndReportsNothingThatWasThere) {
  Start();
  // The root and the three folders made in SetUp.
  EXPECT_EQ(device.watches.size(), 4u);
  EXPECT_NE(device.WatchOf(u"D:\\My Documents\\Old\\"), 0u);
  Settle();
  EXPECT_TRUE(device.delivered.empty());
}

TEST_F(ChangeTrackerTest, CreatedFileIsReportedOnceItsWriterIsQuiet) {
  Start();
  device.MakeFile(u"D:\\My Documents\\a.exe");
  Change(u"D:\\My Documents\\", {{Action::kAdded, u"a.exe"}});
  // The file was added at 1000 and no time has passed, so the whole 150 ms remain.
  EXPECT_EQ(tracker.DeliverSettled(now), kSettle);
  now += kSettle - 1;
  // Sent at 1149, one millisecond before the file would be due, it moves the due time from 1150 to
  // 1299.
  Change(u"D:\\My Documents\\", {{Action::kModified, u"a.exe"}});  // still writing
  now += kSettle - 1;
  // It is now 1298, one millisecond too early. The Settle below goes to 1448 and releases the
  // file; the second Settle shows that it is not reported again.
  tracker.DeliverSettled(now);
  EXPECT_TRUE(device.delivered.empty());
  Settle();
  EXPECT_EQ(device.Taken(kEventCreated), Items{u"D:\\My Documents\\a.exe"});
  Settle();
  EXPECT_EQ(device.delivered.size(), 1u);
}

// The watch of a new folder starts after the folder appeared: what was
// made in it meanwhile comes from its listing, also in folders inside it,
// and a later report of a listed file by the watch is not a second file.
TEST_F(ChangeTrackerTest, FilesMadeInANewFolderBeforeItsWatchAreReported) {
  Start();
  device.MakeFolder(u"D:\\My Documents\\New\\");
  device.MakeFile(u"D:\\My Documents\\New\\early.exe");
  device.MakeFolder(u"D:\\My Documents\\New\\Inner\\");
  device.MakeFile(u"D:\\My Documents\\New\\Inner\\deeper.exe");
  // This is the one change reported for the four items just made, so the other three can be found
  // by listing alone.
  Change(u"D:\\My Documents\\", {{Action::kAdded, u"New"}});
  EXPECT_NE(device.WatchOf(u"D:\\My Documents\\New\\Inner\\"), 0u);
  // The new watch now reports a file that the listing has already supplied.
  Change(u"D:\\My Documents\\New\\", {{Action::kAdded, u"early.exe"}, {Action::kModified, u"early.exe"}});
  device.MakeFile(u"D:\\My Documents\\New\\Inner\\late.exe");
  Change(u"D:\\My Documents\\New\\Inner\\", {{Action::kAdded, u"late.exe"}});
  Settle();
  EXPECT_EQ(device.Taken(kEventFolderCreated), (Items{u"D:\\My Documents\\New", u"D:\\My Documents\\New\\Inner"}));
  const Items created = device.Taken(kEventCreated);
  // Compared as a set because the order of the files does not matter. The size check below catches
  // a duplicate, which the set would hide.
  EXPECT_EQ(std::set<std::u16string>(created.begin(), created.end()),
            (std::set<std::u16string>{u"D:\\My Documents\\New\\early.exe", u"D:\\My Documents\\New\\Inner\\deeper.exe",
                                      u"D:\\My Documents\\New\\Inner\\late.exe"}));
  EXPECT_EQ(created.size(), 3u);
}

TEST_F(ChangeTrackerTest, RenameReportsOldAndNewPathAfterTheCreation) {
  Start();
  device.MakeFile(u"D:\\My Documents\\x.tmp");
  Change(u"D:\\My Documents\\", {{Action::kAdded, u"x.tmp"}});
  Change(u"D:\\My Documents\\", {{Action::kRenamedOld, u"x.tmp"}, {Action::kRenamedNew, u"x.exe"}});
  // No Settle has run yet: the rename brings out the waiting creation at once, so that a receiver
  // hears of x.tmp before it is told of its new name.
  ASSERT_EQ(device.delivered.size(), 2u);
  EXPECT_EQ(device.delivered[0].event, kEventCreated);
  EXPECT_EQ(device.delivered[0].item1, u"D:\\My Documents\\x.tmp");
  EXPECT_EQ(device.Taken(kEventRenamed), Items{u"D:\\My Documents\\x.tmp -> D:\\My Documents\\x.exe"});
  Settle();
  EXPECT_EQ(device.delivered.size(), 2u) << "the creation is reported once";
}

// A watch follows its folder through a rename; the paths it reports follow too.
TEST_F(ChangeTrackerTest, EventsInARenamedFolderCarryItsNewPath) {
  Start();
  const uint32_t watch = device.WatchOf(u"D:\\My Documents\\Old\\");
  // The device is changed before the report, so that the tracker finds a folder at the new path if
  // it asks.
  device.folders.erase(u"D:\\My Documents\\Old\\");
  device.MakeFolder(u"D:\\My Documents\\Renamed\\");
  Change(u"D:\\My Documents\\", {{Action::kRenamedOld, u"Old"}, {Action::kRenamedNew, u"Renamed"}});
  EXPECT_EQ(device.Taken(kEventFolderRenamed), Items{u"D:\\My Documents\\Old -> D:\\My Documents\\Renamed"});
  // Goes straight to the tracker with the saved id, because the fake device still lists this watch
  // under the old path.
  tracker.OnChanges(watch, {{Action::kAdded, u"b.exe"}}, now);
  Settle();
  EXPECT_EQ(device.Taken(kEventCreated), Items{u"D:\\My Documents\\Renamed\\b.exe"});
}

TEST_F(ChangeTrackerTest, RemovalsAndMovesOut) {
  Start();
  struct Case {
    const char* what;
    std::vector<RawChange> changes;
    uint32_t event;
    std::u16string item;
  } cases[] = {
      {"a file deleted", {{Action::kRemoved, u"old.exe"}}, kEventDeleted, u"D:\\My Documents\\old.exe"},
      {"a folder moved away", {{Action::kRenamedOld, u"Old"}}, kEventFolderRemoved, u"D:\\My Documents\\Old"},
  };
  for (const Case& c : cases) {
    device.delivered.clear();
    // The fake device still holds both items, so the result rests on the reported changes. An old
    // name without a new one means the item left the watched tree. Neither case needs a Settle.
    Change(u"D:\\My Documents\\", c.changes);
    ASSERT_EQ(device.delivered.size(), 1u) << c.what;
    EXPECT_EQ(device.delivered[0].event, c.event) << c.what;
    EXPECT_EQ(device.delivered[0].item1, c.item) << c.what;
  }
  EXPECT_EQ(device.WatchOf(u"D:\\My Documents\\Old\\"), 0u) << "the folder's watch stopped";
}

TEST_F(ChangeTrackerTest, FileGoneBeforeItsWriterSettledIsNotReported) {
  Start();
  // Both changes arrive in one batch before the file is due. Neither a creation nor a deletion may
  // come out, as the receiver has not heard of the file.
  Change(u"D:\\My Documents\\", {{Action::kAdded, u"brief.exe"}, {Action::kRemoved, u"brief.exe"}});
  Settle();
  EXPECT_TRUE(device.delivered.empty());
}

TEST_F(ChangeTrackerTest, LostChangesAreFoundByListingTheFolderAgain) {
  Start();
  device.MakeFile(u"D:\\My Documents\\missed.exe");
  device.files.erase(u"D:\\My Documents\\old.exe");
  // Neither edit above was reported as a change. The new listing has to be compared with what was
  // known: missed.exe is extra and old.exe is absent.
  tracker.OnLost(device.WatchOf(u"D:\\My Documents\\"), now);
  Settle();
  EXPECT_EQ(device.Taken(kEventCreated), Items{u"D:\\My Documents\\missed.exe"});
  EXPECT_EQ(device.Taken(kEventDeleted), Items{u"D:\\My Documents\\old.exe"});
}

TEST_F(ChangeTrackerTest, FoldersBelowAnUnwatchedFolderGetNoWatch) {
  device.MakeFolder(u"D:\\Temp\\");
  device.MakeFolder(u"D:\\Temp\\Old\\");
  // The lower-case "temp" shows that the folder is matched without regard to case. The call has to
  // come before Start, which places the watches.
  tracker.LeaveUnwatchedBelow(u"D:\\temp\\");
  Start();
  EXPECT_NE(device.WatchOf(u"D:\\Temp\\"), 0u) << "the folder itself is watched";
  EXPECT_EQ(device.WatchOf(u"D:\\Temp\\Old\\"), 0u);
  device.MakeFolder(u"D:\\Temp\\M1\\");
  device.MakeFile(u"D:\\Temp\\M1\\member.exe");
  device.MakeFile(u"D:\\Temp\\direct.exe");
  Change(u"D:\\Temp\\", {{Action::kAdded, u"M1"}, {Action::kAdded, u"direct.exe"}});
  Settle();
  EXPECT_EQ(device.WatchOf(u"D:\\Temp\\M1\\"), 0u);
  // An exact list: direct.exe lies in the watched folder itself, while member.exe, inside M1, must
  // not be found by a listing either.
  EXPECT_EQ(device.Taken(kEventCreated), Items{u"D:\\Temp\\direct.exe"});
}

TEST_F(ChangeTrackerTest, CardListChangesRaiseDriveEventsAndACardsFilesAreNotNew) {
  device.cards = {u"Storage Card"};
  device.MakeFile(kCardList);
  Start();
  device.cards = {u"Storage Card", u"Card2"};
  device.MakeFolder(u"D:\\Card2\\");
  device.MakeFile(u"D:\\Card2\\on_card.exe");
  // The folder is reported before the list names it as a card, so at this moment it looks like an
  // ordinary new folder with a new file in it.
  Change(u"D:\\", {{Action::kAdded, u"Card2"}});
  Change(u"D:\\Windows\\", {{Action::kModified, u"StorageCards.txt"}});
  EXPECT_EQ(device.Taken(kEventDriveAdded), Items{u"D:\\Card2"});
  device.cards = {u"Card2"};
  Change(u"D:\\Windows\\", {{Action::kModified, u"StorageCards.txt"}});
  EXPECT_EQ(device.Taken(kEventDriveRemoved), Items{u"D:\\Storage Card"});
  Settle();
  // on_card.exe must stay unreported even after the quiet time, although its folder appeared while
  // the tracker was running.
  EXPECT_TRUE(device.Taken(kEventCreated).empty());
}

// The list replaced whole, as its writers do so that no reader ever sees it
// half written: a new file renamed over the old one.
TEST_F(ChangeTrackerTest, ACardListRenamedOverTheOldOneIsRead) {
  device.cards = {u"Storage Card"};
  device.MakeFile(kCardList);
  Start();
  // The first round adds Card2 and the second drops Storage Card, so both replacements have to be
  // read, not just the first.
  const std::vector<std::vector<std::u16string>> lists = {{u"Storage Card", u"Card2"}, {u"Card2"}};
  for (const auto& cards : lists) {
    device.cards = cards;
    // The list's own name appears solely as the new name of a rename; no modified record for it is
    // sent.
    Change(u"D:\\Windows\\", {{Action::kAdded, u"StorageCards.txt.new"},
                                {Action::kRenamedOld, u"StorageCards.txt.new"},
                                {Action::kRenamedNew, u"StorageCards.txt"}});
  }
  EXPECT_EQ(device.Taken(kEventDriveAdded), Items{u"D:\\Card2"});
  EXPECT_EQ(device.Taken(kEventDriveRemoved), Items{u"D:\\Storage Card"});
}

// Out and in again before the list is read: the list looks the same, but
// the card's folder went and came back.
TEST_F(ChangeTrackerTest, ACardTakenOutAndPutBackAtOnceIsRemovedAndAdded) {
  device.cards = {u"Storage Card"};
  device.MakeFile(kCardList);
  device.MakeFolder(u"D:\\Storage Card\\");
  device.MakeFile(u"D:\\Storage Card\\photo.exe");
  Start();
  // This report comes while the list is unchanged and the folder has not yet gone, so it must
  // raise no drive event. The exact lists below would show an extra one.
  Change(u"D:\\Windows\\", {{Action::kModified, u"StorageCards.txt"}});
  // Reported by the root's watch, and the one sign that the card was out, since device.cards stays
  // the same throughout.
  Change(u"D:\\", {{Action::kRemoved, u"Storage Card"}, {Action::kAdded, u"Storage Card"}});
  Change(u"D:\\Windows\\", {{Action::kModified, u"StorageCards.txt"}});
  EXPECT_EQ(device.Taken(kEventDriveRemoved), Items{u"D:\\Storage Card"});
  EXPECT_EQ(device.Taken(kEventDriveAdded), Items{u"D:\\Storage Card"});
  Settle();
  EXPECT_TRUE(device.Taken(kEventCreated).empty()) << "the card's files are not new";
}

}  // namespace
}  // namespace notify
