#include "platform/poom/contact_store.h"

#include <sqlite3.h>

#include "shared/service_settings/portable_file.h"
#include "shared/text/utf.h"

namespace poom {
namespace {

constexpr int kBusyTimeoutMs = 15000;
constexpr char kSchema[] =
    "CREATE TABLE IF NOT EXISTS contacts(id INTEGER PRIMARY KEY, first_name TEXT NOT NULL DEFAULT '',"
    " last_name TEXT NOT NULL DEFAULT '', mobile TEXT NOT NULL DEFAULT '')";

sqlite3* Open(const std::u16string& path, int flags) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(halvex::Utf16ToUtf8(path).c_str(), &db, flags, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  return db;
}

std::u16string Column(sqlite3_stmt* stmt, int index) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, index));
  return text ? halvex::Utf8ToUtf16(std::string(text, sqlite3_column_bytes(stmt, index))) : std::u16string();
}

void Bind(sqlite3_stmt* stmt, int index, const std::u16string& text) {
  const std::string utf8 = halvex::Utf16ToUtf8(text);
  sqlite3_bind_text(stmt, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

}  // namespace

bool ReadContacts(const std::u16string& path, std::vector<ContactRecord>* contacts) {
  contacts->clear();
  if (!halvex::FileExistsU16(path.c_str())) return true;
  sqlite3* db = Open(path, SQLITE_OPEN_READONLY);
  if (!db) return false;
  sqlite3_stmt* stmt = nullptr;
  bool ok = sqlite3_prepare_v2(db, "SELECT first_name, last_name, mobile FROM contacts ORDER BY id", -1, &stmt,
                               nullptr) == SQLITE_OK;
  int step = SQLITE_DONE;
  while (ok && (step = sqlite3_step(stmt)) == SQLITE_ROW) {
    contacts->push_back({Column(stmt, 0), Column(stmt, 1), Column(stmt, 2)});
  }
  ok = ok && step == SQLITE_DONE;
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  if (!ok) contacts->clear();
  return ok;
}

bool AddContact(const std::u16string& path, const ContactRecord& contact) {
  sqlite3* db = Open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!db) return false;
  sqlite3_stmt* stmt = nullptr;
  bool ok = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db, "INSERT INTO contacts(first_name, last_name, mobile) VALUES(?, ?, ?)", -1, &stmt,
                               nullptr) == SQLITE_OK;
  if (ok) {
    Bind(stmt, 1, contact.first_name);
    Bind(stmt, 2, contact.last_name);
    Bind(stmt, 3, contact.mobile);
    ok = sqlite3_step(stmt) == SQLITE_DONE;
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return ok;
}

}  // namespace poom
