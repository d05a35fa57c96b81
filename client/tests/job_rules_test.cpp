/*
 * Pins the client's text rules with fixed inputs: choosing a view from the command line, checking
 * a feedback form, formatting a percentage, and recognising script and tool file names. The rules
 * are called directly with literals, so no window or resource library has to be loaded. Each test
 * builds its own data and shares nothing with the others, so they can run in any order.
 */
#include "client/job_rules.h"

#include <gtest/gtest.h>

namespace {

using comm::FeedbackProblem;
using comm::JobKind;

// CommandWord reduces the line to one word and JobForCommandWord maps it. Feedback is the
// fallback: an empty line, a bare program name or an unknown word all end there. The quoted path
// contains a space, so cutting at the first space would yield the wrong word.
TEST(CommandWordTest, TheWordAloneOrAfterTheProgramNamesTheView) {
  struct Case {
    const char16_t* line;
    JobKind job;
  } cases[] = {
      {u"DBUpdate", JobKind::kUpdate},                                   // as HalvexPPC starts it
      {u"Communication.exe DBUpdate", JobKind::kUpdate},                 // from a shell
      {u"\"D:\\Program Files\\Halvex\\Anti-Virus\\Communication.exe\" DBUpdate", JobKind::kUpdate},
      {u"FeedBack", JobKind::kFeedback},
      {u"Communication.exe FeedBack", JobKind::kFeedback},
      {u"dbupdate", JobKind::kFeedback},  // another letter case is another word
      {u"DBUPDATE", JobKind::kFeedback},
      {u"", JobKind::kFeedback},
      {u"Communication.exe", JobKind::kFeedback},
      {u"Anything", JobKind::kFeedback},
  };
  for (const Case& c : cases)
    EXPECT_EQ(comm::JobForCommandWord(comm::CommandWord(c.line)), c.job);
}

// A non-empty mail counts as a contact before its form is looked at, so "a@b@c" without a
// telephone gives kMailInvalid, not kNoContact.
TEST(FeedbackCheckTest, ChecksRunInOrderAndMailNeedsExactlyOneAt) {
  struct Case {
    const char16_t* telephone;
    const char16_t* mail;
    const char16_t* message;
    FeedbackProblem problem;
  } cases[] = {
      {u"5551234", u"ann@example.org", u"", FeedbackProblem::kMessageEmpty},
      {u"", u"", u"", FeedbackProblem::kMessageEmpty},       // the message comes first
      {u"", u"", u"Works", FeedbackProblem::kNoContact},
      {u"", u"a@b@c", u"Works", FeedbackProblem::kMailInvalid},
      {u"5551234", u"no-at-sign", u"Works", FeedbackProblem::kMailInvalid},  // a given mail is checked
      {u"", u"ann@example.org", u"Works", FeedbackProblem::kNone},          // mail and message suffice
      {u"5551234", u"", u"Works", FeedbackProblem::kNone},
      {u"5551234", u"ann@example.org", u"Works", FeedbackProblem::kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(comm::CheckFeedback(c.telephone, c.mail, c.message), c.problem);
}

TEST(PercentTextTest, ValuesAbove150AreNotShown) {
  std::u16string text = u"unchanged";
  EXPECT_TRUE(comm::PercentText(0, &text));
  EXPECT_EQ(text, u"0%");
  EXPECT_TRUE(comm::PercentText(100, &text));
  EXPECT_EQ(text, u"100%");
  EXPECT_TRUE(comm::PercentText(150, &text));
  EXPECT_EQ(text, u"150%");
  EXPECT_FALSE(comm::PercentText(151, &text));
  // A refused value must leave the caller's text alone, so the result of the 150 call is still
  // there.
  EXPECT_EQ(text, u"150%");
  // 4000000000 does not fit a signed 32-bit integer; converted to one it would turn negative and
  // slip under the limit.
  EXPECT_FALSE(comm::PercentText(4000000000u, &text));
}

// Only the end of the name counts, in either letter case, and no dot is required. "crt" is shorter
// than the ending, so the length matters before any comparison from the back.
TEST(DefinitionScriptTest, OnlyNamesEndingInScrtAreImported) {
  EXPECT_TRUE(comm::IsDefinitionScript(u"D:\\HalvexVirusDb\\update.scrt"));
  EXPECT_TRUE(comm::IsDefinitionScript(u"UPDATE.SCRT"));
  EXPECT_TRUE(comm::IsDefinitionScript(u"scrt"));
  EXPECT_FALSE(comm::IsDefinitionScript(u"update.scr"));
  EXPECT_FALSE(comm::IsDefinitionScript(u"update.scrt.txt"));
  EXPECT_FALSE(comm::IsDefinitionScript(u"crt"));
  EXPECT_FALSE(comm::IsDefinitionScript(u""));
}

TEST(ToolNamesTest, NamesBetweenHashesWithoutEmptyOnes) {
  EXPECT_EQ(comm::ToolNames(u"#a.cab#b.cab#"), (std::vector<std::u16string>{u"a.cab", u"b.cab"}));
  EXPECT_EQ(comm::ToolNames(u"##a.exe###"), (std::vector<std::u16string>{u"a.exe"}));
  EXPECT_TRUE(comm::ToolNames(u"#").empty());
  EXPECT_TRUE(comm::ToolNames(u"").empty());
  EXPECT_TRUE(comm::IsPlainFileName(u"Killer.exe"));
  // "C:Killer.exe" has no slash, yet Windows reads it as a path relative to the current directory
  // of drive C, so a colon disqualifies a name too.
  for (const char16_t* bad : {u"", u".", u"..", u"..\\Killer.exe", u"a/b.exe", u"C:Killer.exe"})
    EXPECT_FALSE(comm::IsPlainFileName(bad));
}

}  // namespace
