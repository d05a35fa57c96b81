// The check of one incoming text message that the inbox rule hands over:
// its text against the definitions while real-time protection is on, the
// detection logged, and the message deleted at once or after asking.
//
// Portable: everything the check needs of the program comes in through
// IncomingSmsCheck, so the main window passes its store, settings, log and
// message box, and tests pass their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class CVirusDB;
class CSharedStoreLock;

enum IncomingSmsAnswer : int {
  kKeepMessage = 1,
  kDeleteMessage = 2,
};

// String resources of the check.
enum IncomingSmsStringId : unsigned {
  kStrSmsDetectedLog = 18,     // ("СМС", name, excerpt)
  kStrSmsDeleteQuestion = 19,  // ("СМС", name, excerpt)
  kStrSmsQuestionCaption = 40083,
  kStrSmsDeletedLog = 40115,   // ("СМС", excerpt)
};

// The program's word for a text message in these texts (Cyrillic capitals).
constexpr char16_t kSmsWord[] = u"\u0421\u041C\u0421";

struct IncomingSmsCheck {
  CVirusDB* store = nullptr;
  CSharedStoreLock* storeLock = nullptr;  // keeps the check apart from a scan
  bool protectionOn = false;
  uint32_t handlingCode = 400;  // 400 ask, 401 delete without asking
  std::function<std::u16string(unsigned id)> string;
  std::function<void(int code, const std::u16string& text)> log;
  // Asks whether to delete; true for Yes.
  std::function<bool(const std::u16string& text, const std::u16string& caption)> askDelete;
};

// The answer to one WM_COPYDATA: 2 delete the message, 1 keep it (also for
// anything that is not a well-formed hand-off record).
int CheckIncomingSms(uintptr_t dw_data, const void* data, size_t size, const IncomingSmsCheck& check);

// The text as these messages show it: whole up to 64 units, else its first
// 59 units and "...".
std::u16string SmsExcerpt(const std::u16string& text);

// wsprintf-style "%s" formatting of resource texts: each "%s" takes the
// next argument, "%%" is "%"; the result is cut to 259 units.
std::u16string FormatResourceText(const std::u16string& format, std::initializer_list<std::u16string> args);
