// The store object and the matcher over a store built from a script.
#include "shared/virusdb/virus_db.h"

#include <gtest/gtest.h>

#include "shared/text/utf.h"
#include "shared/virusdb/signature_rules.h"
#include "virusdb_fixture.h"

namespace {

using testsupport::ToU16;
using virusdb::DefinitionRecord;
using virusdbtest::PseudoRandomBytes;
using virusdbtest::Store;

virusdb::Signature SignatureOfFile(const std::string& path) {
  CCrc16 crc;
  uint8_t work[2048];
  virusdb::Signature s;
  // This is EXPECT and not ASSERT because ASSERT can only be used in functions that return void.
  EXPECT_TRUE(virusdb::FileSignature(crc, ToU16(path).c_str(), work, &s)) << path;
  return s;
}

virusdb::Signature SignatureOfText(const std::u16string& text) {
  CCrc16 crc;
  virusdb::Signature s;
  EXPECT_TRUE(virusdb::TextSignature(crc, text.data(), text.size(), &s));
  return s;
}

std::string Utf8(const char16_t* name) { return halvex::Utf16ToUtf8(name); }

// Holds a store, the object under test and the buffer for the detected name. Members are destroyed
// in reverse order, so db_ lets go of the volume before store_ goes.
class VirusDBTest : public ::testing::Test {
 protected:
  // Builds the store from records and opens it.
  void OpenWith(const std::vector<DefinitionRecord>& records) {
    ASSERT_EQ(store_.Build(records), kStoreBuilt);
    ASSERT_EQ(db_.Open(ToU16(store_.volume).c_str()), kVirusDBOpened);
  }
  bool Scan(const std::string& path) {
    // The filler shows whether a scan wrote a name at all, and keeps the name of an earlier match
    // from passing for a new one.
    for (auto& c : name_) c = u'#';
    uint8_t work[2048];
    return db_.ScanFile(ToU16(path).c_str(), work, name_);
  }
  bool ScanText(const std::u16string& text) {
    for (auto& c : name_) c = u'#';
    return db_.ScanText(text.size(), text.data(), name_);
  }

  Store store_;
  CVirusDB db_;
  // Room for 63 units and the terminating zero.
  char16_t name_[64];
};

TEST_F(VirusDBTest, MatchesOnlyFilesOfAtLeastOneBlockWhoseBothValuesAreKnown) {
  const std::string bytes = PseudoRandomBytes(4096, 21);
  struct Item {
    const char* file;
    size_t size;
  };
  const Item items[] = {{"f2047", 2047}, {"f2048", 2048}, {"f2049", 2049}, {"f4096", 4096}};
  for (const Item& item : items) ASSERT_TRUE(testsupport::WriteFile(store_.dir.File(item.file), bytes.substr(0, item.size)));
  // The 4,096-byte file gets a first block of its own (one key, one record).
  ASSERT_TRUE(testsupport::WriteFile(store_.dir.File("f4096"), PseudoRandomBytes(4096, 22)));
  const auto s2048 = SignatureOfFile(store_.dir.File("f2048"));
  const auto s4096 = SignatureOfFile(store_.dir.File("f4096"));
  // The 2,047-byte file shares the 2,048-byte file's bytes, yet is never matched.
  OpenWith({{s2048.key, s2048.check, u"Test.Exact"}, {s4096.key, s4096.check, u"Test.Double"}});
  // A known key is not yet a detection: the scans below also need the check value to agree.
  EXPECT_TRUE(db_.KeyExists(s2048.key));

  EXPECT_FALSE(Scan(store_.dir.File("f2047")));
  EXPECT_TRUE(Scan(store_.dir.File("f2048")));
  EXPECT_EQ(Utf8(name_), "Test.Exact");
  // 2,049 bytes give the 2,048-byte file's values: same detection.
  EXPECT_TRUE(Scan(store_.dir.File("f2049")));
  EXPECT_EQ(Utf8(name_), "Test.Exact");
  ASSERT_TRUE(Scan(store_.dir.File("f4096")));
  EXPECT_EQ(Utf8(name_), "Test.Double");
  ASSERT_TRUE(testsupport::WriteFile(store_.dir.File("empty"), ""));
  EXPECT_FALSE(Scan(store_.dir.File("empty")));
  EXPECT_FALSE(Scan(store_.dir.File("missing")));
}

TEST_F(VirusDBTest, NoMatchLeavesTheNameUntouched) {
  // At 3,000 bytes the file is long enough to have a signature, so the scan fails because no
  // record matches and not because of the length.
  const std::string clean = store_.dir.File("clean");
  ASSERT_TRUE(testsupport::WriteFile(clean, PseudoRandomBytes(3000, 2)));
  OpenWith({{1, 2, u"Other"}});
  EXPECT_FALSE(Scan(clean));
  EXPECT_EQ(name_[0], u'#');
}

TEST_F(VirusDBTest, TextsOfOneTo1023UnitsAreMatched) {
  const std::u16string one = u"A";
  std::u16string long_text(1024, u'z');
  for (size_t i = 0; i < long_text.size(); ++i) long_text[i] = static_cast<char16_t>(u'a' + i % 26);
  const std::u16string t1023 = long_text.substr(0, 1023);
  const auto s1 = SignatureOfText(one);
  const auto s1023 = SignatureOfText(t1023);
  OpenWith({{s1.key, s1.check, u"Sms.One"}, {s1023.key, s1023.check, u"Sms.Long"}});
  ASSERT_TRUE(ScanText(one));
  EXPECT_EQ(Utf8(name_), "Sms.One");
  ASSERT_TRUE(ScanText(t1023));
  EXPECT_EQ(Utf8(name_), "Sms.Long");
  // The first 1,023 units of this text are in the store, so a matcher that cut long texts instead
  // of refusing them would report Sms.Long here.
  EXPECT_FALSE(ScanText(long_text));
  // Calls the store directly because the helper always passes the text's real length.
  EXPECT_FALSE(db_.ScanText(0, one.data(), name_));
  // A text of valid length whose signature no record has.
  EXPECT_FALSE(ScanText(u"B"));
}

TEST_F(VirusDBTest, EveryRecordOfAKeyIsComparedUntilTheCheckValueMatches) {
  // Three records share one key, and the third comes after records with other keys, so the records
  // of a key need not stand together in the script. Check value 2 occurs under two keys and must
  // give Second for one and Neighbour below for the other. A search that stopped at the first
  // record of a key, or ran on into the next key, would fail one of the cases.
  OpenWith({{0x11112222, 0x0001, u"First"},
            {0x11112222, 0x0002, u"Second"},
            {0x11112221, 0x0002, u"Neighbour below"},
            {0x11112223, 0x0003, u"Neighbour above"},
            {0x11112222, 0x0003, u"Third"}});
  const struct {
    uint32_t key;
    uint16_t check;
    const char* found;  // null: no match
  } cases[] = {
      {0x11112222, 0x0001, "First"},  {0x11112222, 0x0002, "Second"}, {0x11112222, 0x0003, "Third"},
      {0x11112222, 0x0004, nullptr},  {0x11112221, 0x0002, "Neighbour below"},
      {0x11112221, 0x0001, nullptr},  {0x11112223, 0x0003, "Neighbour above"},
      {0x11112224, 0x0003, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.key << " " << c.check);
    for (auto& unit : name_) unit = u'#';
    ASSERT_EQ(db_.LookUp(c.key, c.check, name_), c.found != nullptr);
    if (c.found) {
      EXPECT_EQ(Utf8(name_), c.found);
    } else {
      // All 64 units are compared, so a partly written name is noticed too.
      EXPECT_EQ(std::u16string(name_, 64), std::u16string(64, u'#')) << "no match leaves the name untouched";
    }
  }
  EXPECT_TRUE(db_.KeyExists(0x11112222));
  EXPECT_FALSE(db_.KeyExists(0x11112224));
}

// Variants behind one packer stub share their first 2,048 bytes, so their
// keys are equal and only the check values differ: each is still found.
TEST_F(VirusDBTest, FilesSharingTheirFirstBlockAreEachDetected) {
  // Every file starts with the same 2,048 bytes, which alone decide the key. Their tails differ
  // from the second block on, and that block feeds the check value.
  const std::string head = PseudoRandomBytes(2048, 5);
  const std::string variants[] = {head + PseudoRandomBytes(3000, 6), head + PseudoRandomBytes(3000, 7),
                                  head + PseudoRandomBytes(5000, 8)};
  // This file shares the family's key as well, so a matcher that trusted the key alone would
  // report it.
  const std::string clean = head + PseudoRandomBytes(3000, 9);
  std::vector<DefinitionRecord> records;
  const char16_t* names[] = {u"Family.A", u"Family.B", u"Family.C"};
  for (int i = 0; i < 3; ++i) {
    const std::string file = store_.dir.File("variant" + std::to_string(i));
    ASSERT_TRUE(testsupport::WriteFile(file, variants[i]));
    const virusdb::Signature s = SignatureOfFile(file);
    records.push_back({s.key, s.check, names[i]});
  }
  ASSERT_EQ(records[0].key, records[2].key);
  OpenWith(records);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(Scan(store_.dir.File("variant" + std::to_string(i)))) << i;
    EXPECT_EQ(Utf8(name_), Utf8(names[i]));
  }
  ASSERT_TRUE(testsupport::WriteFile(store_.dir.File("clean"), clean));
  EXPECT_FALSE(Scan(store_.dir.File("clean"))) << "same key, a check value no record has";
}

// Texts whose code units differ only in their high bytes share a key.
TEST_F(VirusDBTest, TextsSharingAKeyAreEachDetected) {
  const std::u16string first = u"Win a prize now";
  // 'W' is 0x57 and the other letter is 0x0157, so the low bytes agree and with them the keys. The
  // check value reads the first 15 bytes of these 15-unit texts, high bytes included, and the
  // second byte is 0x00 in one and 0x01 in the other.
  const std::u16string second = u"ŗin a prize now";  // low byte of U+0157 is 'W'
  const virusdb::Signature a = SignatureOfText(first);
  const virusdb::Signature b = SignatureOfText(second);
  ASSERT_EQ(a.key, b.key);
  ASSERT_NE(a.check, b.check);
  OpenWith({{a.key, a.check, u"Sms.First"}, {b.key, b.check, u"Sms.Second"}});
  ASSERT_TRUE(ScanText(first));
  EXPECT_EQ(Utf8(name_), "Sms.First");
  ASSERT_TRUE(ScanText(second));
  EXPECT_EQ(Utf8(name_), "Sms.Second");
}

TEST_F(VirusDBTest, LongDescriptionsAreCutToTheNameBuffer) {
  std::u16string long_name(100, u'n');
  // The pair would fill units 62 and 63, but unit 63 is needed for the terminating zero. Keeping
  // unit 62 alone would leave half a character, so the name must end after 62 units.
  std::u16string surrogate_at_cut(62, u's');
  surrogate_at_cut += u"\xD83D\xDE00 tail";  // a pair at units 62-63
  OpenWith({{1, 1, long_name}, {2, 2, surrogate_at_cut}, {3, 3, std::u16string(63, u'e')}});
  ASSERT_TRUE(db_.LookUp(1, 1, name_));
  EXPECT_EQ(std::u16string(name_).size(), 63u);
  EXPECT_EQ(name_[63], 0);
  ASSERT_TRUE(db_.LookUp(2, 2, name_));
  EXPECT_EQ(std::u16string(name_), std::u16string(62, u's'));  // the pair is not split
  // Exactly 63 units fit without a cut.
  ASSERT_TRUE(db_.LookUp(3, 3, name_));
  EXPECT_EQ(std::u16string(name_), std::u16string(63, u'e'));
}

TEST_F(VirusDBTest, EmptyStoreOpensAndFindsNothing) {
  // The test writes no none.txt, so the store is built without any record, and that still counts
  // as built.
  ASSERT_EQ(virusdb::BuildDefinitionStoreAt(ToU16(store_.volume), ToU16(store_.dir.File("none.txt")), 0x5A),
            kStoreBuilt);
  ASSERT_EQ(db_.Open(ToU16(store_.volume).c_str()), kVirusDBOpened);
  // Zero is looked up like any other key and must not be found in an empty store.
  EXPECT_FALSE(db_.KeyExists(0));
  EXPECT_FALSE(ScanText(u"anything"));
}

TEST(VirusDB, FailedOpenFindsNothingAndClosesHarmlessly) {
  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::WriteFile(dir.File("bad.cdb"), "this is not a volume at all"));
  CVirusDB db;
  EXPECT_EQ(db.Open(ToU16(dir.File("bad.cdb")).c_str()), kVirusDBFailed);
  char16_t name[64] = {};
  // After a failed Open, lookups must answer false and Close may be called more than once.
  EXPECT_FALSE(db.KeyExists(0));
  EXPECT_FALSE(db.ScanText(1, u"A", name));
  db.Close();
  db.Close();
  // A fresh volume without the signature database: mounts, but Open fails.
  CVirusDB fresh;
  EXPECT_EQ(fresh.Open(ToU16(dir.File("new.cdb")).c_str()), kVirusDBFailed);
  CVirusDB never_opened;
  never_opened.Close();
}

TEST_F(VirusDBTest, RecordsAppendedByAnotherMountAreSeenSoon) {
  OpenWith({{1, 1, u"Old"}});
  // The miss comes first on purpose: a reader that held on to this view of the store would never
  // see the record added below.
  EXPECT_FALSE(db_.KeyExists(0x77777777));  // starts a kept read transaction
  const std::string update = store_.dir.File("update.scrt");
  ASSERT_TRUE(virusdbtest::WriteScript(update, {{0x77777777, 7, u"New"}}));
  ASSERT_EQ(virusdb::AppendDefinitionsAt(ToU16(store_.volume), ToU16(update), virusdbtest::kMask), 1);
  // The read window is well under a second; allow far more before failing.
  bool seen = false;
  // Up to 100 tries with 50 ms between them give about five seconds, and the loop ends at the
  // first hit.
  for (int i = 0; i < 100 && !seen; ++i) {
    seen = db_.LookUp(0x77777777, 7, name_);
    if (!seen) testsupport::SleepMs(50);
  }
  EXPECT_TRUE(seen);
}

}  // namespace
