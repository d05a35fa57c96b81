/*
 * Opens SQLite files and moves rows of text in and out of them. Callers either work on a
 * connection from Open with the column and bind helpers, or give whole statements to AppendTextRow
 * and ReadTextRows, which open the file, do one operation and close it again.
 */
#include "platform/record_db/record_db.h"

#include "shared/service_settings/portable_file.h"
#include "shared/text/utf.h"

namespace record_db {
namespace {

constexpr int kBusyTimeoutMs = 15000;

}  // namespace

sqlite3* Open(const std::u16string& path, int flags) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(halvex::Utf16ToUtf8(path).c_str(), &db, flags, nullptr) != SQLITE_OK) {
    // SQLite can hand back a connection even when opening fails, and it must still be closed;
    // closing null does nothing.
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  return db;
}

std::string ColumnText(sqlite3_stmt* stmt, int index) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, index));
  // The length is asked for after the text, so it counts the UTF-8 bytes and keeps embedded zeros.
  return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, index))) : std::string();
}

std::u16string ColumnText16(sqlite3_stmt* stmt, int index) { return halvex::Utf8ToUtf16(ColumnText(stmt, index)); }

void BindText(sqlite3_stmt* stmt, int index, const std::string& text) {
  // SQLITE_TRANSIENT makes SQLite copy the text, which BindText16 needs because it passes a
  // temporary.
  sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void BindText16(sqlite3_stmt* stmt, int index, const std::u16string& text) {
  BindText(stmt, index, halvex::Utf16ToUtf8(text));
}

bool AppendTextRow(const std::u16string& path, const char* schema, const char* insert,
                   const std::vector<std::string>& texts) {
  sqlite3* db = Open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!db) return false;
  sqlite3_stmt* stmt = nullptr;
  bool ok = sqlite3_exec(db, schema, nullptr, nullptr, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db, insert, -1, &stmt, nullptr) == SQLITE_OK;
  if (ok) {
    for (size_t i = 0; i < texts.size(); ++i) BindText(stmt, static_cast<int>(i + 1), texts[i]);
    ok = sqlite3_step(stmt) == SQLITE_DONE;
  }
  // Finalized before closing, since sqlite3_close refuses a connection with open statements.
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return ok;
}

bool ReadTextRows(const std::u16string& path, const char* select, int columns,
                  std::vector<std::vector<std::string>>* rows) {
  rows->clear();
  if (!halvex::FileExistsU16(path.c_str())) return true;
  sqlite3* db = Open(path, SQLITE_OPEN_READONLY);
  if (!db) return false;
  sqlite3_stmt* stmt = nullptr;
  bool ok = sqlite3_prepare_v2(db, select, -1, &stmt, nullptr) == SQLITE_OK;
  int step = SQLITE_DONE;
  while (ok && (step = sqlite3_step(stmt)) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int i = 0; i < columns; ++i) row.push_back(ColumnText(stmt, i));
    rows->push_back(std::move(row));
  }
  // The loop also ends on an error; only SQLITE_DONE means that all rows were read.
  ok = ok && step == SQLITE_DONE;
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  if (!ok) rows->clear();
  return ok;
}

}  // namespace record_db
