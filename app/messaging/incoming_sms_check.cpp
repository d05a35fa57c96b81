/*
 * Decides whether one incoming text message is kept or deleted. CheckIncomingSms decodes the
 * hand-off record, scans the full text through ScanMessageText, and on a match logs the detection
 * before the handling code picks deletion, a question or keeping. SmsExcerpt and
 * FormatResourceText only shape what is logged or asked, so shortening there never affects the
 * scan. Any step that cannot be completed before a match ends in kKeepMessage.
 */
#include "app/messaging/incoming_sms_check.h"

#include <vector>

#include "shared/messages/sms_handoff.h"
#include "shared/virusdb/shared_store_lock.h"
#include "shared/virusdb/virus_db.h"

namespace {

constexpr size_t kExcerptWhole = 64;
constexpr size_t kExcerptCut = 59;
constexpr size_t kFormattedUnits = 259;  // the handset's 260-unit buffers

// False means either no match or no store to scan with. On true the caller takes the definition's
// name from name, so the buffer must hold what ScanText writes; the caller here passes 64 units.
bool ScanMessageText(const IncomingSmsCheck& check, const std::u16string& text, char16_t* name) {
  if (!check.store) return false;
  if (check.storeLock) {
    // The lock is held by this object until the return expression has been evaluated, so the whole
    // scan runs under it.
    CStoreCall call(*check.storeLock);
    return check.store->ScanText(text.size(), text.c_str(), name);
  }
  return check.store->ScanText(text.size(), text.c_str(), name);
}

std::u16string String(const IncomingSmsCheck& check, unsigned id) { return check.string ? check.string(id) : u""; }

void Log(const IncomingSmsCheck& check, int code, const std::u16string& text) {
  if (check.log) check.log(code, text);
}

}  // namespace

std::u16string SmsExcerpt(const std::u16string& text) {
  // A text of 64 units is returned unchanged, while one of 65 becomes 59 units plus three dots, 62
  // in all.
  if (text.size() <= kExcerptWhole) return text;
  return text.substr(0, kExcerptCut) + u"...";
}

std::u16string FormatResourceText(const std::u16string& format, std::initializer_list<std::u16string> args) {
  std::u16string out;
  auto next = args.begin();
  for (size_t i = 0; i < format.size() && out.size() < kFormattedUnits; ++i) {
    if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u's') {
      // A "%s" without an argument left adds nothing. Only the format is searched for "%", so a
      // "%s" inside a message's own text is copied as it stands.
      if (next != args.end()) out += *next++;
      ++i;
    } else if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u'%') {
      out += u'%';
      ++i;
    } else {
      out += format[i];
    }
  }
  // The loop tests the length before each step, so one long argument can overshoot: 250 units plus
  // an excerpt of 64 gives 314, cut here to 259.
  if (out.size() > kFormattedUnits) out.resize(kFormattedUnits);
  return out;
}

int CheckIncomingSms(uintptr_t dw_data, const void* data, size_t size, const IncomingSmsCheck& check) {
  SmsHandOffTexts texts;
  if (!DecodeSmsHandOff(dw_data, data, size, &texts)) return kKeepMessage;
  if (!check.protectionOn) return kKeepMessage;
  const std::u16string excerpt = SmsExcerpt(texts.text);
  char16_t name[64] = {};
  if (!ScanMessageText(check, texts.text, name)) return kKeepMessage;

  // Logged before the handling code is looked at, so a detection leaves an entry even when the
  // message is kept.
  Log(check, 104, FormatResourceText(String(check, kStrSmsDetectedLog), {kSmsWord, name, excerpt}));
  const std::u16string deleted = FormatResourceText(String(check, kStrSmsDeletedLog), {kSmsWord, excerpt});
  if (check.handlingCode == 401) {
    Log(check, 107, deleted);
    return kDeleteMessage;
  }
  // Codes other than 400 and 401, or a missing askDelete, keep the message without a question.
  if (check.handlingCode != 400 || !check.askDelete) return kKeepMessage;
  const std::u16string question = FormatResourceText(String(check, kStrSmsDeleteQuestion), {kSmsWord, name, excerpt});
  if (!check.askDelete(question, String(check, kStrSmsQuestionCaption))) return kKeepMessage;
  Log(check, 107, deleted);
  return kDeleteMessage;
}
