// Every anchor the programs open is a target in the help file.
#include <gtest/gtest.h>

#include <string>

#include "app/help/help_anchors.h"
#include "shared/text/utf.h"
#include "testsupport/test_support.h"

namespace {

TEST(HelpFile, HoldsATargetForEveryAnchorTheProgramsOpen) {
  std::string html;
  // Ends the test at once when the file cannot be read, as the searches would then all fail for
  // the wrong reason.
  ASSERT_TRUE(testsupport::ReadFile(HALVEX_HELP_FILE, &html)) << HALVEX_HELP_FILE;
  for (const char16_t* anchor : help::kAnchors) {
    const std::string name = halvex::Utf16ToUtf8(anchor);
    // Both searches compare plain text, so quoting, spacing and letter case in the help file have
    // to match exactly.
    EXPECT_NE(html.find("<a name=\"" + name + "\">"), std::string::npos) << name;
    EXPECT_NE(html.find("href=\"#" + name + "\""), std::string::npos) << name << " is in the contents line";
  }
  EXPECT_EQ(halvex::Utf16ToUtf8(help::kHelpFile), "file:hxwm.htm");
}

}  // namespace
