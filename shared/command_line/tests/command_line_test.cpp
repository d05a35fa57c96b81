/*
 * Runs CommandArgument over a table of command lines for one program name. The lines cover a bare
 * argument, the program with and without path, quotes or extension, blank lines, and names that
 * merely resemble the program's.
 */
#include "shared/command_line/command_line.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char16_t* line;
  const char16_t* argument;
};

TEST(CommandArgument, DropsTheProgramWhereverTheLineNamesIt) {
  const Case cases[] = {
      {u"file:hxwm.htm", u"file:hxwm.htm"},
      {u"file:hxwm.htm#About", u"file:hxwm.htm#About"},
      {u"peghelp.exe file:hxwm.htm#Log", u"file:hxwm.htm#Log"},
      {u"PEGHELP file:hxwm.htm", u"file:hxwm.htm"},
      {u"\\Windows\\peghelp.exe   file:hxwm.htm ", u"file:hxwm.htm"},
      {u"\"D:\\Windows\\peghelp.exe\" file:hxwm.htm", u"file:hxwm.htm"},
      {u"\"C:/some dir/peghelp.exe\"file:hxwm.htm", u"file:hxwm.htm"},
      {u"peghelp.exe", u""},
      {u"  ", u""},
      {u"", u""},
      {u"peghelp.exe2 file:x", u"peghelp.exe2 file:x"},
      {u"notpeghelp.exe file:x", u"notpeghelp.exe file:x"},
      {u"\"unclosed", u"\"unclosed"},
      {u"http://wap.example/english", u"http://wap.example/english"},
  };
  for (const Case& c : cases) {
    // The message narrows each char16_t to char so that gtest can print it, which works because
    // the lines are plain ASCII.
    EXPECT_EQ(halvex::CommandArgument(c.line, u"peghelp.exe"), c.argument)
        << std::string(c.line, c.line + std::char_traits<char16_t>::length(c.line));
  }
}

}  // namespace
