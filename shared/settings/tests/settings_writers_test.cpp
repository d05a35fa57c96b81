/*
 * Checks that each routine storing settings in one binary file changes only the bits and bytes it
 * owns. A table pairs each routine with an ownership mask and a closure that stores random values
 * and hands back a check for them. The fixture reads the file before and after a run, holds every
 * changed bit against the mask, then runs the check on the new bytes. The remaining tests use
 * hand-built files to pin down decoding, out-of-range choices, short or missing files, cut text
 * and the separate connection record.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "shared/settings/settings_store.h"
#include "testsupport/test_support.h"

namespace {

using Bytes = std::string;

// Words are stored low byte first, so bytes FF 0F read as 0x0FFF. The uint8_t casts keep a signed
// char of 0x80 or more from sign-extending into the upper bits. offset + 1 must lie inside b.
uint16_t WordAt(const Bytes& b, size_t offset) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[offset]) | (static_cast<uint8_t>(b[offset + 1]) << 8));
}

ScheduleTime TimeAt(const Bytes& b, size_t offset) {
  return DecodeScheduleTime(reinterpret_cast<const uint8_t*>(b.data() + offset));
}

bool SameTime(const ScheduleTime& a, const ScheduleTime& b) {
  return a.minute == b.minute && a.hour == b.hour && a.day == b.day && a.month == b.month && a.year == b.year;
}

// Days stop at 28 so that the date exists in each month, February included.
ScheduleTime RandomTime(std::mt19937& rng) {
  ScheduleTime t;
  t.minute = static_cast<uint16_t>(rng() % 60);
  t.hour = static_cast<uint16_t>(16 + rng() % 3);
  t.day = static_cast<uint16_t>(1 + rng() % 28);
  t.month = static_cast<uint16_t>(1 + rng() % 12);
  t.year = static_cast<uint16_t>(2000 + rng() % 40);
  return t;
}

// What a writer may change: bits of the two words, and whole byte ranges.
struct Ownership {
  // A set bit is one the writer may change; word 0 is file bytes 0 and 1, word 1 is bytes 2 and 3.
  uint16_t word0;
  uint16_t word1;
  std::vector<std::pair<size_t, size_t>> ranges;  // [begin, end)
};

// Spreads the ownership over one mask byte per file byte: word0 of 0xCFF0 gives mask[0] = 0xF0 and
// mask[1] = 0xCF. Bytes left at 0 must not change. Ranges must end within kConfigFileSize, because
// they index the array directly.
std::array<uint8_t, kConfigFileSize> OwnedMask(const Ownership& own) {
  std::array<uint8_t, kConfigFileSize> mask{};
  mask[0] = own.word0 & 0xFF;
  mask[1] = own.word0 >> 8;
  mask[2] = own.word1 & 0xFF;
  mask[3] = own.word1 >> 8;
  for (auto [begin, end] : own.ranges) {
    for (size_t i = begin; i < end; ++i) mask[i] = 0xFF;
  }
  return mask;
}

// One writer: runs with fresh values and checks the file shows them.
struct Writer {
  const char* name;
  Ownership own;
  // Stores through path and leaves in *check a test of the values it chose, so that the caller can
  // read the file once after the store and use the same bytes for both the mask and the values.
  std::function<void(const std::u16string& path, std::mt19937& rng, std::function<void(const Bytes&)>* check)> run;
};

// The mirrors here are fresh, not loaded from the file, so a store that rebuilt whole words from
// its mirror would lose neighbouring bits and fail the mask test. The checks capture their values
// by copy, since they run after the closure's locals are gone.
std::vector<Writer> AllWriters() {
  std::vector<Writer> writers;
  // Loading counts as a writer because it clears the first-run bit, 0x2000 of word 0, on disk.
  writers.push_back({"start-up", {0x2000, 0, {}}, [](const std::u16string& path, std::mt19937&, auto* check) {
                       SettingsMirror m;
                       ASSERT_TRUE(LoadSettingsAtStartup(path.c_str(), &m));
                       *check = [](const Bytes& b) { EXPECT_EQ(WordAt(b, 0) & 0x2000, 0); };
                     }});
  writers.push_back({"protection switch", {0x4000, 0, {}}, [](const std::u16string& path, std::mt19937& rng, auto* check) {
                       SettingsMirror m;
                       const bool on = rng() & 1;
                       ASSERT_TRUE(StoreProtectionSwitch(path.c_str(), &m, on));
                       EXPECT_EQ(m.protection, on ? 1u : 0u);
                       *check = [on](const Bytes& b) { EXPECT_EQ(kProtectionField.Get(WordAt(b, 0)), on ? 1u : 0u); };
                     }});
  // 0xCFF0 covers handling in bits 4 to 7, monitored file types in bits 8 to 11 and the two flags
  // in bits 14 and 15. Bit 13 is left out, so the first-run bit must survive this page.
  writers.push_back({"protection page", {0xCFF0, 0, {}}, [](const std::u16string& path, std::mt19937& rng, auto* check) {
                       SettingsMirror m;
                       ProtectionPageValues v;
                       v.protection = rng() & 1;
                       v.startAtPowerOn = rng() & 1;
                       v.monitorFileTypes = rng() % 2;
                       v.handling = rng() % 2;
                       ASSERT_TRUE(StoreProtectionPage(path.c_str(), &m, v));
                       *check = [v](const Bytes& b) {
                         const uint16_t w = WordAt(b, 0);
                         EXPECT_EQ(kProtectionField.Get(w), v.protection ? 1u : 0u);
                         EXPECT_EQ(kStartAtPowerOnField.Get(w), v.startAtPowerOn ? 1u : 0u);
                         EXPECT_EQ(kMonitorFileTypesField.Get(w), v.monitorFileTypes);
                         EXPECT_EQ(kHandlingField.Get(w), v.handling);
                       };
                     }});
  // Spans both words: scan file types are bits 0 to 3 of word 0, while archives take bits 8 to 11
  // and scan handling bits 14 and 15 of word 1. Bits 12 and 13 between them belong to the log
  // page.
  writers.push_back({"scan page", {0x000F, 0xCF00, {}}, [](const std::u16string& path, std::mt19937& rng, auto* check) {
                       SettingsMirror m;
                       ScanPageValues v;
                       v.scanFileTypes = rng() % 2;
                       v.scanHandling = rng() % 2;
                       v.archives = rng() % 2;
                       ASSERT_TRUE(StoreScanPage(path.c_str(), &m, v));
                       *check = [v](const Bytes& b) {
                         EXPECT_EQ(kScanFileTypesField.Get(WordAt(b, 0)), v.scanFileTypes);
                         EXPECT_EQ(kScanHandlingField.Get(WordAt(b, 2)), v.scanHandling);
                         EXPECT_EQ(kArchivesField.Get(WordAt(b, 2)), v.archives);
                       };
                     }});
  // The low byte of word 1 holds the update schedule in bits 0 to 3 and the scan schedule in bits
  // 4 to 7. Bytes 4 to 23 are two ten-byte times, scan first.
  writers.push_back({"schedule page", {0, 0x00FF, {{4, 24}}}, [](const std::u16string& path, std::mt19937& rng, auto* check) {
                       SettingsMirror m;
                       SchedulePageValues v;
                       v.scanSchedule = rng() % 4;
                       v.updateSchedule = rng() % 3;
                       v.scanTime = RandomTime(rng);
                       v.updateTime = RandomTime(rng);
                       ASSERT_TRUE(StoreSchedulePage(path.c_str(), &m, v));
                       *check = [v](const Bytes& b) {
                         EXPECT_EQ(kScanScheduleField.Get(WordAt(b, 2)), v.scanSchedule);
                         EXPECT_EQ(kUpdateScheduleField.Get(WordAt(b, 2)), v.updateSchedule);
                         EXPECT_TRUE(SameTime(TimeAt(b, 4), v.scanTime));
                         EXPECT_TRUE(SameTime(TimeAt(b, 14), v.updateTime));
                       };
                     }});
  writers.push_back({"log page", {0, 0x3000, {}}, [](const std::u16string& path, std::mt19937& rng, auto* check) {
                       SettingsMirror m;
                       const uint32_t size = rng() % 3;
                       ASSERT_TRUE(StoreLogSize(path.c_str(), &m, size));
                       *check = [size](const Bytes& b) { EXPECT_EQ(kLogSizeField.Get(WordAt(b, 2)), size); };
                     }});
  // Writes the same twenty bytes as the schedule page but owns no bits of either word, so the
  // schedule choices must come through unchanged.
  writers.push_back({"scheduler", {0, 0, {{4, 24}}}, [](const std::u16string& path, std::mt19937& rng, auto* check) {
                       SettingsMirror m;
                       const ScheduleTime scan = RandomTime(rng), update = RandomTime(rng);
                       ASSERT_TRUE(StoreScheduleTimes(path.c_str(), &m, scan, update));
                       *check = [scan, update](const Bytes& b) {
                         EXPECT_TRUE(SameTime(TimeAt(b, 4), scan));
                         EXPECT_TRUE(SameTime(TimeAt(b, 14), update));
                       };
                     }});
  writers.push_back({"update results", {0, 0, {{24, 34}}}, [](const std::u16string& path, std::mt19937& rng, auto* check) {
                       const ScheduleTime due = RandomTime(rng);
                       ASSERT_TRUE(StoreDefinitionsDue(path.c_str(), due));
                       *check = [due](const Bytes& b) { EXPECT_TRUE(SameTime(TimeAt(b, 24), due)); };
                     }});
  // The text field is 20 units from byte 34, so a 19-character date and its NUL fill it exactly up
  // to byte 74. A scheduled scan passes null for the time; the mask still allows bytes 4 to 13
  // then, and the last-scan-text test below covers that they stay.
  writers.push_back({"scan job end", {0, 0, {{4, 14}, {34, 74}}}, [](const std::u16string& path, std::mt19937& rng, auto* check) {
                       SettingsMirror m;
                       const ScheduleTime scan = RandomTime(rng);
                       const bool scheduled = rng() & 1;
                       const std::u16string text = scheduled ? u"2008-03-06 16:20:05" : u"2009-12-31 23:59:59";
                       ASSERT_TRUE(StoreScanJobEnd(path.c_str(), &m, text.c_str(), scheduled ? nullptr : &scan));
                       *check = [text, scan, scheduled](const Bytes& b) {
                         for (size_t i = 0; i < text.size(); ++i) EXPECT_EQ(WordAt(b, 34 + 2 * i), text[i]);
                         EXPECT_EQ(WordAt(b, 34 + 2 * text.size()), 0);
                         if (!scheduled) {
                           EXPECT_TRUE(SameTime(TimeAt(b, 4), scan));
                         }
                       };
                     }});
  return writers;
}

// Random bytes put unowned bits in both states and fields outside their lists, so a lost or
// normalised neighbour shows.
Bytes RandomFile(std::mt19937& rng) {
  Bytes b(kConfigFileSize, '\0');
  for (char& c : b) c = static_cast<char>(rng() & 0xFF);
  return b;
}

class SettingsFile : public ::testing::Test {
 protected:
  // The order of these members matters: each later initialiser uses the member above it, and
  // members are initialised in declaration order. The file itself does not exist until a test
  // writes it.
  testsupport::TempDir dir_;
  std::string file_ = dir_.File("Config.dat");
  std::u16string path_ = testsupport::ToU16(file_);

  Bytes Contents() {
    Bytes b;
    EXPECT_TRUE(testsupport::ReadFile(file_, &b));
    return b;
  }

  // Runs writer w and checks it changed nothing outside what it owns.
  void RunAndCheck(const Writer& w, std::mt19937& rng) {
    SCOPED_TRACE(w.name);
    const Bytes before = Contents();
    std::function<void(const Bytes&)> check;
    w.run(path_, rng, &check);
    const Bytes after = Contents();
    // Fatal, because the loop below indexes after with positions taken from before. Those
    // positions also index the mask, so the file may be at most kConfigFileSize long.
    ASSERT_EQ(after.size(), before.size()) << "a writer never changes the file's length";
    const auto mask = OwnedMask(w.own);
    for (size_t i = 0; i < before.size(); ++i) {
      // XOR leaves a 1 where a bit changed: 0x60 turned into 0x40 gives 0x20, which start-up owns
      // in byte 1. The cast drops the sign extension of the promoted chars.
      const uint8_t changed = static_cast<uint8_t>(before[i] ^ after[i]);
      EXPECT_EQ(changed & ~mask[i], 0) << "byte " << i << " changed outside the writer's bits";
    }
    // A failed ASSERT in a writer's closure leaves only that closure, so check can still be empty
    // here, and calling an empty std::function throws.
    if (check) check(after);
  }
};

}  // namespace

TEST_F(SettingsFile, EveryWriterKeepsEveryBitItDoesNotOwnInAnyOrder) {
  const std::vector<Writer> writers = AllWriters();
  std::mt19937 rng(1234);
  // Every ordered pair of writers, each on a fresh random file...
  for (const Writer& first : writers) {
    // Nine writers give 81 pairs, a writer paired with itself included. The second run is compared
    // with the file the first one left, not with the random original.
    for (const Writer& second : writers) {
      ASSERT_TRUE(testsupport::WriteFile(file_, RandomFile(rng)));
      RunAndCheck(first, rng);
      RunAndCheck(second, rng);
    }
  }
  // ...and whole random sequences.
  for (int round = 0; round < 20; ++round) {
    std::vector<size_t> order;
    // Each writer appears three times, so a round makes 27 runs on one file.
    for (size_t i = 0; i < writers.size() * 3; ++i) order.push_back(i % writers.size());
    std::shuffle(order.begin(), order.end(), rng);
    ASSERT_TRUE(testsupport::WriteFile(file_, RandomFile(rng)));
    for (size_t i : order) RunAndCheck(writers[i], rng);
  }
}

TEST_F(SettingsFile, StartUpDecodesEveryFieldAndClearsTheFirstRunBitOnDisk) {
  Bytes b(kConfigFileSize, '\0');
  // Gives 0xF111, stored as 11 F1; word1 gives 0x6132, stored as 32 61.
  const uint16_t word0 = 0x1 | (0x1 << 4) | (0x1 << 8) | 0x1000 | 0x2000 | 0x4000 | 0x8000;
  const uint16_t word1 = 0x2 | (0x3 << 4) | (0x1 << 8) | (0x2 << 12) | (0x1 << 14);
  b[0] = word0 & 0xFF, b[1] = static_cast<char>(word0 >> 8), b[2] = word1 & 0xFF, b[3] = static_cast<char>(word1 >> 8);
  const uint8_t scan[] = {20, 0, 16, 0, 6, 0, 3, 0, 0xD8, 0x07};
  const uint8_t update[] = {21, 0, 17, 0, 7, 0, 4, 0, 0xD9, 0x07};
  b.replace(4, 10, reinterpret_cast<const char*>(scan), 10);
  b.replace(14, 10, reinterpret_cast<const char*>(update), 10);
  // The units run from 'a' to 't', and the load must replace the 't' to end the text, leaving 19
  // letters.
  for (size_t i = 0; i < kLastScanTextUnits; ++i) b[34 + 2 * i] = static_cast<char>('a' + i);  // no NUL in the field
  ASSERT_TRUE(testsupport::WriteFile(file_, b));

  SettingsMirror m;
  ASSERT_TRUE(LoadSettingsAtStartup(path_.c_str(), &m));
  EXPECT_EQ(m.scanFileTypes, 1u);
  EXPECT_EQ(m.handling, 1u);
  EXPECT_EQ(m.monitorFileTypes, 1u);
  EXPECT_EQ(m.firstRun, 1u) << "the mirror keeps the first run of this start";
  EXPECT_EQ(m.protection, 1u);
  EXPECT_EQ(m.startAtPowerOn, 1u);
  EXPECT_EQ(m.updateSchedule, 2u);
  EXPECT_EQ(m.scanSchedule, 3u);
  EXPECT_EQ(m.archives, 1u);
  EXPECT_EQ(m.logSize, 2u);
  EXPECT_EQ(m.scanHandling, 1u);
  EXPECT_EQ(m.scanTime.minute, 20);
  EXPECT_EQ(m.scanTime.year, 2008);
  EXPECT_EQ(m.updateTime.month, 4);
  EXPECT_EQ(m.updateTime.year, 2009);
  EXPECT_EQ(std::u16string(m.lastScanText), u"abcdefghijklmnopqrs") << "the 20th unit is forced to NUL";

  const Bytes after = Contents();
  // 0xF111 becomes 0xD111 on disk while the mirror still holds 1, so the two differ until the next
  // load.
  EXPECT_EQ(WordAt(after, 0), word0 & ~0x2000);
  EXPECT_EQ(after.substr(2), b.substr(2));
  ASSERT_TRUE(LoadSettingsAtStartup(path_.c_str(), &m));
  EXPECT_EQ(m.firstRun, 0u) << "the second start is not a first run";
}

TEST_F(SettingsFile, IndicesOutsideTheirListsReadAsTheFirstChoiceAndStayOnDisk) {
  Bytes b(kConfigFileSize, '\0');
  b[0] = static_cast<char>(0xFF);  // scan file types 15, handling 15
  // Bit 13 stays clear here, so the load has no first-run bit to remove and the file can be
  // compared whole.
  b[1] = 0x0F;                     // monitor file types 15
  b[2] = static_cast<char>(0xFF);  // update schedule 15, scan schedule 15
  b[3] = static_cast<char>(0xFF);  // archives 15, log size 3, scan handling 3
  ASSERT_TRUE(testsupport::WriteFile(file_, b));
  SettingsMirror m;
  ASSERT_TRUE(LoadSettingsAtStartup(path_.c_str(), &m));
  for (uint32_t index : {m.scanFileTypes, m.handling, m.monitorFileTypes, m.updateSchedule, m.scanSchedule,
                         m.archives, m.logSize, m.scanHandling}) {
    EXPECT_EQ(index, 0u);
  }
  EXPECT_EQ(Contents(), b) << "reading never repairs the stored bits";
  ASSERT_TRUE(StoreLogSize(path_.c_str(), &m, 1));
  // 0xFFFF without the log bits 0x3000 is 0xCFFF, and choice 1 adds 0x1000. The mirror holds 0 for
  // the other fields by now, yet their stored bits stay.
  EXPECT_EQ(WordAt(Contents(), 2), 0xDFFF) << "only the owner's new choice replaces its bits";
}

TEST_F(SettingsFile, ShortFileReadsMissingFieldsAsZeroAndIsNeverGrown) {
  // Word 0, word 1 and the first 3 bytes of the scan schedule time.
  const Bytes b("\x01\x60\x21\x00\x05\x00\x10", 7);
  // The words are 0x6001 and 0x0021. The length 7 is spelled out because the literal contains
  // NULs.
  ASSERT_TRUE(testsupport::WriteFile(file_, b));
  SettingsMirror m;
  ASSERT_TRUE(LoadSettingsAtStartup(path_.c_str(), &m));
  EXPECT_EQ(m.scanFileTypes, 1u);
  EXPECT_EQ(m.protection, 1u);
  EXPECT_EQ(m.firstRun, 1u);
  EXPECT_EQ(m.updateSchedule, 1u);
  EXPECT_EQ(m.scanSchedule, 2u);
  // Both minute bytes, 05 00, are present, but the ten-byte time is incomplete and so reads as
  // zero as a whole.
  EXPECT_EQ(m.scanTime.minute, 0) << "a field cut off by the end of the file reads as zero";
  EXPECT_EQ(m.updateTime.year, 0);
  EXPECT_EQ(m.lastScanText[0], 0);
  EXPECT_EQ(Contents(), Bytes("\x01\x40\x21\x00\x05\x00\x10", 7)) << "bit 13 cleared, nothing else";

  // Succeeds because word 0 lies inside the seven bytes; the three stores after it need bytes past
  // the end and must fail without extending the file.
  EXPECT_TRUE(StoreProtectionSwitch(path_.c_str(), &m, false));
  ScheduleTime t;
  t.year = 2010;
  EXPECT_FALSE(StoreScheduleTimes(path_.c_str(), &m, t, t));
  EXPECT_FALSE(StoreDefinitionsDue(path_.c_str(), t));
  EXPECT_FALSE(StoreScanJobEnd(path_.c_str(), &m, u"2010-01-01 10:00:00", nullptr));
  EXPECT_EQ(m.scanTime.year, 2010) << "the mirror changes even when the file step is skipped";
  EXPECT_EQ(Contents(), Bytes("\x01\x00\x21\x00\x05\x00\x10", 7));

  ASSERT_TRUE(testsupport::WriteFile(file_, Bytes("\x01", 1)));
  ASSERT_TRUE(LoadSettingsAtStartup(path_.c_str(), &m));
  EXPECT_EQ(m.scanFileTypes, 0u) << "a one-byte file holds no word";
  EXPECT_FALSE(StoreProtectionSwitch(path_.c_str(), &m, true));
  EXPECT_EQ(Contents(), Bytes("\x01", 1));
}

TEST_F(SettingsFile, MissingFileSkipsTheFileStepAndCreatesNothing) {
  SettingsMirror m;
  // Set beforehand to show that a failed load resets the mirror instead of leaving old values.
  m.protection = 1;
  EXPECT_FALSE(LoadSettingsAtStartup(path_.c_str(), &m));
  EXPECT_EQ(m.protection, 0u) << "a missing file leaves every flag off";
  EXPECT_FALSE(StoreProtectionSwitch(path_.c_str(), &m, true));
  EXPECT_EQ(m.protection, 1u);
  ScanPageValues scan;
  scan.archives = 1;
  EXPECT_FALSE(StoreScanPage(path_.c_str(), &m, scan));
  EXPECT_EQ(m.archives, 1u);
  ScheduleTime due;
  EXPECT_FALSE(ReadDefinitionsDue(path_.c_str(), &due));
  EXPECT_EQ(testsupport::FileSize(file_), -1);
}

TEST_F(SettingsFile, DefinitionsDueTimeReadsBackAndLastScanTextIsCut) {
  // A known nonzero fill makes an unwanted write to a neighbouring field visible.
  ASSERT_TRUE(testsupport::WriteFile(file_, Bytes(kConfigFileSize, '\x55')));
  ScheduleTime due;
  due.minute = 5, due.hour = 17, due.day = 9, due.month = 10, due.year = 2011;
  ASSERT_TRUE(StoreDefinitionsDue(path_.c_str(), due));
  ScheduleTime back;
  ASSERT_TRUE(ReadDefinitionsDue(path_.c_str(), &back));
  EXPECT_TRUE(SameTime(back, due));

  SettingsMirror m;
  // The 24 units are cut to 19 plus a NUL at byte 34 + 2 * 19 = 72, the field's last unit.
  ASSERT_TRUE(StoreScanJobEnd(path_.c_str(), &m, u"0123456789abcdefghijKLMN", nullptr));
  EXPECT_EQ(std::u16string(m.lastScanText), u"0123456789abcdefghi");
  const Bytes b = Contents();
  EXPECT_EQ(WordAt(b, 34 + 2 * 19), 0);
  EXPECT_EQ(WordAt(b, 4), 0x5555) << "a scan the scheduler started leaves the scan time alone";
}

TEST_F(SettingsFile, ConnectionFileIsReadWholeOrNotAtAll) {
  ConnectionEntry e;
  // Zeroed first because the memcmp below covers the whole struct, including bytes that the text
  // copies may not reach.
  std::memset(&e, 0, sizeof e);
  CopyConnectionText(e.name, kConnectionNameUnits, u"GPRS WAP");
  CopyConnectionText(e.kind, kConnectionKindUnits, u"CMWAP");
  CopyConnectionText(e.proxy, kConnectionProxyUnits, u"10.0.0.172:80");
  e.destination[0] = 0x68;
  const std::string hx = dir_.File("HXConfig.dat");
  const std::u16string hx16 = testsupport::ToU16(hx);
  ASSERT_TRUE(testsupport::WriteFile(hx, std::string(1000, 'z')));
  ASSERT_TRUE(WriteConnectionFile(hx16.c_str(), e));
  EXPECT_EQ(testsupport::FileSize(hx), 464) << "the file is truncated to one record";
  ConnectionEntry back;
  ASSERT_TRUE(ReadConnectionFile(hx16.c_str(), &back));
  EXPECT_EQ(std::memcmp(&back, &e, sizeof e), 0);

  Bytes whole;
  ASSERT_TRUE(testsupport::ReadFile(hx, &whole));
  // One byte short of the 464-byte record: the read must fail and leave its output alone, which
  // the 0x77 fill makes visible.
  ASSERT_TRUE(testsupport::WriteFile(hx, whole.substr(0, 463)));
  ConnectionEntry untouched;
  std::memset(&untouched, 0x77, sizeof untouched);
  EXPECT_FALSE(ReadConnectionFile(hx16.c_str(), &untouched));
  EXPECT_EQ(untouched.name[0], 0x7777);
  const std::u16string missing = testsupport::ToU16(dir_.File("none.dat"));
  EXPECT_FALSE(ReadConnectionFile(missing.c_str(), &untouched));
}
