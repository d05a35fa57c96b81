/*
 * Keeps stores, folders, messages, recipients and their properties in one SQLite file, with
 * StoreDb methods for each operation. A method takes the recursive lock_, builds short-lived Query
 * objects on the shared connection, and groups writes that belong together in a Transaction.
 * Methods call one another: an inner lock or transaction joins the outer one, so only the
 * outermost commits. Failures come back as false, 0 or an empty result, with the reason kept per
 * thread for LastStoreError. Open comes first, since it makes the connection and the schema.
 */
#include "platform/mapi/store_db.h"

#include <cstdlib>

#include "shared/text/utf.h"

namespace mapi {
namespace {

constexpr int kBusyTimeoutMs = 10000;

// How long a statement waits for another connection's lock: 10 s, or the
// HALVEX_MAPI_BUSY_MS environment value (tests that hold the store).
int BusyTimeoutMs() {
  const char* value = std::getenv("HALVEX_MAPI_BUSY_MS");
  const int ms = value ? std::atoi(value) : 0;
  return ms > 0 ? ms : kBusyTimeoutMs;
}

// AUTOINCREMENT: an id is never given twice, so a stale entry id of a
// deleted object cannot open a newer one.
const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS stores(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, subtree INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS folders(id INTEGER PRIMARY KEY AUTOINCREMENT, store INTEGER NOT NULL, parent INTEGER NOT NULL,"
    " name TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS folders_parent ON folders(parent)",
    "CREATE TABLE IF NOT EXISTS messages(id INTEGER PRIMARY KEY AUTOINCREMENT, folder INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS messages_folder ON messages(folder)",
    "CREATE TABLE IF NOT EXISTS message_props(owner INTEGER NOT NULL, tag INTEGER NOT NULL, value,"
    " PRIMARY KEY(owner, tag))",
    "CREATE TABLE IF NOT EXISTS recipients(id INTEGER PRIMARY KEY AUTOINCREMENT, message INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS recipients_message ON recipients(message)",
    "CREATE TABLE IF NOT EXISTS recipient_props(owner INTEGER NOT NULL, tag INTEGER NOT NULL, value,"
    " PRIMARY KEY(owner, tag))",
    "CREATE TABLE IF NOT EXISTS display_requests(id INTEGER PRIMARY KEY, message INTEGER NOT NULL)",
};

const char16_t* const kStandardFolders[] = {u"Inbox", u"Sent Items", u"Outbox", u"Drafts", u"Deleted Items"};

// The latest failure of a store call on this thread, for a caller that has
// to say why something failed (the HRESULTs of the interfaces do not).
thread_local std::string t_last_error;

// Reads the connection's own message, so it has to run before another SQLite call on that
// connection replaces it. Without a connection to ask, rc alone is described.
void RecordFailure(sqlite3* db, const char* what, int rc) {
  t_last_error = std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)) + " (SQLite code " +
                 std::to_string(db ? sqlite3_extended_errcode(db) : rc) + ")";
}

// The first words of a statement, enough to tell which step failed.
std::string StepName(const char* sql) {
  std::string name(sql);
  return name.size() > 48 ? name.substr(0, 48) + "..." : name;
}

// One prepared statement; finalized when it goes.
class Query {
 public:
  // A statement that fails to prepare leaves stmt_ null; Bind then does nothing and Row and Run
  // return false, so callers chain the calls and test only the last. sql is kept as a pointer, so
  // the text has to outlive the query.
  Query(sqlite3* db, const char* sql) : db_(db), sql_(sql) {
    const int rc = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    if (rc != SQLITE_OK) {
      RecordFailure(db, ("preparing " + StepName(sql)).c_str(), rc);
      sqlite3_finalize(stmt_);
      stmt_ = nullptr;
    }
  }
  ~Query() { sqlite3_finalize(stmt_); }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  bool ok() const { return stmt_ != nullptr; }
  Query& Bind(int index, int64_t value) {
    if (stmt_) sqlite3_bind_int64(stmt_, index, value);
    return *this;
  }
  Query& Bind(int index, const std::u16string& text) {
    if (stmt_) {
      const std::string utf8 = halvex::Utf16ToUtf8(text);
      // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 goes away
      // before the statement runs.
      sqlite3_bind_text(stmt_, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    }
    return *this;
  }
  Query& BindValue(int index, const PropValue& v) {
    if (!stmt_) return *this;
    switch (KindOfTag(v.tag)) {
      case PropKind::kText: return Bind(index, v.text);
      case PropKind::kBinary:
        // SQLite binds a null data pointer as NULL, so an empty binary passes a non-null pointer
        // with length 0 and stays a zero-length blob.
        sqlite3_bind_blob(stmt_, index, v.bytes.empty() ? "" : static_cast<const void*>(v.bytes.data()),
                          static_cast<int>(v.bytes.size()), SQLITE_TRANSIENT);
        return *this;
      default: return Bind(index, v.number);
    }
  }
  // False at the end of the rows and on a failure (which is recorded).
  bool Row() {
    if (!stmt_) return false;
    const int rc = sqlite3_step(stmt_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) RecordFailure(db_, StepName(sql_).c_str(), rc);
    return rc == SQLITE_ROW;
  }
  bool Run() {
    if (!stmt_) return false;
    const int rc = sqlite3_step(stmt_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) RecordFailure(db_, StepName(sql_).c_str(), rc);
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
  }
  int64_t Int(int column) { return sqlite3_column_int64(stmt_, column); }
  std::u16string Text(int column) {
    // The text is fetched before its size, because the size then counts the UTF-8 bytes of that
    // fetched form. The pointer is valid only until the next step or finalize, so the value is
    // copied out here.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    return text ? halvex::Utf8ToUtf16(std::string_view(text, static_cast<size_t>(size))) : std::u16string();
  }
  std::vector<uint8_t> Blob(int column) {
    const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    // SQLite returns null for a zero-length blob as well as for NULL, and both become an empty
    // vector.
    return data ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>();
  }

 private:
  sqlite3* db_;
  const char* sql_;
  sqlite3_stmt* stmt_ = nullptr;
};

bool ExecOn(sqlite3* db, const char* sql) {
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) RecordFailure(db, StepName(sql).c_str(), rc);
  return rc == SQLITE_OK;
}

// BEGIN IMMEDIATE ... COMMIT, rolled back unless Commit ran. Inside an
// open transaction it joins that one: the outer transaction commits.
class Transaction {
 public:
  explicit Transaction(sqlite3* db) : db_(db) {
    // SQLite turns autocommit off inside a transaction, so finding it off here means an outer
    // transaction is open on this connection.
    nested_ = !sqlite3_get_autocommit(db_);
    // IMMEDIATE takes the write lock at once, so waiting for another connection happens here and
    // not in the middle of the work, after something was read.
    began_ = nested_ || ExecOn(db_, "BEGIN IMMEDIATE");
  }
  ~Transaction() {
    // A joined transaction rolls nothing back itself; its caller has to pass the failure on, so
    // that the outer one goes without Commit and undoes everything.
    if (began_ && !nested_ && !done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  bool began() const { return began_; }
  bool Commit() {
    done_ = nested_ || ExecOn(db_, "COMMIT");
    return done_;
  }

 private:
  sqlite3* db_;
  bool nested_ = false;
  bool began_ = false;
  bool done_ = false;
};

const char* PropTable(bool recipient) { return recipient ? "recipient_props" : "message_props"; }

std::vector<int64_t> Ids(Query& q) {
  std::vector<int64_t> ids;
  while (q.Row()) ids.push_back(q.Int(0));
  return ids;
}

}  // namespace

// Later successes do not clear the text, so a caller that wants the reason for one particular call
// clears it first, and asks on the thread that made the call.
std::string LastStoreError() { return t_last_error; }
void ClearStoreError() { t_last_error.clear(); }

std::shared_ptr<StoreDb> StoreDb::Open(const std::string& utf8_path, const std::vector<std::u16string>& new_stores,
                                       HRESULT* error) {
  std::shared_ptr<StoreDb> store(new StoreDb());
  *error = MAPI_E_CALL_FAILED;
  const int rc = sqlite3_open_v2(utf8_path.c_str(), &store->db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    RecordFailure(store->db_, ("opening " + utf8_path).c_str(), rc);
    return nullptr;
  }
  sqlite3_busy_timeout(store->db_, BusyTimeoutMs());
  if (!store->MakeSchema(new_stores)) return nullptr;
  *error = S_OK;
  return store;
}

// Closing succeeds only when no statement is left, which holds because each Query is local to the
// method that uses it. A null handle from a failed open is ignored.
StoreDb::~StoreDb() { sqlite3_close(db_); }

bool StoreDb::Exec(const char* sql) { return ExecOn(db_, sql); }

bool StoreDb::MakeSchema(const std::vector<std::u16string>& new_stores) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Transaction t(db_);
  if (!t.began()) return false;
  // Asked before the tables are made, since afterwards the stores table would be there in any
  // case. The write lock is already held, so of two programs opening a new file at once only one
  // sees it as new and adds the stores.
  Query existing(db_, "SELECT count(*) FROM sqlite_master WHERE name = 'stores'");
  const bool is_new = existing.Row() && existing.Int(0) == 0;
  for (const char* sql : kSchema) {
    if (!Exec(sql)) return false;
  }
  if (is_new) {
    for (const std::u16string& name : new_stores) {
      if (!AddStoreLocked(name)) return false;
    }
  }
  return t.Commit();
}

bool StoreDb::AddStore(const std::u16string& name) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Transaction t(db_);
  return t.began() && AddStoreLocked(name) && t.Commit();
}

bool StoreDb::AddStoreLocked(const std::u16string& name) {
  // Store and subtree refer to each other, so the store goes in with subtree 0 and is linked once
  // the folder has an id. In a new file the first store gets id 1, its subtree is folder 1 and
  // Inbox to Deleted Items are 2 to 6; a second store's subtree is folder 7.
  Query add(db_, "INSERT INTO stores(name, subtree) VALUES(?, 0)");
  if (!add.Bind(1, name).Run()) return false;
  const int64_t store = sqlite3_last_insert_rowid(db_);
  // Parent 0 marks a top folder; ReadFolderProp then reports it as its own parent.
  const int64_t subtree = AddFolder(store, 0, u"IPM_SUBTREE");
  if (!subtree) return false;
  Query link(db_, "UPDATE stores SET subtree = ? WHERE id = ?");
  if (!link.Bind(1, subtree).Bind(2, store).Run()) return false;
  for (const char16_t* folder : kStandardFolders) {
    if (!AddFolder(store, subtree, folder)) return false;
  }
  return true;
}

std::vector<StoreRow> StoreDb::Stores() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  std::vector<StoreRow> rows;
  Query q(db_, "SELECT id, name, subtree FROM stores ORDER BY id");
  while (q.Row()) rows.push_back(StoreRow{q.Int(0), q.Text(1), q.Int(2)});
  return rows;
}

bool StoreDb::Store(int64_t id, StoreRow* row) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Query q(db_, "SELECT id, name, subtree FROM stores WHERE id = ?");
  if (!q.Bind(1, id).Row()) return false;
  *row = StoreRow{q.Int(0), q.Text(1), q.Int(2)};
  return true;
}

bool StoreDb::Folder(int64_t id, FolderRow* row) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Query q(db_, "SELECT id, store, parent, name FROM folders WHERE id = ?");
  if (!q.Bind(1, id).Row()) return false;
  *row = FolderRow{q.Int(0), q.Int(1), q.Int(2), q.Text(3)};
  return true;
}

std::vector<int64_t> StoreDb::ChildFolders(int64_t parent) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Query q(db_, "SELECT id FROM folders WHERE parent = ? ORDER BY id");
  q.Bind(1, parent);
  return Ids(q);
}

int64_t StoreDb::FindChildFolder(int64_t parent, const std::u16string& name) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Query q(db_, "SELECT id FROM folders WHERE parent = ? AND name = ? ORDER BY id LIMIT 1");
  // Ids start at 1, so 0 is free to mean that nothing was found. Names are compared exactly, upper
  // and lower case included, and of several folders with the same name the oldest wins.
  return q.Bind(1, parent).Bind(2, name).Row() ? q.Int(0) : 0;
}

int64_t StoreDb::AddFolder(int64_t store, int64_t parent, const std::u16string& name) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Query q(db_, "INSERT INTO folders(store, parent, name) VALUES(?, ?, ?)");
  // The last row id belongs to the connection, not to the statement, so it is correct only while
  // lock_ keeps other threads from inserting.
  return q.Bind(1, store).Bind(2, parent).Bind(3, name).Run() ? sqlite3_last_insert_rowid(db_) : 0;
}

// Deletes depth first, so a folder's row goes only after its subfolders and messages. keep_folder
// spares just the folder the call began with, since the recursion passes false. The caller holds
// the lock and the transaction, which is what undoes a partial deletion.
bool StoreDb::DeleteFolderRows(int64_t folder, bool keep_folder) {
  for (int64_t child : ChildFolders(folder)) {
    if (!DeleteFolderRows(child, false)) return false;
  }
  for (int64_t message : FolderMessages(folder)) {
    if (!DeleteMessage(message)) return false;
  }
  if (keep_folder) return true;
  Query q(db_, "DELETE FROM folders WHERE id = ?");
  return q.Bind(1, folder).Run();
}

bool StoreDb::DeleteFolderTree(int64_t folder) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Transaction t(db_);
  return t.began() && DeleteFolderRows(folder, false) && t.Commit();
}

bool StoreDb::EmptyFolder(int64_t folder) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Transaction t(db_);
  return t.began() && DeleteFolderRows(folder, true) && t.Commit();
}

std::vector<int64_t> StoreDb::FolderMessages(int64_t folder) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Query q(db_, "SELECT id FROM messages WHERE folder = ? ORDER BY id");
  q.Bind(1, folder);
  return Ids(q);
}

int64_t StoreDb::CountMessages(int64_t folder, bool unread_only) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (!unread_only) {
    Query all(db_, "SELECT count(*) FROM messages WHERE folder = ?");
    return all.Bind(1, folder).Row() ? all.Int(0) : 0;
  }
  // A message without flags counts as unread, as one without the read bit.
  Query unread(db_, "SELECT count(*) FROM messages m LEFT JOIN message_props p ON p.owner = m.id"
                    " AND p.tag = ? WHERE m.folder = ? AND (coalesce(p.value, 0) & 1) = 0");
  // Flags of 0 or 2 have the lowest bit clear and count as unread, 1 or 3 do not; the LEFT JOIN
  // keeps messages with no flags row, whose null becomes 0. The tag is the first placeholder
  // because the join comes before WHERE.
  return unread.Bind(1, static_cast<int64_t>(PR_MESSAGE_FLAGS)).Bind(2, folder).Row() ? unread.Int(0) : 0;
}

int64_t StoreDb::AddMessage(int64_t folder) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Query q(db_, "INSERT INTO messages(folder) VALUES(?)");
  return q.Bind(1, folder).Run() ? sqlite3_last_insert_rowid(db_) : 0;
}

int64_t StoreDb::MessageFolder(int64_t message) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Query q(db_, "SELECT folder FROM messages WHERE id = ?");
  return q.Bind(1, message).Row() ? q.Int(0) : 0;
}

bool StoreDb::MoveMessage(int64_t message, int64_t folder) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Query q(db_, "UPDATE messages SET folder = ? WHERE id = ?");
  // An UPDATE that matches no row still runs without an error, so the change count is what tells a
  // missing message from a moved one.
  return q.Bind(1, folder).Bind(2, message).Run() && sqlite3_changes(db_) == 1;
}

int64_t StoreDb::CopyMessage(int64_t message, int64_t folder) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Transaction t(db_);
  if (!t.began() || !MessageFolder(message)) return 0;
  // Kept in a variable because the property and recipient inserts below change the connection's
  // last row id.
  const int64_t copy = AddMessage(folder);
  if (!copy) return 0;
  Query props(db_, "INSERT INTO message_props(owner, tag, value) SELECT ?, tag, value FROM message_props"
                   " WHERE owner = ?");
  if (!props.Bind(1, copy).Bind(2, message).Run()) return 0;
  for (int64_t recipient : Recipients(message)) {
    Query add(db_, "INSERT INTO recipients(message) VALUES(?)");
    if (!add.Bind(1, copy).Run()) return 0;
    Query rprops(db_, "INSERT INTO recipient_props(owner, tag, value) SELECT ?, tag, value"
                      " FROM recipient_props WHERE owner = ?");
    if (!rprops.Bind(1, sqlite3_last_insert_rowid(db_)).Bind(2, recipient).Run()) return 0;
  }
  return t.Commit() ? copy : 0;
}

bool StoreDb::DeleteMessage(int64_t message) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // Order matters for the first two steps: the recipients' properties are found through the
  // recipients table, so those rows have to be there still.
  const char* const steps[] = {
      "DELETE FROM recipient_props WHERE owner IN (SELECT id FROM recipients WHERE message = ?)",
      "DELETE FROM recipients WHERE message = ?",
      "DELETE FROM message_props WHERE owner = ?",
      "DELETE FROM messages WHERE id = ?",
  };
  Transaction t(db_);
  if (!t.began()) return false;
  for (const char* sql : steps) {
    Query q(db_, sql);
    if (!q.Bind(1, message).Run()) return false;
  }
  return t.Commit();
}

bool StoreDb::ReadProp(bool recipient, int64_t owner, ULONG tag, PropValue* value) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  const std::string sql = std::string("SELECT value FROM ") + PropTable(recipient) + " WHERE owner = ? AND tag = ?";
  Query q(db_, sql.c_str());
  if (!q.Bind(1, owner).Bind(2, static_cast<int64_t>(tag)).Row()) return false;
  value->tag = tag;
  // The value column has no declared type, so the tag decides how the value is read back,
  // mirroring BindValue.
  switch (KindOfTag(tag)) {
    case PropKind::kText: value->text = q.Text(0); break;
    case PropKind::kBinary: value->bytes = q.Blob(0); break;
    default: value->number = q.Int(0); break;
  }
  return true;
}

bool StoreDb::WritePropsLocked(bool recipient, int64_t owner, const std::vector<PropValue>& values) {
  const std::string sql =
      std::string("INSERT OR REPLACE INTO ") + PropTable(recipient) + "(owner, tag, value) VALUES(?, ?, ?)";
  // REPLACE relies on the key (owner, tag): a second value for the same tag, in the list or
  // already in the file, overwrites the first.
  for (const PropValue& v : values) {
    Query q(db_, sql.c_str());
    if (!q.Bind(1, owner).Bind(2, static_cast<int64_t>(v.tag)).BindValue(3, v).Run()) return false;
  }
  return true;
}

bool StoreDb::WriteProps(bool recipient, int64_t owner, const std::vector<PropValue>& values) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Transaction t(db_);
  return t.began() && WritePropsLocked(recipient, owner, values) && t.Commit();
}

std::vector<int64_t> StoreDb::Recipients(int64_t message) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Query q(db_, "SELECT id FROM recipients WHERE message = ? ORDER BY id");
  q.Bind(1, message);
  return Ids(q);
}

bool StoreDb::AddRecipients(int64_t message, const std::vector<std::vector<PropValue>>& recipients) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Transaction t(db_);
  if (!t.began()) return false;
  for (const auto& props : recipients) {
    Query add(db_, "INSERT INTO recipients(message) VALUES(?)");
    if (!add.Bind(1, message).Run()) return false;
    // The new id is passed by value before any property is written, so the inserts inside cannot
    // disturb it. An entry without properties still becomes a recipient.
    if (!WritePropsLocked(true, sqlite3_last_insert_rowid(db_), props)) return false;
  }
  return t.Commit();
}

bool StoreDb::RecordDisplay(int64_t message) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Query q(db_, "INSERT INTO display_requests(message) VALUES(?)");
  return q.Bind(1, message).Run();
}

std::vector<int64_t> StoreDb::DisplayRequests() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // Each insert takes an id above the highest present, so id order is the order of the requests,
  // and a message shown twice is listed twice.
  Query q(db_, "SELECT message FROM display_requests ORDER BY id");
  return Ids(q);
}

}  // namespace mapi
