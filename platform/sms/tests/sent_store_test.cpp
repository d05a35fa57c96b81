/*
 * Checks that messages appended to a record file read back complete, in order and with rising ids,
 * and that a missing file differs from one holding foreign bytes. Both tests use paths inside a
 * temporary folder of their own and build messages with a shared helper, changing just the fields
 * under test.
 */
#include "platform/sms/sent_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/test_support.h"

namespace {

// Leaves smsc, smsc_type, options and status_report at their defaults, which the round-trip test
// checks through its second message.
sms::SentMessage Message(const std::u16string& number, const std::u16string& text) {
  sms::SentMessage m;
  m.time = "2026-12-18 15:40:00";
  m.number = number;
  m.number_type = 2;
  m.text = text;
  m.message_class = 1;
  return m;
}

TEST(SentStore, AppendedMessagesReadBackWholeInTheOrderSent) {
  testsupport::TempDir dir;
  const std::u16string path = testsupport::ToU16(dir.File("SentSms.db"));
  sms::SentMessage first = Message(u"13800000001", u"Hello \x4F60\x597D");
  first.smsc = u"+8613800100500";
  first.smsc_type = 1;
  first.options = 2;
  first.status_report = true;
  // The explicit length is needed: without it the string would end at the NUL and hold just "a".
  sms::SentMessage second = Message(u"13800000002", std::u16string(u"a\0b", 3));
  uint32_t id1 = 0, id2 = 0;
  ASSERT_TRUE(sms::AppendSentMessage(path, first, &id1));
  ASSERT_TRUE(sms::AppendSentMessage(path, second, &id2));
  EXPECT_LT(id1, id2);

  std::vector<sms::SentMessage> read;
  ASSERT_TRUE(sms::ReadSentMessages(path, &read));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].id, id1);
  EXPECT_EQ(read[0].time, first.time);
  EXPECT_EQ(read[0].number, first.number);
  EXPECT_EQ(read[0].number_type, 2);
  EXPECT_EQ(read[0].smsc, first.smsc);
  EXPECT_EQ(read[0].smsc_type, 1);
  EXPECT_EQ(read[0].text, first.text);
  EXPECT_EQ(read[0].message_class, 1u);
  EXPECT_EQ(read[0].options, 2u);
  EXPECT_TRUE(read[0].status_report);
  EXPECT_EQ(read[1].id, id2);
  EXPECT_EQ(read[1].text, second.text) << "a NUL inside the text is kept";
  EXPECT_EQ(read[1].smsc, u"");
  // -1 marks a message stored without a centre type.
  EXPECT_EQ(read[1].smsc_type, -1);
  EXPECT_FALSE(read[1].status_report);
}

TEST(SentStore, NoRecordMeansNothingSentAndAForeignFileIsNoRecord) {
  testsupport::TempDir dir;
  // Starts with an entry so that the test also proves the read empties the vector.
  std::vector<sms::SentMessage> read{Message(u"1", u"left over")};
  EXPECT_TRUE(sms::ReadSentMessages(testsupport::ToU16(dir.File("SentSms.db")), &read));
  EXPECT_TRUE(read.empty());

  const std::string foreign = dir.File("foreign.db");
  ASSERT_TRUE(testsupport::WriteFile(foreign, std::string(4096, 'x')));
  uint32_t id = 0;
  EXPECT_FALSE(sms::AppendSentMessage(testsupport::ToU16(foreign), Message(u"1", u"t"), &id));
  EXPECT_FALSE(sms::ReadSentMessages(testsupport::ToU16(foreign), &read));
  std::string bytes;
  // Compared after both the append and the read, so a store that recreated or truncated the file
  // would be caught.
  ASSERT_TRUE(testsupport::ReadFile(foreign, &bytes));
  EXPECT_EQ(bytes, std::string(4096, 'x')) << "the foreign file is left as it was";
}

}  // namespace
