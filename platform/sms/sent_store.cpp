/*
 * Appends sent messages to an SQLite table and reads them back in id order. Each call opens its
 * own connection and shares nothing with other calls. Both functions declare the Connection before
 * the Statement, so on every return path the statement is finalized first, which sqlite3_close
 * needs in order to succeed.
 */
#include "platform/sms/sent_store.h"

#include "platform/record_db/record_db.h"
#include "shared/service_settings/portable_file.h"

namespace sms {
namespace {

// An INTEGER PRIMARY KEY is SQLite's own rowid, so the insert leaves id out and
// sqlite3_last_insert_rowid returns it.
constexpr char kSchema[] =
    "CREATE TABLE IF NOT EXISTS sent(id INTEGER PRIMARY KEY, time TEXT NOT NULL, number TEXT NOT NULL,"
    " number_type INTEGER NOT NULL, smsc TEXT NOT NULL, smsc_type INTEGER NOT NULL, text TEXT NOT NULL,"
    " message_class INTEGER NOT NULL, options INTEGER NOT NULL, status_report INTEGER NOT NULL)";

// One connection for one operation, closed by the destructor.
class Connection {
 public:
  Connection(const std::u16string& path, int flags) : db_(record_db::Open(path, flags)) {}
  ~Connection() { Close(); }
  // A copy would close the same connection twice.
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  sqlite3* db() const { return db_; }

 private:
  void Close() {
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
  }
  sqlite3* db_ = nullptr;
};

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    // A failed prepare leaves null, so callers check get() before they bind or step. Finalizing
    // null does nothing.
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return stmt_; }
  void Text(int index, const std::u16string& text) { record_db::BindText16(stmt_, index, text); }
  void Text(int index, const std::string& text) { record_db::BindText(stmt_, index, text); }
  // Bound as 64 bits, so an unsigned 32-bit value such as 4294967295 is stored as a positive
  // number and comes back unchanged through sqlite3_column_int64.
  void Number(int index, long long value) { sqlite3_bind_int64(stmt_, index, value); }
  std::string ColumnText(int index) const { return record_db::ColumnText(stmt_, index); }
  std::u16string ColumnText16(int index) const { return record_db::ColumnText16(stmt_, index); }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace

bool AppendSentMessage(const std::u16string& path, const SentMessage& message, uint32_t* id) {
  Connection connection(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  sqlite3* db = connection.db();
  if (!db || sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) return false;
  Statement insert(db,
                   "INSERT INTO sent(time, number, number_type, smsc, smsc_type, text, message_class, options,"
                   " status_report) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)");
  if (!insert.get()) return false;
  insert.Text(1, message.time);
  insert.Text(2, message.number);
  insert.Number(3, message.number_type);
  insert.Text(4, message.smsc);
  insert.Number(5, message.smsc_type);
  insert.Text(6, message.text);
  insert.Number(7, message.message_class);
  insert.Number(8, message.options);
  insert.Number(9, message.status_report ? 1 : 0);
  // With no explicit transaction the insert commits on its own in this step. *id is written only
  // after it succeeds.
  if (sqlite3_step(insert.get()) != SQLITE_DONE) return false;
  *id = static_cast<uint32_t>(sqlite3_last_insert_rowid(db));
  return true;
}

bool ReadSentMessages(const std::u16string& path, std::vector<SentMessage>* messages) {
  messages->clear();
  // A read-only open does not create the file, so an absent one is answered here as an empty
  // record, not a failure.
  if (!halvex::FileExistsU16(path.c_str())) return true;
  Connection connection(path, SQLITE_OPEN_READONLY);
  if (!connection.db()) return false;
  Statement select(connection.db(),
                   "SELECT id, time, number, number_type, smsc, smsc_type, text, message_class, options,"
                   " status_report FROM sent ORDER BY id");
  if (!select.get()) return false;
  int step;
  while ((step = sqlite3_step(select.get())) == SQLITE_ROW) {
    SentMessage m;
    // Columns count from 0 and parameters from 1, but id takes column 0, so time to status_report
    // have the same numbers 1 to 9 here as in the insert.
    m.id = static_cast<uint32_t>(sqlite3_column_int64(select.get(), 0));
    m.time = select.ColumnText(1);
    m.number = select.ColumnText16(2);
    m.number_type = sqlite3_column_int(select.get(), 3);
    m.smsc = select.ColumnText16(4);
    m.smsc_type = sqlite3_column_int(select.get(), 5);
    m.text = select.ColumnText16(6);
    m.message_class = static_cast<uint32_t>(sqlite3_column_int64(select.get(), 7));
    m.options = static_cast<uint32_t>(sqlite3_column_int64(select.get(), 8));
    m.status_report = sqlite3_column_int(select.get(), 9) != 0;
    messages->push_back(std::move(m));
  }
  // Any result but SQLITE_ROW ends the loop. After an error the rows read so far stay in messages,
  // so only true means that the list is complete.
  return step == SQLITE_DONE;
}

}  // namespace sms
