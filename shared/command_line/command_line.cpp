/*
 * Reduces a command line to its argument by trimming it, splitting off the first token and
 * dropping that token only if it names the program. The helpers work on views into the caller's
 * text, and a copy is made only for the result.
 */
#include "shared/command_line/command_line.h"

namespace halvex {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool SameText(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

std::u16string_view Trimmed(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The first token (quotes removed) and where the rest of the line begins.
std::u16string_view FirstToken(std::u16string_view line, size_t* rest) {
  if (!line.empty() && line[0] == u'"') {
    const size_t close = line.find(u'"', 1);
    if (close == std::u16string_view::npos) {
      *rest = line.size();
      // Without a closing quote the token is the whole remainder and nothing is left over.
      return line.substr(1);
    }
    *rest = close + 1;
    return line.substr(1, close - 1);
  }
  size_t end = 0;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  *rest = end;
  return line.substr(0, end);
}

// Compares only what follows the last slash of either kind, so a path in front of the name does
// not matter.
bool NamesProgram(std::u16string_view token, std::u16string_view program_file) {
  const size_t slash = token.find_last_of(u"\\/");
  if (slash != std::u16string_view::npos) token.remove_prefix(slash + 1);
  if (SameText(token, program_file)) return true;
  constexpr std::u16string_view kExe = u".exe";
  // The size check keeps the shortened name from being empty and the substr offset from wrapping
  // below zero.
  return program_file.size() > kExe.size() && SameText(program_file.substr(program_file.size() - kExe.size()), kExe) &&
         SameText(token, program_file.substr(0, program_file.size() - kExe.size()));
}

}  // namespace

std::u16string CommandArgument(std::u16string_view command_line, std::u16string_view program_file) {
  const std::u16string_view line = Trimmed(command_line);
  size_t rest = 0;
  const std::u16string_view token = FirstToken(line, &rest);
  // A closing quote ends the program's name, as a blank ends an unquoted one.
  if (!token.empty() && NamesProgram(token, program_file)) return std::u16string(Trimmed(line.substr(rest)));
  // Returns the line with its quotes intact, since the token was not the program.
  return std::u16string(line);
}

}  // namespace halvex
