// The device's record of sent text messages: "\Windows\SentSms.db", a
// SQLite file with one row per message the SMS provider accepted. Nothing
// is transmitted anywhere; `tools/device sent DIR` lists the rows.
//
//   sent(id INTEGER PRIMARY KEY,   the message id the provider returned
//        time TEXT,                local time "yyyy-MM-dd hh:mm:ss"
//        number TEXT, number_type INTEGER,
//        smsc TEXT, smsc_type INTEGER,  empty text and -1 when omitted
//        text TEXT,
//        message_class INTEGER, options INTEGER, status_report INTEGER)
//
// Texts are stored as UTF-8. Every append is one transaction; writers of
// other processes are waited for (busy timeout).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sms {

struct SentMessage {
  uint32_t id = 0;
  std::string time;  // "yyyy-MM-dd hh:mm:ss"
  std::u16string number;
  int number_type = 0;
  std::u16string smsc;  // empty when the message named no service centre
  int smsc_type = -1;
  std::u16string text;
  uint32_t message_class = 0;
  uint32_t options = 0;
  bool status_report = false;
};

// Appends the message (its id is ignored) and returns the id given to it
// in *id; false when the record cannot be opened or written.
bool AppendSentMessage(const std::u16string& path, const SentMessage& message, uint32_t* id);

// Every recorded message in the order sent; an absent file gives none.
bool ReadSentMessages(const std::u16string& path, std::vector<SentMessage>* messages);

}  // namespace sms
