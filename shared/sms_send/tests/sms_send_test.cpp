// SendSms as the device records it.
#include "shared/sms_send/sms_send.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sms/sent_store.h"
#include "platform/sms/sms.h"
#include "testsupport/test_support.h"

namespace {

// Runs each test against an empty sent-message store and a handset file that names a service
// centre. That centre is what lets a message sent with omit_smsc be accepted.
class SendSmsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateDirectoryW(L"\\Windows", nullptr);
    // Messages left by an earlier run would otherwise upset the counts the tests expect.
    DeleteFileW(L"\\Windows\\SentSms.db");
    ASSERT_TRUE(testsupport::WriteFile("\\Windows\\Handset.ini", "[SMS]\nServiceCenter=+8613800100500\n"));
  }
  void TearDown() override {
    DeleteFileW(L"\\Windows\\SentSms.db");
    DeleteFileW(L"\\Windows\\Handset.ini");
  }
  std::vector<sms::SentMessage> Sent() {
    std::vector<sms::SentMessage> sent;
    EXPECT_TRUE(sms::ReadSentMessages(u"\\Windows\\SentSms.db", &sent));
    return sent;
  }
};

TEST_F(SendSmsTest, SendsTheTextToTheNationalDestinationWithTheAskedOptions) {
  // The two calls take opposite values for both flags, so swapping the flags or ignoring one would
  // show in the records.
  ASSERT_TRUE(SendSms(false, true, nullptr, L"13800000001", L"Recommended: http://h.example/k?u=0&m=13800000001"));
  ASSERT_TRUE(SendSms(true, false, L"+447700900000", L"13800000002", L"Second"));
  const std::vector<sms::SentMessage> sent = Sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].number, u"13800000001");
  EXPECT_EQ(sent[0].number_type, SMSAT_NATIONAL);
  EXPECT_EQ(sent[0].text, u"Recommended: http://h.example/k?u=0&m=13800000001") << "whole text, no terminator";
  EXPECT_EQ(sent[0].smsc, u"") << "centre omitted";
  // -1 is how the store marks a message that carried no centre address.
  EXPECT_EQ(sent[0].smsc_type, -1);
  EXPECT_FALSE(sent[0].status_report);
  EXPECT_EQ(sent[0].options, 0u);
  EXPECT_EQ(sent[0].message_class, 1u);
  EXPECT_EQ(sent[1].smsc, u"+447700900000");
  EXPECT_EQ(sent[1].smsc_type, SMSAT_INTERNATIONAL);
  EXPECT_TRUE(sent[1].status_report);
  EXPECT_EQ(sent[1].options, static_cast<uint32_t>(PS_MESSAGE_OPTION_STATUSREPORT));
}

TEST_F(SendSmsTest, AnAddressLongerThanItsFieldKeepsItsFirst255Units) {
  // 300 units exceed the field, so the address must be cut to 255 and still be accepted.
  const std::wstring long_number(300, L'5');
  ASSERT_TRUE(SendSms(false, true, nullptr, long_number.c_str(), L"x"));
  const std::vector<sms::SentMessage> sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].number, std::u16string(255, u'5'));
}

TEST_F(SendSmsTest, FalseWhenTheProviderRefuses) {
  EXPECT_FALSE(SendSms(false, true, nullptr, L"no number", L"x"));
  EXPECT_FALSE(SendSms(false, true, nullptr, L"", L"x"));
  // Replaces the handset file with one that has no [SMS] section. The number is valid this time,
  // so the absent centre is the reason for the refusal.
  ASSERT_TRUE(testsupport::WriteFile("\\Windows\\Handset.ini", "[Line]\nName=Cellular Line\n"));
  EXPECT_FALSE(SendSms(false, true, nullptr, L"13800000001", L"x")) << "no centre anywhere";
  // Refused messages must leave no record behind.
  EXPECT_TRUE(Sent().empty());
}

}  // namespace
