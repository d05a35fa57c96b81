/*
 * Runs CheckIncomingSms against a real definition store built for each test. SetUp turns two texts
 * into signatures, writes them as a scrambled script, builds the store from it and opens it.
 * Deliver then encodes a message as a hand-off record and passes it to the check, whose log and
 * question callbacks record what they receive. The tests compare those records and the keep or
 * delete answer.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "shared/messages/sms_handoff.h"
#include "app/messaging/incoming_sms_check.h"
#include "shared/virusdb/crc16.h"
#include "shared/virusdb/definition_import.h"
#include "shared/virusdb/definition_script.h"
#include "shared/virusdb/shared_store_lock.h"
#include "shared/virusdb/signature_rules.h"
#include "shared/virusdb/virus_db.h"
#include "testsupport/test_support.h"

namespace {

// Used both to scramble the script and to build the store from it; the two have to agree for the
// script to be readable.
constexpr uint8_t kMask = 0x42;

class IncomingSmsTest : public ::testing::Test {
 protected:
  testsupport::TempDir dir;
  CVirusDB store;
  CSharedStoreLock lock;
  std::vector<std::pair<int, std::u16string>> logs;
  std::vector<std::u16string> questions;
  bool answer_yes = false;
  IncomingSmsCheck check;

  // Nine units are replaced by nine, so the lengths stay 64 and 65. They lie on either side of the
  // excerpt limit: the first is shown whole, the second is cut.
  const std::u16string bad64 = std::u16string(64, u'a').replace(0, 9, u"Win a car");
  const std::u16string bad65 = std::u16string(65, u'b').replace(0, 9, u"Win a car");

  void SetUp() override {
    CCrc16 crc;
    std::vector<virusdb::DefinitionRecord> records;
    for (const auto& text : {bad64, bad65}) {
      virusdb::Signature sig;
      // The signature is taken over the entire text, filler included.
      ASSERT_TRUE(virusdb::TextSignature(crc, text.c_str(), text.size(), &sig));
      records.push_back({sig.key, sig.check, u"SMS.Prize"});
    }
    std::u16string script;
    ASSERT_TRUE(virusdb::FormatScript(records, &script));
    ASSERT_TRUE(testsupport::WriteFile(dir.File("script.txt"), virusdb::ScrambleScript(script, kMask)));
    const std::u16string volume = testsupport::ToU16(dir.File("HalvexDB.cdb"));
    ASSERT_EQ(virusdb::BuildDefinitionStoreAt(volume, testsupport::ToU16(dir.File("script.txt")), kMask), kStoreBuilt);
    ASSERT_EQ(store.Open(volume.c_str()), kVirusDBOpened);

    check.store = &store;
    check.storeLock = &lock;
    check.protectionOn = true;
    // With 401 a detected message is deleted without a question; AskingAndTheAnswers sets 400 to
    // be asked.
    check.handlingCode = 401;
    check.string = [](unsigned id) -> std::u16string {
      switch (id) {
        case kStrSmsDetectedLog: return u"%s detected: %s in %s";
        case kStrSmsDeleteQuestion: return u"Delete the %s with %s (%s)?";
        case kStrSmsDeletedLog: return u"%s deleted: %s";
        default: return u"caption";
      }
    };
    check.log = [this](int code, const std::u16string& text) { logs.emplace_back(code, text); };
    // Reads answer_yes when the question is asked, so a test can change the answer between
    // deliveries.
    check.askDelete = [this](const std::u16string& text, const std::u16string&) {
      questions.push_back(text);
      return answer_yes;
    };
  }

  int Deliver(const std::u16string& text, uintptr_t dw_data = kSmsHandOffData) {
    SmsHandOffTexts t;
    t.address = u"+15550100";
    t.name = u"Prize Desk";
    t.text = text;
    const std::vector<uint8_t> record = EncodeSmsHandOff(t);
    return CheckIncomingSms(dw_data, record.data(), record.size(), check);
  }
};

TEST_F(IncomingSmsTest, AutoDeleteLogsDetectionThenDeletion) {
  EXPECT_EQ(Deliver(bad64), kDeleteMessage);
  const std::u16string sms = kSmsWord;
  const std::vector<std::pair<int, std::u16string>> expected = {
      {104, sms + u" detected: SMS.Prize in " + bad64},
      {107, sms + u" deleted: " + bad64},
  };
  EXPECT_EQ(logs, expected) << "a text of 64 units is shown whole";
  EXPECT_TRUE(questions.empty());
}

TEST_F(IncomingSmsTest, AskingAndTheAnswers) {
  check.handlingCode = 400;
  EXPECT_EQ(Deliver(bad65), kKeepMessage);
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0].first, 104);
  // 65 units are cut to 59 plus three dots, 62 in all.
  const std::u16string excerpt = bad65.substr(0, 59) + u"...";
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], std::u16string(u"Delete the ") + kSmsWord + u" with SMS.Prize (" + excerpt + u")?");

  answer_yes = true;
  // Only the logs are cleared, so the two entries below belong to the second delivery alone.
  logs.clear();
  EXPECT_EQ(Deliver(bad65), kDeleteMessage);
  ASSERT_EQ(logs.size(), 2u);
  EXPECT_EQ(logs[1], std::make_pair(107, std::u16string(kSmsWord) + u" deleted: " + excerpt));
}

TEST_F(IncomingSmsTest, KeptWithoutAWordWhenNothingIsToBeDone) {
  struct Case {
    const char* what;
    std::u16string text;
    bool protection;
    uintptr_t dw_data;
  } cases[] = {
      {"protection off", bad64, false, kSmsHandOffData},
      {"clean text", u"See you at eight", true, kSmsHandOffData},
      {"empty text", u"", true, kSmsHandOffData},
      {"1,024 units", bad64 + std::u16string(1024 - 64, u'x'), true, kSmsHandOffData},
      {"dwData 2", bad64, true, 2},
  };
  for (const Case& c : cases) {
    check.protectionOn = c.protection;
    EXPECT_EQ(Deliver(c.text, c.dw_data), kKeepMessage) << c.what;
  }
  EXPECT_TRUE(logs.empty());
  EXPECT_TRUE(questions.empty());
}

TEST_F(IncomingSmsTest, MalformedRecordsAreKept) {
  SmsHandOffTexts t;
  // A listed text, so that an intact record would be detected and log something.
  t.text = bad64;
  std::vector<uint8_t> record = EncodeSmsHandOff(t);
  EXPECT_EQ(CheckIncomingSms(1, record.data(), record.size() - 1, check), kKeepMessage) << "cut short";
  record[8] = 0xFF;  // L3 far past the end
  EXPECT_EQ(CheckIncomingSms(1, record.data(), record.size(), check), kKeepMessage);
  EXPECT_EQ(CheckIncomingSms(1, nullptr, 0, check), kKeepMessage);
  EXPECT_TRUE(logs.empty());
}

TEST(IncomingSmsFormat, ResourceTextsTakeTheirArgumentsInOrder) {
  EXPECT_EQ(FormatResourceText(u"%s: %s (100%%)", {u"a", u"b"}), u"a: b (100%)");
  // Placeholders without an argument become empty, which leaves the two spaces between them.
  EXPECT_EQ(FormatResourceText(u"%s %s %s", {u"only"}), u"only  ");
  // The result is limited to 259 units, however long the argument is.
  EXPECT_EQ(FormatResourceText(u"%s", {std::u16string(400, u'z')}).size(), 259u);
  EXPECT_EQ(SmsExcerpt(std::u16string(65, u'q')), std::u16string(59, u'q') + u"...");
}

}  // namespace
