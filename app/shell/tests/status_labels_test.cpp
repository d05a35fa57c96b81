// The labels of the idle status box on a handset screen: each is shown whole
// (a smaller font or two lines where one line would be cut), measured with
// the font, rectangle and format the paint used.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/shell/main_screen.h"
#include "app/shell/shell_state.h"
#include "app/shell/tests/shell_fixture.h"

namespace shelltest {
namespace {

// The size the drawn text needs in its own font: one line, or, for a text
// drawn with word breaks, the lines it breaks into within its width.
SIZE NeededSize(const DrawnText& drawn) {
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HFONT font = CreateFontIndirectW(&drawn.font);
  HGDIOBJ old = SelectObject(memory, font);
  RECT needed = {0, 0, drawn.rect.right - drawn.rect.left, 0};
  const UINT wrap = drawn.format & DT_WORDBREAK;
  DrawTextW(memory, drawn.text.c_str(), -1, &needed, DT_CALCRECT | DT_NOPREFIX | (wrap ? DT_WORDBREAK : DT_SINGLELINE));
  SelectObject(memory, old);
  DeleteObject(font);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return {needed.right - needed.left, needed.bottom - needed.top};
}

TEST(StatusLabelsTest, EveryIdleLabelIsShownWholeOnAPortraitHandsetScreen) {
  const int original_w = GetSystemMetrics(SM_CXSCREEN), original_h = GetSystemMetrics(SM_CYSCREEN);
  ASSERT_TRUE(SetScreen(240, 320));
  DeleteProgramFile(L"HalvexDB.cdb");
  ASSERT_TRUE(WriteConfig(ConfigImage{}));
  {
    BoxAnswerer answerer(IDNO);
    RunningShell shell;
    ASSERT_TRUE(shell.started());
    SetForegroundWindow(shell.window());
    InvalidateRect(g_shell.mainScreen, nullptr, TRUE);
    UpdateWindow(g_shell.mainScreen);
    PumpMessages(100);
    StatusRow rows[3];
    ASSERT_EQ(IdleStatusRows(rows), 3);
    for (const StatusRow& row : rows) {
      const std::wstring label = row.label;
      const DrawnText* drawn = nullptr;
      for (const DrawnText& t : MainScreenDrawnTexts())
        if (t.text == label) drawn = &t;
      ASSERT_NE(drawn, nullptr) << "drawn";
      const SIZE needed = NeededSize(*drawn);
      const std::string what(label.begin(), label.end());
      EXPECT_LE(needed.cx, drawn->rect.right - drawn->rect.left) << what << " fits its width";
      EXPECT_LE(needed.cy, drawn->rect.bottom - drawn->rect.top) << what << " fits its row";
      EXPECT_GE(-drawn->font.lfHeight * 2, GetSystemMetrics(SM_CYSCREEN) * 7 / 100 * 11 / 20)
          << what << ": at least half the row font's size";
    }
  }
  SetScreen(original_w, original_h);
}

}  // namespace
}  // namespace shelltest
