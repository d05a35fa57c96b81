// Sending through the text provider of the device: every accepted message
// lands in "\Windows\SentSms.db", every refused one leaves it unchanged.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/sms/sent_store.h"
#include "platform/sms/sms.h"
#include "testsupport/test_support.h"

namespace {

constexpr char16_t kRecord[] = u"\\Windows\\SentSms.db";

// Zeroed first and filled with at most SMS_MAX_ADDRESS_LENGTH - 1 units, so the result is
// terminated whatever the length of text; longer text is cut.
SMS_ADDRESS Address(SMS_ADDRESS_TYPE type, const std::wstring& text) {
  SMS_ADDRESS address = {};
  address.smsatAddressType = type;
  wcsncpy(address.ptsAddress, text.c_str(), SMS_MAX_ADDRESS_LENGTH - 1);
  return address;
}

// Gives each test an empty record, a handset file with a centre and a handle opened for sending,
// so message counts and ids do not depend on the tests run before.
class SmsSending : public ::testing::Test {
 protected:
  void SetUp() override {
    // The result is ignored because the folder may already exist.
    CreateDirectoryW(L"\\Windows", nullptr);
    DeleteFileW(L"\\Windows\\SentSms.db");
    // Sends that pass a null centre depend on this number.
    WriteHandset("[SMS]\nServiceCenter=+8613800100500\n");
    ASSERT_EQ(SmsOpen(SMS_MSGTYPE_TEXT, SMS_MODE_SEND, &handle_, nullptr), S_OK);
  }
  void TearDown() override {
    SmsClose(handle_);
    DeleteFileW(L"\\Windows\\SentSms.db");
    DeleteFileW(L"\\Windows\\Handset.ini");
  }
  // SmsGetSMSC reads the file on each call, so new text takes effect at the next send without
  // reopening the handle. A failed ASSERT leaves this helper alone, not the test that called it.
  void WriteHandset(const std::string& text) { ASSERT_TRUE(testsupport::WriteFile("\\Windows\\Handset.ini", text)); }
  std::vector<sms::SentMessage> Sent() {
    std::vector<sms::SentMessage> sent;
    // EXPECT is used because ASSERT needs a function that returns void. A record file that does
    // not exist reads as an empty list, so this also works before the first send.
    EXPECT_TRUE(sms::ReadSentMessages(kRecord, &sent));
    return sent;
  }
  // Sizes are passed in bytes: "Hello" is 5 units and goes in as 10. Null data turns into a
  // provider size of 0, which the provider takes as no options given.
  HRESULT Send(const SMS_ADDRESS* smsc, const SMS_ADDRESS* destination, const std::wstring& text,
               const TEXT_PROVIDER_SPECIFIC_DATA* data, SMS_MESSAGE_ID* id) {
    return SmsSendMessage(handle_, smsc, destination, nullptr, reinterpret_cast<const BYTE*>(text.data()),
                          static_cast<DWORD>(text.size() * 2), reinterpret_cast<const BYTE*>(data),
                          data ? sizeof *data : 0, SMSDE_OPTIMAL, SMS_OPTION_DELIVERY_NONE, id);
  }
  // Null until SetUp opens it. TearDown runs even when SetUp fails, and SmsClose answers null with
  // an error instead of touching it.
  SMS_HANDLE handle_ = nullptr;
};

TEST_F(SmsSending, AnAcceptedMessageIsRecordedWithItsAddressesTextAndOptions) {
  TEXT_PROVIDER_SPECIFIC_DATA data = {};
  data.dwMessageOptions = PS_MESSAGE_OPTION_STATUSREPORT;
  data.psMessageClass = PS_MESSAGE_CLASS1;
  const SMS_ADDRESS to = Address(SMSAT_NATIONAL, L"13800000001");
  const SMS_ADDRESS centre = Address(SMSAT_INTERNATIONAL, L"+447700900000");
  SMS_MESSAGE_ID first = 0, second = 0;
  // The first send gives a centre and provider data, the second neither, so the two records cover
  // both branches of each.
  ASSERT_EQ(Send(&centre, &to, L"Hello", &data, &first), S_OK);
  ASSERT_EQ(Send(nullptr, &to, L"Again", nullptr, &second), S_OK);
  EXPECT_LT(first, second);

  const std::vector<sms::SentMessage> sent = Sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].id, first);
  EXPECT_EQ(sent[0].number, u"13800000001");
  EXPECT_EQ(sent[0].number_type, SMSAT_NATIONAL);
  EXPECT_EQ(sent[0].smsc, u"+447700900000");
  EXPECT_EQ(sent[0].smsc_type, SMSAT_INTERNATIONAL);
  EXPECT_EQ(sent[0].text, u"Hello");
  EXPECT_TRUE(sent[0].status_report);
  EXPECT_EQ(sent[0].message_class, 1u);
  // The clock's value cannot be predicted, so the length alone is checked: 19 characters, as in
  // "2026-12-18 15:40:00".
  EXPECT_EQ(sent[0].time.size(), 19u);
  EXPECT_EQ(sent[1].smsc, u"") << "no centre given: the handset's own is used, none recorded";
  EXPECT_EQ(sent[1].text, u"Again");
  EXPECT_FALSE(sent[1].status_report);
}

TEST_F(SmsSending, RefusedMessagesLeaveNoRecord) {
  const SMS_ADDRESS good = Address(SMSAT_NATIONAL, L"13800000001");
  SMS_ADDRESS unterminated = {};
  // Fills the whole field, leaving no NUL, which Address could not produce.
  for (auto& unit : unterminated.ptsAddress) unit = L'1';
  const std::wstring text = L"Hi";
  const BYTE* bytes = reinterpret_cast<const BYTE*>(text.data());
  TEXT_PROVIDER_SPECIFIC_DATA data = {};
  const BYTE* provider = reinterpret_cast<const BYTE*>(&data);
  SMS_HANDLE receiver = nullptr;
  // A valid session without the send bit, so its refusal comes from the mode and not from the
  // handle.
  ASSERT_EQ(SmsOpen(SMS_MSGTYPE_TEXT, SMS_MODE_RECEIVE, &receiver, nullptr), S_OK);
  SMS_MESSAGE_ID id = 0;

  // got holds the result of a call made while the array is being built, so all the sends have run
  // before the loop compares anything.
  struct Case {
    const char* what;
    HRESULT expected;
    HRESULT got;
  };
  const SMS_ADDRESS letters = Address(SMSAT_NATIONAL, L"call me");
  const SMS_ADDRESS empty = Address(SMSAT_NATIONAL, L"");
  const SMS_ADDRESS plus_inside = Address(SMSAT_NATIONAL, L"138+0001");
  const SMS_ADDRESS bad_centre = Address(SMSAT_INTERNATIONAL, L"centre");
  // Each row spoils one argument of a call that would otherwise be accepted. The sizes that do not
  // fit the 4-byte text are refused before any copy is made, and kSmsMaxTextBytes + 2 stays even
  // so that the limit refuses it, not the parity check. Rows with a null centre would fall back to
  // the handset's number, which SetUp made valid, so the destination rows fail on the destination.
  const Case cases[] = {
      {"no handle", E_INVALIDARG, SmsSendMessage(nullptr, nullptr, &good, nullptr, bytes, 4, nullptr, 0, SMSDE_OPTIMAL, 0, &id)},
      {"handle opened to receive", E_INVALIDARG,
       SmsSendMessage(receiver, nullptr, &good, nullptr, bytes, 4, nullptr, 0, SMSDE_OPTIMAL, 0, &id)},
      {"no destination", E_INVALIDARG,
       SmsSendMessage(handle_, nullptr, nullptr, nullptr, bytes, 4, nullptr, 0, SMSDE_OPTIMAL, 0, &id)},
      {"no place for the id", E_INVALIDARG,
       SmsSendMessage(handle_, nullptr, &good, nullptr, bytes, 4, nullptr, 0, SMSDE_OPTIMAL, 0, nullptr)},
      {"odd text size", E_INVALIDARG,
       SmsSendMessage(handle_, nullptr, &good, nullptr, bytes, 3, nullptr, 0, SMSDE_OPTIMAL, 0, &id)},
      {"text size without text", E_INVALIDARG,
       SmsSendMessage(handle_, nullptr, &good, nullptr, nullptr, 4, nullptr, 0, SMSDE_OPTIMAL, 0, &id)},
      {"text too large", E_INVALIDARG,
       SmsSendMessage(handle_, nullptr, &good, nullptr, bytes, kSmsMaxTextBytes + 2, nullptr, 0, SMSDE_OPTIMAL, 0,
                      &id)},
      {"short provider data", E_INVALIDARG,
       SmsSendMessage(handle_, nullptr, &good, nullptr, bytes, 4, provider, 12, SMSDE_OPTIMAL, 0, &id)},
      {"provider data size without data", E_INVALIDARG,
       SmsSendMessage(handle_, nullptr, &good, nullptr, bytes, 4, nullptr, sizeof data, SMSDE_OPTIMAL, 0, &id)},
      {"unknown encoding", E_INVALIDARG,
       SmsSendMessage(handle_, nullptr, &good, nullptr, bytes, 4, nullptr, 0, static_cast<SMS_DATA_ENCODING>(9), 0,
                      &id)},
      {"unknown option", E_INVALIDARG,
       SmsSendMessage(handle_, nullptr, &good, nullptr, bytes, 4, nullptr, 0, SMSDE_OPTIMAL, 7, &id)},
      {"destination of letters", SMS_E_INVALIDADDRESS,
       SmsSendMessage(handle_, nullptr, &letters, nullptr, bytes, 4, nullptr, 0, SMSDE_OPTIMAL, 0, &id)},
      {"empty destination", SMS_E_INVALIDADDRESS,
       SmsSendMessage(handle_, nullptr, &empty, nullptr, bytes, 4, nullptr, 0, SMSDE_OPTIMAL, 0, &id)},
      {"plus inside the number", SMS_E_INVALIDADDRESS,
       SmsSendMessage(handle_, nullptr, &plus_inside, nullptr, bytes, 4, nullptr, 0, SMSDE_OPTIMAL, 0, &id)},
      {"destination without terminator", SMS_E_INVALIDADDRESS,
       SmsSendMessage(handle_, nullptr, &unterminated, nullptr, bytes, 4, nullptr, 0, SMSDE_OPTIMAL, 0, &id)},
      {"centre of letters", SMS_E_INVALIDADDRESS,
       SmsSendMessage(handle_, &bad_centre, &good, nullptr, bytes, 4, nullptr, 0, SMSDE_OPTIMAL, 0, &id)},
  };
  // EXPECT lets the remaining rows report after a mismatch, and what names the row.
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
  SmsClose(receiver);
  // One look at the record after all the rows is enough: a single message stored by mistake would
  // show.
  EXPECT_TRUE(Sent().empty());
}

TEST_F(SmsSending, WithoutACentreAHandsetWithoutOneCannotSend) {
  // Replaces the text from SetUp with one that has no [SMS] section, so SmsGetSMSC finds no
  // number.
  WriteHandset("[Line]\nName=Cellular Line\n");
  const SMS_ADDRESS to = Address(SMSAT_NATIONAL, L"13800000001");
  const SMS_ADDRESS centre = Address(SMSAT_INTERNATIONAL, L"+447700900000");
  SMS_MESSAGE_ID id = 0;
  EXPECT_EQ(Send(nullptr, &to, L"Hi", nullptr, &id), SMS_E_NOSMSC);
  EXPECT_TRUE(Sent().empty());
  // With a centre given, SmsSendMessage does not call SmsGetSMSC, so the same handset file no
  // longer matters.
  EXPECT_EQ(Send(&centre, &to, L"Hi", nullptr, &id), S_OK) << "a given centre needs none of the handset's";
  EXPECT_EQ(Sent().size(), 1u);
}

TEST_F(SmsSending, ARecordFileThatIsNoDatabaseFailsTheSend) {
  // The number, text and centre are all valid here, so the append is the one step left that can
  // fail, and its failure surfaces as E_FAIL.
  ASSERT_TRUE(testsupport::WriteFile("\\Windows\\SentSms.db", std::string(4096, 'x')));
  const SMS_ADDRESS to = Address(SMSAT_NATIONAL, L"13800000001");
  SMS_MESSAGE_ID id = 0;
  EXPECT_EQ(Send(nullptr, &to, L"Hi", nullptr, &id), E_FAIL);
}

}  // namespace
