// The two resource libraries must agree: HalvexPPC finds Communication's
// windows by strings 7 to 11 of HalvexRcDll, Communication finds HalvexPPC's
// main window by its own string 61.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/resources/viraderuvov_ids.h"
#include "resources/halvex_rc_ids.h"
#include "shared/ui/resource_text.h"

namespace {

// Ties a loaded module to a test's scope. A failed ASSERT returns from the test early, and the
// destructor still releases whatever was loaded by then.
class Library {
 public:
  // A bare name goes through the Windows DLL search order, so the libraries must be reachable from
  // the test, for instance beside its executable. A failed load leaves module_ null, which is why
  // the tests assert get() before reading strings.
  explicit Library(const wchar_t* name) : module_(LoadLibraryW(name)) {}
  ~Library() {
    if (module_) FreeLibrary(module_);
  }
  HMODULE get() const { return module_; }

 private:
  HMODULE module_;
};

TEST(ResourceTitlesTest, CommunicationTitlesAreAmongTheOnesHalvexLooksFor) {
  Library halvex(L"HalvexRcDll.dll");
  Library client(L"VirAdERUVov.dll");
  ASSERT_TRUE(halvex.get());
  ASSERT_TRUE(client.get());
  std::vector<std::wstring> looked_for;
  // Both ends are included, and the ids between them must be consecutive for the loop to reach
  // each title.
  for (UINT id = IDS_COMM_TITLE_FIRST; id <= IDS_COMM_TITLE_LAST; ++id)
    looked_for.emplace_back(ResourceString(halvex.get(), id));
  for (UINT id : {IDS_UPDATE_TITLE, IDS_FEEDBACK_TITLE}) {
    const std::wstring title = ResourceString(client.get(), id);
    // Checked separately because an empty title would match an empty candidate and pass the search
    // below.
    EXPECT_FALSE(title.empty()) << id;
    bool found = false;
    // An exact comparison: a difference in letter case or a trailing space makes the title count
    // as not found.
    for (const std::wstring& candidate : looked_for) found = found || candidate == title;
    EXPECT_TRUE(found) << "string " << id << " is not among HalvexRcDll's strings 7 to 11";
  }
  // Two equal titles would both pass the search above, yet a window found by title could then be
  // either view.
  EXPECT_NE(std::wstring(ResourceString(client.get(), IDS_UPDATE_TITLE)),
            std::wstring(ResourceString(client.get(), IDS_FEEDBACK_TITLE)));
}

TEST(ResourceTitlesTest, CommunicationFindsHalvexByItsMainWindowTitle) {
  Library halvex(L"HalvexRcDll.dll");
  Library client(L"VirAdERUVov.dll");
  ASSERT_TRUE(halvex.get());
  ASSERT_TRUE(client.get());
  EXPECT_EQ(std::wstring(ResourceString(client.get(), IDS_HALVEX_TITLE)),
            std::wstring(ResourceString(halvex.get(), IDS_MAIN_TITLE)));
  // The comparison above would also hold if both strings were empty or had changed together; the
  // literal fixes the actual text.
  EXPECT_EQ(std::wstring(ResourceString(client.get(), IDS_HALVEX_TITLE)), L"Halvex Anti-Virus");
}

TEST(ResourceTitlesTest, EveryStringTheViewsUseIsThere) {
  Library client(L"VirAdERUVov.dll");
  ASSERT_TRUE(client.get());
  // Kept by hand: a string id added for a view is covered only once it is listed here.
  const UINT ids[] = {IDS_UPDATE_TITLE,    IDS_FEEDBACK_TITLE, IDS_HALVEX_TITLE,     IDS_NO_MENU_BAR,
                      IDS_LABEL_DEFINITIONS, IDS_LABEL_PROGRAM, IDS_LABEL_LAST_UPDATE, IDS_NEVER_UPDATED,
                      IDS_LEAVE_UPDATE,    IDS_SENDING,        IDS_FEEDBACK_HEADING, IDS_LABEL_NAME,
                      IDS_LABEL_TELEPHONE, IDS_LABEL_MAIL,     IDS_LABEL_MESSAGE,    IDS_LEAVE_FEEDBACK,
                      IDS_MESSAGE_EMPTY,   IDS_NO_CONTACT,     IDS_MAIL_INVALID};
  // Looks at the first character only, so an empty string fails as well; the id is printed to show
  // which one.
  for (UINT id : ids) EXPECT_NE(ResourceString(client.get(), id)[0], L'\0') << id;
  // FindResourceW only locates the entry and creates no dialog. The type is given as a number
  // through the wide macro because RT_DIALOG is a narrow pointer in builds without UNICODE.
  for (UINT id : {IDD_UPDATE_VIEW, IDD_FEEDBACK_VIEW})
    EXPECT_TRUE(FindResourceW(client.get(), MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(5))) << id;  // RT_DIALOG
  for (UINT id : {IDM_UPDATE_MENU_BAR, IDM_FEEDBACK_MENU_BAR})
    EXPECT_TRUE(FindResourceW(client.get(), MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(4))) << id;  // RT_MENU
  // This proves that an entry exists under each id, not that its image can be decoded or has the
  // right size.
  for (UINT id : {IDB_VIEW_BACKGROUND, IDB_START, IDB_START_BUSY, IDB_UPDATE_BACK, IDB_SEND, IDB_SEND_BUSY, IDB_CLEAR,
                  IDB_FEEDBACK_BACK})
    EXPECT_TRUE(FindResourceW(client.get(), MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(2))) << id;  // RT_BITMAP
}

}  // namespace
