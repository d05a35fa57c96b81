// The rules of Communication's two jobs that do not need a window: which
// view a command word opens, the feedback form's checks, the percentage
// text of a download, which downloads are definition scripts and the names
// of downloaded removal tools.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace comm {

enum class JobKind { kUpdate = 1, kFeedback = 2 };

// The command word of a started Communication: the whole command line when
// HalvexPPC starts it with the word alone, or what follows the program's
// own name when a shell starts "Communication.exe DBUpdate".
std::u16string CommandWord(std::u16string_view command_line);

// "DBUpdate" (exactly so) opens the update view; any other word, in any
// letter case, the feedback view.
JobKind JobForCommandWord(std::u16string_view word);

enum class FeedbackProblem {
  kNone,
  kMessageEmpty,  // the message field is empty
  kNoContact,     // neither a telephone number nor a mail address
  kMailInvalid,   // a mail address without exactly one "@"
};

// The checks of a filled-in form, in this order; kNone lets it go.
FeedbackProblem CheckFeedback(std::u16string_view telephone, std::u16string_view mail,
                              std::u16string_view message);

// Percentages above this are not shown (the library's arithmetic can run
// past 100 when the server's total is short).
constexpr uint32_t kLargestShownPercent = 150;

// "N%" for a percentage the view shows; false (and out untouched) for one
// above kLargestShownPercent.
bool PercentText(uint32_t percent, std::u16string* out);

// True when the path ends in "scrt", in any letter case: a definition
// script that is appended to the store.
bool IsDefinitionScript(std::u16string_view path);

// The names between "#" characters ("#a.cab#b.cab#"), empty ones left out.
std::vector<std::u16string> ToolNames(std::u16string_view text);

// A tool name that stays inside the tool folder: no path separator, not
// "." or "..".
bool IsPlainFileName(std::u16string_view name);

}  // namespace comm
