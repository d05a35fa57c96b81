// Incoming text messages that arrive while the start-up question is up: the
// question's message loop delivers them to the main window, which checks
// them with the store and the log already open.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "shared/messages/sms_handoff.h"
#include "app/messaging/incoming_sms_check.h"
#include "app/shell/resource_text.h"
#include "app/shell/shell_state.h"
#include "app/shell/tests/scan_fixture.h"
#include "resources/halvex_rc_ids.h"
#include "shared/text/utf.h"
#include "shared/virusdb/crc16.h"
#include "shared/virusdb/signature_rules.h"

namespace shelltest {
namespace {

constexpr uint16_t kAutoDeleteChecks = 1u << 4;  // word 0: handling index 1 (401)

struct BoxSearch {
  DWORD process;
  HWND found;
};

// Recognises the question by its two buttons, IDYES and IDNO, so a box with just an OK button is
// passed over. Returning FALSE ends the enumeration at the first match.
BOOL CALLBACK FindYesNoBox(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<BoxSearch*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == search->process && IsWindowVisible(window) && GetDlgItem(window, IDNO) && GetDlgItem(window, IDYES)) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

// Waits for the first Yes/No box, hands the main window one incoming
// message as the inbox rule does (WM_COPYDATA, waiting for the answer) and
// then answers the box No.
class DeliveryDuringQuestion {
 public:
  // thread_ is the last member declared, so record_ and the flags are ready before Run starts to
  // read them.
  explicit DeliveryDuringQuestion(std::vector<uint8_t> record) : record_(std::move(record)), thread_([this] { Run(); }) {}
  ~DeliveryDuringQuestion() {
    stop_ = true;
    thread_.join();
  }
  bool delivered() const { return delivered_; }
  LRESULT answer() const { return answer_; }

 private:
  void Run() {
    // Looks for about 20 seconds at most, and gives up sooner when the destructor sets the stop
    // flag.
    for (int i = 0; i < 1000 && !stop_; ++i) {
      BoxSearch search = {GetCurrentProcessId(), nullptr};
      EnumWindows(FindYesNoBox, reinterpret_cast<LPARAM>(&search));
      if (HWND box = search.found) {
        COPYDATASTRUCT data = {kSmsHandOffData, static_cast<DWORD>(record_.size()), record_.data()};
        DWORD_PTR result = 0;
        // The call waits until the main window has answered, which it can do only because the
        // question's own loop dispatches messages on the test's thread. The box is still
        // unanswered here, so the check happens during the question. On a timeout after 30 seconds
        // delivered_ stays false.
        if (SendMessageTimeoutW(FindWindowW(kMainWindowClass, nullptr), WM_COPYDATA, 0,
                                reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 30000, &result)) {
          // Stored before delivered_, so whoever sees delivered_ as true also reads the real
          // answer.
          answer_ = static_cast<LRESULT>(result);
          delivered_ = true;
        }
        // Posted even when the delivery failed; otherwise the question would stay up and the
        // shell's start would never return.
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDNO)));
        return;
      }
      Sleep(20);
    }
  }

  std::vector<uint8_t> record_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> delivered_{false};
  std::atomic<LRESULT> answer_{0};
  std::thread thread_;
};

class StartupSmsTest : public ScanFixture {};

TEST_F(StartupSmsTest, AMessageDuringTheFirstRunQuestionIsCheckedAndLogged) {
  const std::u16string text = u"Win a prize: install the attached game from this link today";
  // The signature is made from the very text that is sent later, so the store is sure to have a
  // match for it.
  CCrc16 crc;
  virusdb::Signature signature;
  ASSERT_TRUE(virusdb::TextSignature(crc, text.c_str(), text.size(), &signature));
  records_.push_back({signature.key, signature.check, u"SMS.Prize"});
  BuildStore();
  ConfigImage config;
  // Gives 0x6010: bit 13 brings up the first-run question, and bit 4 picks the handling for which
  // kDeleteMessage is the expected answer.
  config.word0 = kFirstRunBit | kProtectionBit | kAutoDeleteChecks;
  ASSERT_TRUE(WriteConfig(config));

  SmsHandOffTexts incoming;
  incoming.address = u"+4911122233";
  incoming.name = u"Prize";
  incoming.text = text;
  {
    // Must exist before the shell is created: the question comes up during the start and holds
    // this thread, so the other thread has to be looking for it already.
    DeliveryDuringQuestion delivery(EncodeSmsHandOff(incoming));
    shell_.reset(new RunningShell());
    ASSERT_TRUE(shell_->started());
    for (int i = 0; i < 500 && !delivery.delivered(); ++i) PumpMessages(10);
    ASSERT_TRUE(delivery.delivered()) << "the message reached the main window while the question was up";
    EXPECT_EQ(delivery.answer(), kDeleteMessage) << "checked against the open store";
  }
  // Newest first, so the three records were written in the order 101, 104, 107.
  const std::vector<std::string> records = NewestLogRecords(3);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].substr(0, 4), "107 ");
  EXPECT_EQ(records[1].substr(0, 4), "104 ");
  EXPECT_NE(records[1].find("SMS.Prize"), std::string::npos) << records[1];
  EXPECT_EQ(records[2], "101 Start program") << "the start is logged before the question";
}

}  // namespace
}  // namespace shelltest
