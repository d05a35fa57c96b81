// Internal types of the CE database layer: mounts, handles, statements.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/cedb/cedb.h"

namespace cedb {

void SetLastError(uint32_t error);

// One SQLite statement, prepared once per mount and reset after each use.
class Statement {
 public:
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(stmt_); }

  // Prepares on first use; returns null on failure.
  sqlite3_stmt* Get(sqlite3* db, const char* sql);

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Resets a statement and clears its bindings when leaving scope.
class StatementUse {
 public:
  explicit StatementUse(sqlite3_stmt* stmt) : stmt_(stmt) {}
  StatementUse(const StatementUse&) = delete;
  StatementUse& operator=(const StatementUse&) = delete;
  ~StatementUse() {
    if (stmt_) {
      sqlite3_reset(stmt_);
      sqlite3_clear_bindings(stmt_);
    }
  }
  sqlite3_stmt* get() const { return stmt_; }
  explicit operator bool() const { return stmt_ != nullptr; }

 private:
  sqlite3_stmt* stmt_;
};

// One mount of a volume file: an SQLite connection of its own.
struct Volume {
  uint32_t mount_number = 0;
  std::string path_utf8;
  sqlite3* db = nullptr;
  std::mutex lock;  // guards everything below and the connection

  bool in_batch = false;
  bool read_open = false;  // a read transaction kept across seeks
  uint32_t read_window_ms = 0;
  uint64_t read_started_ms = 0;

  Statement begin_read, commit, rollback, begin_write;
  Statement find_database_by_name, find_database_by_oid, insert_database;
  Statement insert_record, insert_prop, delete_record, delete_props;
  Statement read_record, record_database;

  ~Volume();

  // Transaction helpers; the caller holds lock.
  bool Exec(Statement& stmt, const char* sql);
  void EnterRead();   // keeps one read transaction for a short window
  void LeaveRead();   // ends a kept read transaction before a write
  bool BeginWrite();  // no-op inside a batch
  bool EndWrite(bool ok);
};

}  // namespace cedb

// Every handle the layer gives out: a session or an open database.
struct CeHandleObject {
  enum class Kind { kSession, kDatabase };
  explicit CeHandleObject(Kind k) : kind(k) {}
  virtual ~CeHandleObject() = default;
  Kind kind;
  std::shared_ptr<cedb::Volume> volume;
};

namespace cedb {

struct Database : CeHandleObject {
  Database() : CeHandleObject(Kind::kDatabase) {}
  CEOID oid = 0;
  CEPROPID sort_prop = 0;
  bool descending = false;
  bool is_text = false;

  CEOID current = 0;         // 0: no current record
  uint32_t current_index = 0;
  bool index_known = false;  // positions are counted only when a caller asks
  // The current record's sort value (num or str, as the sort's type is), so
  // that a step seeks on from (value, record id) without reading it again.
  int64_t current_num = 0;
  std::string current_str;

  // SQL of the sort-order queries, fixed at open by direction and type.
  std::string sql_at_offset, sql_first_equal, sql_before_value, sql_before_record, sql_next_equal, sql_next_value;
  Statement count, at_offset, first_equal, before_value, before_record, value_of, next_equal, next_value;
};

// Fills the sort-order SQL of a newly opened database handle.
void PrepareSortSql(Database& db);

std::shared_ptr<Volume> FindMountedVolume(const CEGUID* volume);

uint64_t NowMilliseconds();

// Texts are stored as UTF-16 big-endian blobs so that byte order equals
// code-unit order in SQLite's comparisons.
std::string EncodeText(const char16_t* text);
std::u16string DecodeText(const void* blob, int bytes);

}  // namespace cedb
