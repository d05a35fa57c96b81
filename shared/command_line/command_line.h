// A started program's argument, whichever way it was started: with its
// image named apart and the argument alone as the command line, or with a
// command line that begins with the program itself (as a shell or a
// CreateProcess without an image name gives it).
#pragma once

#include <string>
#include <string_view>

namespace halvex {

// The command line less its first token when that token names the program
// (program_file such as u"peghelp.exe": the token, quoted or not, is that
// file name, with or without ".exe", alone or after a path; letters compare
// without regard to case) and less the blanks after it. Otherwise the whole
// line. Blanks around the result are dropped.
std::u16string CommandArgument(std::u16string_view command_line, std::u16string_view program_file);

}  // namespace halvex
