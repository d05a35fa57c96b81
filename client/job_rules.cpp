/*
 * Decides on text alone: the functions use only their arguments and keep no state.
 * CommunicationMain passes the result of CommandWord to JobForCommandWord, and SendFeedback asks
 * CheckFeedback before it starts a transaction.
 */
#include "client/job_rules.h"

#include "shared/command_line/command_line.h"

namespace comm {

namespace {

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

}  // namespace

std::u16string CommandWord(std::u16string_view command_line) {
  return halvex::CommandArgument(command_line, u"Communication.exe");
}

JobKind JobForCommandWord(std::u16string_view word) {
  return word == u"DBUpdate" ? JobKind::kUpdate : JobKind::kFeedback;
}

FeedbackProblem CheckFeedback(std::u16string_view telephone, std::u16string_view mail, std::u16string_view message) {
  if (message.empty()) return FeedbackProblem::kMessageEmpty;
  if (telephone.empty() && mail.empty()) return FeedbackProblem::kNoContact;
  if (!mail.empty()) {
    size_t at_signs = 0;
    // Each match adds 1, so "a@@b" counts 2 and is refused, as is an address without the sign.
    for (char16_t c : mail) at_signs += c == u'@';
    if (at_signs != 1) return FeedbackProblem::kMailInvalid;
  }
  return FeedbackProblem::kNone;
}

bool PercentText(uint32_t percent, std::u16string* out) {
  if (percent > kLargestShownPercent) return false;
  std::u16string text;
  // The body runs at least once so that 0 gives "0%"; 42 puts in 2, then 4 before it.
  do {
    text.insert(text.begin(), static_cast<char16_t>(u'0' + percent % 10));
    percent /= 10;
  } while (percent);
  *out = text + u"%";
  return true;
}

bool IsDefinitionScript(std::u16string_view path) {
  constexpr std::u16string_view kEnding = u"scrt";
  // On a shorter path the subtraction below would wrap around.
  if (path.size() < kEnding.size()) return false;
  const std::u16string_view tail = path.substr(path.size() - kEnding.size());
  for (size_t i = 0; i < kEnding.size(); ++i)
    if (Lower(tail[i]) != kEnding[i]) return false;
  return true;
}

std::vector<std::u16string> ToolNames(std::u16string_view text) {
  std::vector<std::u16string> names;
  size_t start = 0;
  // For "#a.cab#b.cab#" start goes 0, 1, 7, 13 and then 14, which ends the loop; the empty pieces
  // at 0 and 13 are skipped.
  while (start <= text.size()) {
    size_t end = text.find(u'#', start);
    if (end == std::u16string_view::npos) end = text.size();
    if (end > start) names.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

bool IsPlainFileName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  for (char16_t c : name)
    if (c == u'\\' || c == u'/' || c == u':') return false;
  return true;
}

}  // namespace comm
