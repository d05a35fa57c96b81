/*
 * Checks the one-line text that describes a detection row. The table cases each build a one-row
 * list, set its status and any outcome, and compare the whole string. The second test covers the
 * size limit and a row that does not exist.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/scanning/results/detection_list.h"
#include "app/scanning/results/detection_row_text.h"

namespace {

// One row and its full expected text; an empty outcome means that none is set.
struct RowCase {
  DetectionStatus status;
  const char16_t* path;
  const char16_t* detail;
  const char16_t* outcome;
  const char16_t* expected;
};

TEST(DetectionItemText, NamesWhatTheRowIsBeforeWhereItIs) {
  const RowCase cases[] = {
      {kDetectionFile, u"\\My Documents\\Sample.exe", u"", u"", u"Sample.exe (\\My Documents)"},
      {kDetectionFile, u"\\root.exe", u"", u"", u"root.exe (\\)"},
      {kDetectionFile, u"\\Storage Card\\a\\b.dll", u"", u"Deleted", u"Deleted: b.dll (\\Storage Card\\a)"},
      {kDetectionCabinetMember, u"\\My Documents\\Tools.cab", u"payload.exe", u"",
       u"payload.exe in Tools.cab (\\My Documents)"},
      {kDetectionCabinetMember, u"\\Tools.cab", u"x.dll", u"Repaired", u"Repaired: x.dll in Tools.cab (\\)"},
      {kDetectionTextMessage, u"Inbox", u"+8613800138000: Win a prize", u"", u"+8613800138000: Win a prize (Inbox)"},
      {kDetectionTextMessage, u"Inbox", u"", u"Deleted", u"Deleted: Inbox"},
  };
  for (const RowCase& c : cases) {
    DetectionList list;
    const uint32_t row = list.Add(u"Halvex.Test", c.path, c.detail);
    // Add takes no status, so the row's kind is set separately before its text is read.
    list.SetStatus(row, c.status);
    if (*c.outcome) list.SetOutcome(row, c.outcome);
    EXPECT_EQ(DetectionItemText(list, row, 256), std::u16string(c.expected)) << std::u16string(c.path).size();
  }
}

TEST(DetectionItemText, FitsItsBufferAndIsEmptyPastTheEnd) {
  DetectionList list;
  // The path is 402 units. If 255 of them are kept, 53 are the name, and the text needs 53 + 2 +
  // 201 + 1 = 257 units, which still exceeds the 255 that fit a limit of 256.
  list.Add(u"Halvex.Test", u"\\" + std::u16string(200, u'f') + u"\\" + std::u16string(200, u'n'));
  const std::u16string text = DetectionItemText(list, 0, 256);
  EXPECT_EQ(text.size(), 255u);
  EXPECT_EQ(text.substr(0, 5), u"nnnnn") << "the name survives a cut";
  EXPECT_TRUE(DetectionItemText(list, 1, 256).empty());
  EXPECT_TRUE(DetectionItemText(list, 0, 0).empty());
}

}  // namespace
