// The recommendation view in a running shell: the confirmation, the loaded
// rows, ticking with its limit, sending through the device's SMS provider
// and the result box, and the view as a capture of the screen shows it.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "app/messaging/recommend/recommend_view.h"
#include "app/messaging/recommend/tests/recommend_cells.h"
#include "app/shell/shell_state.h"
#include "app/shell/tests/shell_fixture.h"
#include "platform/poom/contact_store.h"
#include "platform/sms/sent_store.h"
#include "resources/halvex_rc_ids.h"
#include "shared/info_files/info_files.h"
#include "shared/text/utf.h"
#include "testsupport/screen_capture.h"
#include "testsupport/test_support.h"

namespace shelltest {
namespace {

constexpr char16_t kContacts[] = u"\\Windows\\Contacts.db";
constexpr char16_t kSent[] = u"\\Windows\\SentSms.db";
constexpr char kSmsCentre[] = "[SMS]\nServiceCenter=+8613800100500\n";
constexpr wchar_t kSentence[] = L"Halvex Mobile Anti-Virus World Leading Security Service!";

// The view's window belongs to the test's thread, so a worker's SendMessage gets through only
// while messages are pumped here; a plain sleep would stall the worker as well. The limit counts
// 20 for each round, so the default allows 500 rounds, and the condition is checked once more at
// the end.
template <typename Condition>
bool PumpUntil(Condition condition, int ms = 10000) {
  for (int waited = 0; waited < ms; waited += 20) {
    if (condition()) return true;
    PumpMessages(20);
  }
  return condition();
}

std::wstring Resource(UINT id) {
  const wchar_t* text = nullptr;
  // With a buffer size of 0, LoadStringW stores a pointer to the resource itself and returns its
  // length. That text must not be written to or freed. The last counted unit is dropped, which
  // fits strings stored with a terminating null, and an id that is not found gives an empty
  // string.
  const int length = LoadStringW(g_shell.resources, id, reinterpret_cast<wchar_t*>(&text), 0);
  return length > 0 && text ? std::wstring(text, static_cast<size_t>(length - 1)) : std::wstring();
}

// A message box of this process while it is up: caption and text.
struct OpenBox {
  HWND window = nullptr;
  std::wstring caption, text;
};

// Looks for a visible window of the dialog class #32770 in this process. Control 0xFFFF is the
// text of a message box, and asking for it keeps other dialogs from matching. Returning FALSE ends
// the enumeration at the first hit.
BOOL CALLBACK FindBox(HWND window, LPARAM param) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  wchar_t cls[16] = L"";
  GetClassNameW(window, cls, 16);
  if (process == GetCurrentProcessId() && wcscmp(cls, L"#32770") == 0 && IsWindowVisible(window) &&
      GetDlgItem(window, 0xFFFF)) {
    *reinterpret_cast<HWND*>(param) = window;
    return FALSE;
  }
  return TRUE;
}

// If no box appears in time, the window stays null and both texts empty, so callers have to check
// the window first.
OpenBox WaitForBox() {
  OpenBox box;
  PumpUntil([&] {
    EnumWindows(FindBox, reinterpret_cast<LPARAM>(&box.window));
    return box.window != nullptr;
  });
  if (!box.window) return box;
  wchar_t text[512] = L"";
  GetWindowTextW(box.window, text, 512);
  box.caption = text;
  GetDlgItemTextW(box.window, 0xFFFF, text, 512);
  box.text = text;
  return box;
}

// The command is posted because the result box runs its own message loop on the sender's thread.
// Waiting until the window is destroyed keeps a later WaitForBox from finding the same box again.
void Press(const OpenBox& box, int button) {
  PostMessageW(box.window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(box.window, button)));
  PumpUntil([&] { return !IsWindow(box.window); });
}

bool SoftKeyEnabled(UINT id) { return SendMessageW(g_shell.menuBar, TB_ISBUTTONENABLED, id, 0) != 0; }

// Also used where nothing has been sent and SetUp has deleted the store, so a store that does not
// exist must read as an empty success.
std::vector<sms::SentMessage> Sent() {
  std::vector<sms::SentMessage> sent;
  EXPECT_TRUE(sms::ReadSentMessages(kSent, &sent));
  return sent;
}

class RecommendViewTest : public ::testing::Test {
 protected:
  // The files are put in place before the shell starts, because the shell reads its configuration
  // at its start. The service centre in "Handset.ini" is needed for sending to succeed.
  void SetUp() override {
    CreateDirectoryW(L"\\Windows", nullptr);
    DeleteFileW(L"\\Windows\\Contacts.db");
    DeleteFileW(L"\\Windows\\SentSms.db");
    ASSERT_TRUE(testsupport::WriteFile("\\Windows\\Handset.ini", kSmsCentre));
    DeleteProgramFile(L"HalvexDB.cdb");
    ASSERT_TRUE(WriteConfig(ConfigImage()));
    shell_.reset(new RunningShell());
    ASSERT_TRUE(shell_->started());
  }
  void TearDown() override {
    // The shell goes first, so that it is no longer running when its files are deleted.
    shell_.reset();
    DeleteFileW(L"\\Windows\\Contacts.db");
    DeleteFileW(L"\\Windows\\SentSms.db");
    DeleteFileW(L"\\Windows\\Handset.ini");
    DeleteProgramFile(L"HalvexConfig\\Public.ini");
  }
  void AddContacts(const std::vector<poom::ContactRecord>& contacts) {
    // A fatal assertion leaves only this helper, not the test that called it; the test then goes
    // on with fewer contacts.
    for (const poom::ContactRecord& contact : contacts) ASSERT_TRUE(poom::AddContact(kContacts, contact));
  }
  void Command(UINT id) { SendMessageW(shell_->window(), WM_COMMAND, MAKEWPARAM(id, 0), 0); }
  // 40136 answered with Yes, then the loader's rows.
  void OpenView(size_t rows) {
    {
      // The answerer must exist before the command is sent: SendMessageW does not return until the
      // handler is through, and the handler waits for the confirmation to be answered.
      BoxAnswerer yes(IDYES);
      Command(IDM_RECOMMEND);
      const std::vector<SeenBox> seen = yes.Seen();
      ASSERT_EQ(seen.size(), 1u) << "one confirmation";
      EXPECT_EQ(seen[0].text, Resource(IDS_RECOMMEND_CONFIRM));
      EXPECT_EQ(seen[0].caption, Resource(IDS_UPDATE_CAPTION));
    }
    // A window that is no longer busy means that the loader has reported, so the rows can be
    // counted from here on.
    ASSERT_TRUE(PumpUntil([] { return TheRecommendView().window() && !TheRecommendView().busy(); }));
    EXPECT_EQ(TheRecommendView().contacts().size(), rows);
    EXPECT_EQ(static_cast<size_t>(SendMessageW(TheRecommendView().list(), LVM_GETITEMCOUNT, 0, 0)), rows);
    EXPECT_TRUE(SoftKeyEnabled(IDM_SEND_RECOMMENDATIONS));
    EXPECT_TRUE(SoftKeyEnabled(IDM_RECOMMEND_BACK));
  }
  // The list's own notification of a tap or an activation of a row.
  void Notify(int row, UINT code) {
    // Goes straight to the view and bypasses the list's hit testing, so it also works for rows
    // that are scrolled out of sight. Focus and selection in the list do not change.
    NMITEMACTIVATE note = {};
    note.hdr.hwndFrom = TheRecommendView().list();
    note.hdr.idFrom = IDC_CONTACT_LIST;
    note.hdr.code = code;
    note.iItem = row;
    SendMessageW(TheRecommendView().window(), WM_NOTIFY, IDC_CONTACT_LIST, reinterpret_cast<LPARAM>(&note));
  }
  // The action key on a row: it takes the focus, then the key goes down and up.
  void Activate(int row) {
    HWND list = TheRecommendView().list();
    LVITEMW focus = {};
    // The list changes only the state bits named in stateMask; without it the new state would be
    // ignored. The key that follows acts on the focused row, so the focus has to be moved first.
    focus.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
    focus.state = LVIS_FOCUSED | LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&focus));
    PressKeys({VK_RETURN});
  }
  void PressKeys(std::initializer_list<UINT> keys) {
    for (UINT key : keys) {
      PostMessageW(TheRecommendView().list(), WM_KEYDOWN, key, 1);
      // The lParam is that of a real key release: repeat count 1, with bits 30 and 31 set for a
      // key that was down and is now going up.
      PostMessageW(TheRecommendView().list(), WM_KEYUP, key, 0xC0000001);
    }
    PumpMessages(200);
  }
  // A finger's tap in the middle of a row's name cell.
  void Tap(int row) {
    RECT cell = {};
    // The list reads its input from the rectangle before overwriting it: top holds the column and
    // left the part wanted.
    cell.top = 0;
    cell.left = LVIR_LABEL;
    ASSERT_TRUE(SendMessageW(TheRecommendView().list(), LVM_GETSUBITEMRECT, row, reinterpret_cast<LPARAM>(&cell)));
    const LPARAM at = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    // Both messages are queued before any is handled. On a button press a list view may wait in a
    // loop of its own for the release, so the release must already be there.
    PostMessageW(TheRecommendView().list(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(TheRecommendView().list(), WM_LBUTTONUP, 0, at);
    PumpMessages(100);
  }
  // 40147, the result box read and answered, the soft keys seen disabled
  // while it is up.
  OpenBox SendAndAnswer() {
    // Posted, so that the handler runs while WaitForBox pumps and the test can look at the view
    // with the box still up.
    PostMessageW(TheRecommendView().window(), WM_COMMAND, MAKEWPARAM(IDM_SEND_RECOMMENDATIONS, 0), 0);
    const OpenBox result = WaitForBox();
    EXPECT_TRUE(result.window);
    if (!result.window) return result;
    // The sender reports only after its box is closed, so the view must still be busy at this
    // point.
    EXPECT_TRUE(TheRecommendView().busy());
    EXPECT_FALSE(SoftKeyEnabled(IDM_SEND_RECOMMENDATIONS)) << "disabled while sending";
    EXPECT_FALSE(SoftKeyEnabled(IDM_RECOMMEND_BACK));
    EXPECT_EQ(GetWindow(result.window, GW_OWNER), nullptr) << "the result box has no owner";
    Press(result, IDOK);
    // Closing the box is not the end: the sender's last message still has to reach the view, and
    // it is what enables the soft keys again.
    EXPECT_TRUE(PumpUntil([] { return !TheRecommendView().busy(); }));
    EXPECT_TRUE(SoftKeyEnabled(IDM_SEND_RECOMMENDATIONS));
    EXPECT_TRUE(SoftKeyEnabled(IDM_RECOMMEND_BACK));
    return result;
  }

  std::unique_ptr<RunningShell> shell_;
};

TEST_F(RecommendViewTest, DecliningTheConfirmationLeavesTheMainScreenAsItWas) {
  AddContacts({{u"Ann", u"", u"13800000001"}});
  HWND bar = g_shell.menuBar;
  ASSERT_TRUE(IsWindowVisible(g_shell.mainScreen));
  {
    // Answering No must leave no trace: no view window, the main screen visible, and the very same
    // menu bar handle as before.
    BoxAnswerer no(IDNO);
    Command(IDM_RECOMMEND);
    const std::vector<SeenBox> seen = no.Seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, Resource(IDS_UPDATE_CAPTION));
    EXPECT_EQ(seen[0].text, Resource(IDS_RECOMMEND_CONFIRM));
  }
  PumpMessages(200);
  EXPECT_EQ(TheRecommendView().window(), nullptr);
  EXPECT_TRUE(IsWindowVisible(g_shell.mainScreen));
  EXPECT_EQ(g_shell.menuBar, bar) << "the main screen's menu bar stays";
  EXPECT_TRUE(SoftKeyEnabled(IDM_SCAN));
}

TEST_F(RecommendViewTest, TickedContactsGetOneMessageEachWithTheClientIdAndTheirNumber) {
  AddContacts({{u"Ann", u"Lee", u"13800000001"},
               {u"Bob", u"", u""},
               {u"Carl", u"", u"+8613800000002"},
               {u"Dora", u"", u"13800000003"}});
  // The client id the main window read from "Public.ini" at its start.
  shell_.reset();
  halvex::PublicInfo identity;
  identity.client_id = u"4711";
  ASSERT_TRUE(halvex::WriteProgramInfoFile(identity));
  shell_.reset(new RunningShell());
  ASSERT_TRUE(shell_->started());
  // Four contacts give three rows, since Bob has no number. The names are numbered by their place
  // in the list, which makes Dora the third.
  OpenView(3);
  EXPECT_FALSE(IsWindowVisible(g_shell.mainScreen));
  EXPECT_EQ(CellText(0, 0), L"1. AnnLee");
  EXPECT_EQ(CellText(0, 1), L"13800000001");
  EXPECT_EQ(CellText(2, 0), L"3. Dora");
  EXPECT_EQ(SendMessageW(TheRecommendView().list(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 0);
  EXPECT_EQ(GetFocus(), TheRecommendView().list());

  Tap(0);
  Tap(1);
  // The tap left the focus on row 1, so Down moves it to row 2 and Return ticks that one. Taps and
  // keys together make three ticks.
  PressKeys({VK_DOWN, VK_RETURN});
  ASSERT_EQ(TheRecommendView().chosen(), 3u);
  Tap(1);
  Tap(1);
  EXPECT_EQ(TheRecommendView().chosen(), 3u) << "untick and tick again";

  const OpenBox result = SendAndAnswer();
  EXPECT_EQ(result.text, L"Done!");
  EXPECT_EQ(result.caption, Resource(IDS_RECOMMEND_RESULT_CAPTION));
  const std::vector<sms::SentMessage> sent = Sent();
  ASSERT_EQ(sent.size(), 3u);
  const wchar_t* numbers[] = {L"13800000001", L"+8613800000002", L"13800000003"};
  // The messages are expected in row order, although row 1 was unticked and ticked again last.
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(AsWide(sent[i].number.c_str()), std::wstring(numbers[i]));
    EXPECT_EQ(AsWide(sent[i].text.c_str()),
              std::wstring(kSentence) + L"http://hvx.mobi/k?u=4711&m=" + numbers[i] + L"&l=en_US");
    EXPECT_EQ(sent[i].smsc_type, -1) << "no service centre given";
    EXPECT_FALSE(sent[i].status_report);
  }
  EXPECT_EQ(TheRecommendView().chosen(), 3u) << "the ticks stay";
}

TEST_F(RecommendViewTest, TheActionKeyTicksTheFocusedRow) {
  AddContacts({{u"Ann", u"", u"13800000001"}, {u"Ben", u"", u"13800000002"}});
  OpenView(2);
  // The focus starts on row 0, so one Down reaches row 1, and only that row may be ticked.
  PressKeys({VK_DOWN, VK_RETURN});
  EXPECT_EQ(TheRecommendView().contacts()[0].selected, 0u);
  EXPECT_EQ(TheRecommendView().contacts()[1].selected, 1u);
  EXPECT_EQ(TheRecommendView().chosen(), 1u);
}

TEST_F(RecommendViewTest, TheSixtyFirstTickIsRefusedWithTheWarningUntilOneIsUnticked) {
  std::vector<poom::ContactRecord> many;
  // The numbers run from 13800001000 to 13800001060, so all 61 are distinct.
  for (int i = 0; i < 61; ++i) many.push_back({u"Friend", u"", halvex::Utf8ToUtf16("1380000" + std::to_string(1000 + i))});
  AddContacts(many);
  OpenView(61);
  // Notifications are used instead of taps because 60 rows need not fit on the screen.
  for (int row = 0; row < 60; ++row) Notify(row, NM_CLICK);
  ASSERT_EQ(TheRecommendView().chosen(), 60u);

  {
    // The warning comes up while Activate pumps messages, so the answerer must be in place by
    // then.
    BoxAnswerer ok(IDOK);
    Activate(60);
    const std::vector<SeenBox> seen = ok.Seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, Resource(IDS_TOO_MANY_CONTACTS));
    EXPECT_EQ(seen[0].caption, Resource(IDS_UPDATE_CAPTION));
  }
  EXPECT_EQ(TheRecommendView().chosen(), 60u);
  EXPECT_EQ(TheRecommendView().contacts()[60].selected, 0u) << "the 61st stays unticked";
  EXPECT_EQ(GetFocus(), TheRecommendView().list()) << "an activation gives the focus back to the list";

  // Unticking row 7 brings the count to 59, which makes room for row 60 and gives 60 again.
  Notify(7, NM_CLICK);
  Notify(60, NM_CLICK);
  EXPECT_EQ(TheRecommendView().chosen(), 60u);
  EXPECT_EQ(TheRecommendView().contacts()[60].selected, 1u);
  EXPECT_EQ(TheRecommendView().contacts()[7].selected, 0u);
}

TEST_F(RecommendViewTest, SendingWithNothingTickedWarnsAndSendsNothing) {
  AddContacts({{u"Ann", u"", u"13800000001"}});
  OpenView(1);
  {
    BoxAnswerer ok(IDOK);
    // Sent, not posted, so the warning has been answered and the handler is done by the time the
    // busy state is checked.
    SendMessageW(TheRecommendView().window(), WM_COMMAND, MAKEWPARAM(IDM_SEND_RECOMMENDATIONS, 0), 0);
    EXPECT_FALSE(TheRecommendView().busy()) << "no thread";
    const std::vector<SeenBox> seen = ok.Seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, Resource(IDS_NO_CONTACT_CHOSEN));
    EXPECT_EQ(seen[0].caption, Resource(IDS_UPDATE_CAPTION));
  }
  // Leaves time for a sender started by mistake to write to the store before it is read.
  PumpMessages(300);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(GetFocus(), TheRecommendView().list());
}

TEST_F(RecommendViewTest, OneSuccessIsDoneAndNoSuccessIsAFailure) {
  // "12ab!" passes the loader, which lists it like the others, and fails only when it is sent.
  AddContacts({{u"Ann", u"", u"13800000001"}, {u"Bad", u"", u"12ab!"}, {u"Cid", u"", u"13800000003"}});
  OpenView(3);
  for (int row = 0; row < 3; ++row) Notify(row, NM_CLICK);
  // Two of the three messages go out, and one success is enough for "Done!".
  EXPECT_EQ(SendAndAnswer().text, L"Done!");
  EXPECT_EQ(Sent().size(), 2u) << "the provider refuses the number that is none";

  ASSERT_TRUE(testsupport::WriteFile("\\Windows\\Handset.ini", "[SMS]\n"));  // no service centre
  // The ticks are still set, so the same three messages are tried again. All of them fail now, and
  // the store stays at the two from the first round.
  const OpenBox failed = SendAndAnswer();
  EXPECT_EQ(failed.text, L"Fail to send message!");
  EXPECT_EQ(failed.caption, Resource(IDS_RECOMMEND_RESULT_CAPTION));
  EXPECT_EQ(Sent().size(), 2u);
}

TEST_F(RecommendViewTest, BackGoesToTheMainScreenAndTheNextOpeningReadsTheContactsAgain) {
  AddContacts({{u"Ann", u"", u"13800000001"}});
  OpenView(1);
  Notify(0, NM_CLICK);
  Command(IDM_RECOMMEND_BACK);
  EXPECT_EQ(TheRecommendView().window(), nullptr);
  EXPECT_TRUE(IsWindowVisible(g_shell.mainScreen));
  EXPECT_TRUE(SoftKeyEnabled(IDM_SCAN)) << "menu bar 103 again";
  EXPECT_EQ(TheRecommendView().contacts().size(), 1u) << "kept until the next opening";

  // Ben is added to the store that still holds Ann, so the second opening lists two rows. Ann's
  // earlier tick must be gone, both from her row and from the count.
  AddContacts({{u"Ben", u"", u"13800000002"}});
  OpenView(2);
  EXPECT_EQ(TheRecommendView().chosen(), 0u);
  EXPECT_EQ(TheRecommendView().contacts()[0].selected, 0u);
  EXPECT_EQ(CellText(1, 0), L"2. Ben");
}

}  // namespace
}  // namespace shelltest
