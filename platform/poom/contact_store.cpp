/*
 * Converts contact records between UTF-16 in memory and the UTF-8 columns of a SQLite table, with
 * one whole-table read or one appended row per call and nothing kept in between.
 */
#include "platform/poom/contact_store.h"

#include "platform/record_db/record_db.h"
#include "shared/text/utf.h"

namespace poom {
namespace {

constexpr char kSchema[] =
    "CREATE TABLE IF NOT EXISTS contacts(id INTEGER PRIMARY KEY, first_name TEXT NOT NULL DEFAULT '',"
    " last_name TEXT NOT NULL DEFAULT '', mobile TEXT NOT NULL DEFAULT '')";

}  // namespace

bool ReadContacts(const std::u16string& path, std::vector<ContactRecord>* contacts) {
  // Emptied before the read, so a failed call leaves no records from an earlier one.
  contacts->clear();
  std::vector<std::vector<std::string>> rows;
  // The 3 matches the selected columns; row[0] to row[2] below rely on that count and order.
  if (!record_db::ReadTextRows(path, "SELECT first_name, last_name, mobile FROM contacts ORDER BY id", 3, &rows)) {
    return false;
  }
  for (const auto& row : rows) {
    contacts->push_back({halvex::Utf8ToUtf16(row[0]), halvex::Utf8ToUtf16(row[1]), halvex::Utf8ToUtf16(row[2])});
  }
  return true;
}

bool AddContact(const std::u16string& path, const ContactRecord& contact) {
  return record_db::AppendTextRow(path, kSchema, "INSERT INTO contacts(first_name, last_name, mobile) VALUES(?, ?, ?)",
                                  {halvex::Utf16ToUtf8(contact.first_name), halvex::Utf16ToUtf8(contact.last_name),
                                   halvex::Utf16ToUtf8(contact.mobile)});
}

}  // namespace poom
