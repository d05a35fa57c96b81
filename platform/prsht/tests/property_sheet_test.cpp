// The handset's property sheet driven in-process: pages made when first
// shown, the notifications each step sends, confirmation and its refusals,
// and a page that ends the sheet while it is being notified.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/prsht/property_sheet.h"

namespace {

// Page() works with indices 0 to 2, and kTemplates and each answer array in Journal need one entry
// per page.
constexpr int kPages = 3;
const UINT kTemplates[kPages] = {201, 202, 203};

// What the pages saw, as "page:event" lines, and how they answer.
struct Journal {
  // One list for all pages, in arrival order, so a test checks the order between pages as well as
  // within one.
  std::vector<std::string> events;
  LRESULT killActiveAnswer[kPages] = {};
  LRESULT applyAnswer[kPages] = {};
  bool destroySheetOnApply[kPages] = {};
  // Starts at -1, which is neither TRUE nor FALSE, so a test comparing it with either also proves
  // that a PSN_APPLY arrived.
  LPARAM applyParam = -1;
  // Filled by Open() only after HandsetPropertySheet returns; it is still null while the first
  // page gets its init and setactive.
  HWND sheet = nullptr;
};
// A dialog procedure has no parameter for the fixture, so the pages reach the running test's
// journal through this pointer. It is valid from SetUp to the end of TearDown.
Journal* g_journal = nullptr;

// Reads what WM_INITDIALOG stored. Before that the user data is 0, which would read as page 0.
int PageIndex(HWND page) { return static_cast<int>(GetWindowLongPtrW(page, GWLP_USERDATA)); }

const char* EventName(UINT code) {
  switch (code) {
    case PSN_SETACTIVE: return "setactive";
    case PSN_KILLACTIVE: return "killactive";
    case PSN_APPLY: return "apply";
    case PSN_RESET: return "reset";
    default: return "other";
  }
}

// Plays every page of the sheet: it journals what arrives and answers from the journal's tables,
// so a test scripts a refusal by setting an entry before it sends the message.
INT_PTR CALLBACK PageProcedure(HWND page, UINT message, WPARAM, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    const auto* described = reinterpret_cast<const PROPSHEETPAGEW*>(lparam);
    // The index travels in the page's lParam and has to be stored here, before the first
    // notification looks it up.
    SetWindowLongPtrW(page, GWLP_USERDATA, described->lParam);
    g_journal->events.push_back(std::to_string(described->lParam) + ":init");
    return TRUE;
  }
  if (message != WM_NOTIFY) return FALSE;
  const auto* notify = reinterpret_cast<const PSHNOTIFY*>(lparam);
  const int index = PageIndex(page);
  EXPECT_EQ(notify->hdr.hwndFrom, GetParent(page)) << "notifications come from the sheet";
  g_journal->events.push_back(std::to_string(index) + ":" + EventName(notify->hdr.code));
  LRESULT answer = 0;
  if (notify->hdr.code == PSN_KILLACTIVE) answer = g_journal->killActiveAnswer[index];
  if (notify->hdr.code == PSN_APPLY) {
    g_journal->applyParam = notify->lParam;
    answer = g_journal->applyAnswer[index];
    // Destroying the sheet destroys this page too, as its child. What follows uses only locals and
    // a window handle that is no longer valid, so no answer reaches the sheet.
    if (g_journal->destroySheetOnApply[index]) DestroyWindow(g_journal->sheet);
  }
  // A dialog procedure's return value only says that the message was handled; the answer itself
  // goes into DWLP_MSGRESULT. It is written for each notification, 0 included, so that an earlier
  // refusal does not linger.
  SetWindowLongPtrW(page, DWLP_MSGRESULT, answer);
  return TRUE;
}

class PropertySheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_journal = &journal_;
    parent_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 240, 300, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(parent_, nullptr);
  }
  // The parent goes first, taking a sheet that is still open and its pages with it, while
  // g_journal still points at the journal for any message the pages receive. GoogleTest also runs
  // this after a failed SetUp, hence the null check.
  void TearDown() override {
    if (parent_) DestroyWindow(parent_);
    g_journal = nullptr;
  }
  PROPSHEETPAGEW Page(int index) {
    PROPSHEETPAGEW page = {};
    page.dwSize = sizeof page;
    // Page 2 goes without PSP_USETITLE, so the pszTitle given below (303) does not count as its
    // title. Pages 0 and 1 use strings 301 and 302.
    page.dwFlags = index < 2 ? PSP_USETITLE : 0;
    page.hInstance = GetModuleHandleW(nullptr);
    page.pszTemplate = MAKEINTRESOURCEW(kTemplates[index]);
    page.pszTitle = MAKEINTRESOURCEW(301 + index);
    page.pfnDlgProc = PageProcedure;
    page.lParam = index;
    return page;
  }
  // Makes a fresh set of pages on each call and overwrites pages_, so an earlier set must have
  // been handed to a sheet or freed before the next call.
  PROPSHEETHEADERW Header(DWORD flags) {
    for (int i = 0; i < kPages; ++i) {
      const PROPSHEETPAGEW page = Page(i);
      pages_[i] = HandsetCreatePropertySheetPage(&page);
    }
    PROPSHEETHEADERW header = {};
    header.dwSize = sizeof header;
    header.dwFlags = flags;
    header.hwndParent = parent_;
    header.hInstance = GetModuleHandleW(nullptr);
    header.nPages = kPages;
    header.phpage = pages_;
    return header;
  }
  HWND Open() {
    // PSH_USECALLBACK is set while pfnCallback stays null from the zeroed header, so the sheet has
    // to open without a function to call.
    const PROPSHEETHEADERW header = Header(PSH_MAXIMIZE | PSH_MODELESS | PSH_USECALLBACK);
    const INT_PTR made = HandsetPropertySheet(&header);
    EXPECT_NE(made, -1);
    journal_.sheet = made == -1 ? nullptr : reinterpret_cast<HWND>(made);
    return journal_.sheet;
  }
  HWND PageWindow(int index) {
    return reinterpret_cast<HWND>(SendMessageW(journal_.sheet, PSM_INDEXTOHWND, index, 0));
  }
  // Swapping empties the journal, so each expectation covers only what happened since the previous
  // call.
  std::vector<std::string> TakeEvents() {
    std::vector<std::string> events;
    events.swap(journal_.events);
    return events;
  }

  Journal journal_;
  HWND parent_ = nullptr;
  HPROPSHEETPAGE pages_[kPages] = {};
};

using Events = std::vector<std::string>;

TEST_F(PropertySheetTest, FillsItsParentWithTabsAlongTheBottomAndMakesOnlyTheFirstPage) {
  HWND sheet = Open();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(GetParent(sheet), parent_);
  EXPECT_TRUE(GetWindowLongW(sheet, GWL_STYLE) & WS_CHILD);
  RECT parent = {}, placed = {};
  GetClientRect(parent_, &parent);
  GetClientRect(sheet, &placed);
  EXPECT_EQ(placed.right, parent.right);
  EXPECT_EQ(placed.bottom, parent.bottom);

  HWND tabs = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(TabCtrl_GetItemCount(tabs), kPages);
  wchar_t title[32] = L"";
  TCITEMW item = {};
  item.mask = TCIF_TEXT;
  item.pszText = title;
  item.cchTextMax = 32;
  ASSERT_TRUE(TabCtrl_GetItem(tabs, 1, &item));
  EXPECT_EQ(std::wstring(title), L"Second") << "titles come from the page's string resources";
  RECT tab_rect = {}, page_rect = {};
  GetWindowRect(tabs, &tab_rect);
  // A RECT is passed as two POINTs, and the null source window means screen coordinates. The
  // result can be compared with the sheet's client rectangle.
  MapWindowPoints(nullptr, sheet, reinterpret_cast<POINT*>(&tab_rect), 2);
  EXPECT_EQ(tab_rect.bottom, placed.bottom) << "the tabs lie along the bottom";
  EXPECT_GT(tab_rect.bottom - tab_rect.top, 0);

  EXPECT_EQ(TakeEvents(), (Events{"0:init", "0:setactive"}));
  HWND first = PageWindow(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(PageWindow(1), nullptr) << "a page is made when it is first shown";
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)), first);
  EXPECT_TRUE(IsWindowVisible(first));
  GetWindowRect(first, &page_rect);
  MapWindowPoints(nullptr, sheet, reinterpret_cast<POINT*>(&page_rect), 2);
  EXPECT_EQ(page_rect.top, 0);
  EXPECT_EQ(page_rect.bottom, tab_rect.top) << "the page fills the sheet above the tabs";
  EXPECT_EQ(page_rect.right, placed.right);
}

TEST_F(PropertySheetTest, ChangingPagesAsksTheOldPageAndActivatesTheNewOneEachTime) {
  HWND sheet = Open();
  ASSERT_NE(sheet, nullptr);
  TakeEvents();
  EXPECT_TRUE(SendMessageW(sheet, PSM_SETCURSEL, 1, 0));
  EXPECT_EQ(TakeEvents(), (Events{"0:killactive", "1:init", "1:setactive"}));
  EXPECT_FALSE(IsWindowVisible(PageWindow(0)));
  EXPECT_TRUE(IsWindowVisible(PageWindow(1)));
  // The page's handle is passed along with its index here; the calls above and below pass the
  // index alone.
  EXPECT_TRUE(SendMessageW(sheet, PSM_SETCURSEL, 0, reinterpret_cast<LPARAM>(pages_[0])));
  EXPECT_EQ(TakeEvents(), (Events{"1:killactive", "0:setactive"})) << "a page is made once";

  journal_.killActiveAnswer[0] = TRUE;
  EXPECT_FALSE(SendMessageW(sheet, PSM_SETCURSEL, 2, 0));
  EXPECT_EQ(TakeEvents(), (Events{"0:killactive"})) << "a page that keeps itself stays";
  // The old page is asked before the new one is made, so a refusal leaves page 2 without a window
  // and the tab selection at 0.
  EXPECT_EQ(PageWindow(2), nullptr);
  HWND tabs = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
  EXPECT_EQ(TabCtrl_GetCurSel(tabs), 0);

  // The refusal is lifted first, so the FALSE for index 7 can only come from the index. The empty
  // journal shows that page 0 was not even asked.
  journal_.killActiveAnswer[0] = FALSE;
  EXPECT_FALSE(SendMessageW(sheet, PSM_SETCURSEL, 7, 0)) << "no such page";
  EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(PropertySheetTest, ATappedTabChangesThePage) {
  HWND sheet = Open();
  ASSERT_NE(sheet, nullptr);
  TakeEvents();
  HWND tabs = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
  RECT item = {};
  ASSERT_TRUE(TabCtrl_GetItemRect(tabs, 2, &item));
  const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
  // Sent rather than posted, so the change of page is complete when the calls return and no
  // message loop is needed.
  SendMessageW(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(tabs, WM_LBUTTONUP, 0, at);
  EXPECT_EQ(TakeEvents(), (Events{"0:killactive", "2:init", "2:setactive"}));
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)), PageWindow(2));
}

TEST_F(PropertySheetTest, ConfirmationAppliesEveryMadePageInOrder) {
  HWND sheet = Open();
  ASSERT_NE(sheet, nullptr);
  // Jumps from page 0 to page 2, so that page 1 has no dialog when the sheet is confirmed.
  SendMessageW(sheet, PSM_SETCURSEL, 2, 0);
  TakeEvents();
  SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
  EXPECT_EQ(TakeEvents(), (Events{"2:killactive", "0:apply", "2:apply"})) << "page 1 was never made";
  // PSBTN_OK gives PSN_APPLY an lParam of TRUE; PSBTN_APPLYNOW, in the next test, gives FALSE.
  EXPECT_EQ(journal_.applyParam, TRUE);
  EXPECT_EQ(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0), 0) << "a confirmed sheet has no current page";
}

TEST_F(PropertySheetTest, APageThatRefusesStopsTheConfirmationAndIsShown) {
  HWND sheet = Open();
  ASSERT_NE(sheet, nullptr);
  SendMessageW(sheet, PSM_SETCURSEL, 1, 0);
  SendMessageW(sheet, PSM_SETCURSEL, 2, 0);
  TakeEvents();
  journal_.applyAnswer[1] = PSNRET_INVALID;
  SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_APPLYNOW, 0);
  // Page 2 is current and is asked first. Page 0 accepts and page 1 refuses, so page 2 gets no
  // apply. Showing page 1 is then an ordinary change of page, which asks page 2 a second time;
  // page 1 has no init because it was made earlier.
  EXPECT_EQ(TakeEvents(), (Events{"2:killactive", "0:apply", "1:apply", "2:killactive", "1:setactive"}));
  EXPECT_EQ(journal_.applyParam, FALSE);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)), PageWindow(1));
}

TEST_F(PropertySheetTest, APageMayEndTheSheetWhileItIsApplied) {
  HWND sheet = Open();
  ASSERT_NE(sheet, nullptr);
  SendMessageW(sheet, PSM_SETCURSEL, 1, 0);
  // Taken now because PSM_INDEXTOHWND needs a living sheet to answer it.
  HWND second = PageWindow(1);
  TakeEvents();
  journal_.destroySheetOnApply[0] = true;
  SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
  // Page 1 was made and would have been the next to get PSN_APPLY.
  EXPECT_EQ(TakeEvents(), (Events{"1:killactive", "0:apply"})) << "nothing is sent after the sheet went";
  EXPECT_FALSE(IsWindow(sheet));
  EXPECT_FALSE(IsWindow(second)) << "its pages go with it";
}

TEST_F(PropertySheetTest, CancelResetsTheMadePages) {
  HWND sheet = Open();
  ASSERT_NE(sheet, nullptr);
  TakeEvents();
  SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  // No killactive comes before the reset, unlike on confirmation.
  EXPECT_EQ(TakeEvents(), (Events{"0:reset"}));
  EXPECT_EQ(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0), 0);
}

TEST_F(PropertySheetTest, RefusesWhatTheHandsetDoesNotOffer) {
  PROPSHEETHEADERW modal = Header(PSH_MAXIMIZE);
  EXPECT_EQ(HandsetPropertySheet(&modal), -1) << "only modeless sheets";
  // A refused sheet leaves the pages with the caller. Freeing them proves that they still exist
  // and clears the way for the next Header() call.
  for (HPROPSHEETPAGE page : pages_) EXPECT_TRUE(HandsetDestroyPropertySheetPage(page));
  PROPSHEETHEADERW orphan = Header(PSH_MODELESS);
  orphan.hwndParent = nullptr;
  EXPECT_EQ(HandsetPropertySheet(&orphan), -1) << "a sheet needs its parent";
  for (HPROPSHEETPAGE page : pages_) HandsetDestroyPropertySheetPage(page);
  PROPSHEETPAGEW no_procedure = Page(0);
  no_procedure.pfnDlgProc = nullptr;
  EXPECT_EQ(HandsetCreatePropertySheetPage(&no_procedure), nullptr);
  // Each refusal has to come before any page dialog is made.
  EXPECT_TRUE(journal_.events.empty());
}

TEST_F(PropertySheetTest, PagesMayBeDescribedInTheHeader) {
  PROPSHEETPAGEW described[2] = {Page(0), Page(1)};
  PROPSHEETHEADERW header = {};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_MODELESS | PSH_PROPSHEETPAGE;
  header.hwndParent = parent_;
  header.nPages = 2;
  // Page 0 is not made on the way to the start page, so the journal holds no init for it.
  header.nStartPage = 1;
  header.ppsp = described;
  const INT_PTR made = HandsetPropertySheet(&header);
  ASSERT_NE(made, -1);
  journal_.sheet = reinterpret_cast<HWND>(made);
  EXPECT_EQ(TakeEvents(), (Events{"1:init", "1:setactive"})) << "the start page is shown first";
}

}  // namespace
