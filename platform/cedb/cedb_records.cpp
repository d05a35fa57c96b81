// Seeks, reads, writes and deletes of records in an open database.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/cedb/cedb_internal.h"

namespace cedb {

void PrepareSortSql(Database& db) {
  const std::string col = db.is_text ? "str" : "num";
  const std::string dir = db.descending ? "DESC" : "ASC";
  const std::string cmp = db.descending ? ">" : "<";
  const std::string where = "FROM cedb_prop WHERE dbid = ?1 AND propid = ?2 ";
  db.sql_at_offset = "SELECT oid " + where + "ORDER BY " + col + " " + dir + ", oid ASC LIMIT 1 OFFSET ?3";
  db.sql_first_equal = "SELECT oid " + where + "AND " + col + " = ?3 ORDER BY oid ASC LIMIT 1";
  db.sql_before_value = "SELECT COUNT(*) " + where + "AND " + col + " " + cmp + " ?3";
  db.sql_before_record =
      "SELECT COUNT(*) " + where + "AND (" + col + " " + cmp + " ?3 OR (" + col + " = ?3 AND oid < ?4))";
  // The record after (value ?3, id ?4) in the order: one index step.
  const std::string after = db.descending ? "<" : ">";
  db.sql_next = "SELECT oid " + where + "AND (" + col + " " + after + " ?3 OR (" + col + " = ?3 AND oid > ?4)) ORDER BY " +
                col + " " + dir + ", oid ASC LIMIT 1";
}

}  // namespace cedb

using namespace cedb;

namespace {

Database* AsDatabase(CEHANDLE handle) {
  if (!handle || handle->kind != CeHandleObject::Kind::kDatabase) return nullptr;
  return static_cast<Database*>(handle);
}

void BindSortKeys(sqlite3_stmt* stmt, const Database& db) {
  sqlite3_bind_int64(stmt, 1, db.oid);
  sqlite3_bind_int64(stmt, 2, db.sort_prop);
}

// Binds a property value as parameter n, the way it is stored.
bool BindValue(sqlite3_stmt* stmt, int n, const CEPROPVAL& value) {
  switch (TypeFromPropId(value.propid)) {
    case CEVT_I2: return sqlite3_bind_int64(stmt, n, value.val.iVal) == SQLITE_OK;
    case CEVT_UI2: return sqlite3_bind_int64(stmt, n, value.val.uiVal) == SQLITE_OK;
    case CEVT_I4: return sqlite3_bind_int64(stmt, n, value.val.lVal) == SQLITE_OK;
    case CEVT_UI4: return sqlite3_bind_int64(stmt, n, value.val.ulVal) == SQLITE_OK;
    case CEVT_LPWSTR: {
      const std::string blob = EncodeText(value.val.lpwstr);
      return sqlite3_bind_blob(stmt, n, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    default: return false;
  }
}

int64_t QueryCount(Statement& stmt, sqlite3* conn, const char* sql, const Database& db) {
  StatementUse use(stmt.Get(conn, sql));
  if (!use) return -1;
  BindSortKeys(use.get(), db);
  return sqlite3_step(use.get()) == SQLITE_ROW ? sqlite3_column_int64(use.get(), 0) : -1;
}

CEOID RecordAtOffset(Database& db, sqlite3* conn, int64_t offset) {
  if (offset < 0) return 0;
  StatementUse use(db.at_offset.Get(conn, db.sql_at_offset.c_str()));
  if (!use) return 0;
  BindSortKeys(use.get(), db);
  sqlite3_bind_int64(use.get(), 3, offset);
  return sqlite3_step(use.get()) == SQLITE_ROW ? static_cast<CEOID>(sqlite3_column_int64(use.get(), 0)) : 0;
}

CEOID SeekFirstEqual(Database& db, sqlite3* conn, const CEPROPVAL* value, uint32_t* index) {
  if (!value || value->propid != db.sort_prop) return 0;
  CEOID found = 0;
  {
    StatementUse use(db.first_equal.Get(conn, db.sql_first_equal.c_str()));
    if (!use) return 0;
    BindSortKeys(use.get(), db);
    if (!BindValue(use.get(), 3, *value)) return 0;
    if (sqlite3_step(use.get()) == SQLITE_ROW) found = static_cast<CEOID>(sqlite3_column_int64(use.get(), 0));
  }
  if (found && index) {
    StatementUse use(db.before_value.Get(conn, db.sql_before_value.c_str()));
    if (!use) return 0;
    BindSortKeys(use.get(), db);
    BindValue(use.get(), 3, *value);
    *index = sqlite3_step(use.get()) == SQLITE_ROW ? static_cast<uint32_t>(sqlite3_column_int64(use.get(), 0)) : 0;
  }
  return found;
}

CEOID SeekRecordId(Database& db, sqlite3* conn, CEOID oid, uint32_t* index) {
  StatementUse value(db.value_of.Get(
      conn, "SELECT num, str FROM cedb_prop WHERE dbid = ?1 AND propid = ?2 AND oid = ?3"));
  if (!value) return 0;
  BindSortKeys(value.get(), db);
  sqlite3_bind_int64(value.get(), 3, oid);
  if (sqlite3_step(value.get()) != SQLITE_ROW) return 0;
  if (index) {
    StatementUse use(db.before_record.Get(conn, db.sql_before_record.c_str()));
    if (!use) return 0;
    BindSortKeys(use.get(), db);
    sqlite3_bind_value(use.get(), 3, sqlite3_column_value(value.get(), db.is_text ? 1 : 0));
    sqlite3_bind_int64(use.get(), 4, oid);
    *index = sqlite3_step(use.get()) == SQLITE_ROW ? static_cast<uint32_t>(sqlite3_column_int64(use.get(), 0)) : 0;
  }
  return oid;
}

// The record that follows the current one, without counting from the start.
CEOID NextRecord(Database& db, sqlite3* conn) {
  StatementUse value(db.value_of.Get(
      conn, "SELECT num, str FROM cedb_prop WHERE dbid = ?1 AND propid = ?2 AND oid = ?3"));
  if (!value) return 0;
  BindSortKeys(value.get(), db);
  sqlite3_bind_int64(value.get(), 3, db.current);
  if (sqlite3_step(value.get()) != SQLITE_ROW) return 0;  // current record was deleted
  StatementUse use(db.next.Get(conn, db.sql_next.c_str()));
  if (!use) return 0;
  BindSortKeys(use.get(), db);
  sqlite3_bind_value(use.get(), 3, sqlite3_column_value(value.get(), db.is_text ? 1 : 0));
  sqlite3_bind_int64(use.get(), 4, db.current);
  return sqlite3_step(use.get()) == SQLITE_ROW ? static_cast<CEOID>(sqlite3_column_int64(use.get(), 0)) : 0;
}

struct StoredProp {
  CEPROPID propid;
  int64_t number;
  std::u16string text;
};

// Packs the properties into one allocation: CEPROPVAL array, then texts.
uint8_t* PackRecord(const std::vector<StoredProp>& props, uint32_t* size) {
  size_t bytes = props.size() * sizeof(CEPROPVAL);
  for (const auto& p : props)
    if (TypeFromPropId(p.propid) == CEVT_LPWSTR) bytes += (p.text.size() + 1) * sizeof(char16_t);
  auto* buffer = static_cast<uint8_t*>(calloc(1, bytes ? bytes : 1));
  if (!buffer) return nullptr;
  auto* values = reinterpret_cast<CEPROPVAL*>(buffer);
  auto* text = reinterpret_cast<char16_t*>(buffer + props.size() * sizeof(CEPROPVAL));
  for (size_t i = 0; i < props.size(); ++i) {
    const StoredProp& p = props[i];
    values[i].propid = p.propid;
    switch (TypeFromPropId(p.propid)) {
      case CEVT_I2: values[i].val.iVal = static_cast<int16_t>(p.number); break;
      case CEVT_UI2: values[i].val.uiVal = static_cast<uint16_t>(p.number); break;
      case CEVT_I4: values[i].val.lVal = static_cast<int32_t>(p.number); break;
      case CEVT_UI4: values[i].val.ulVal = static_cast<uint32_t>(p.number); break;
      case CEVT_LPWSTR:
        values[i].val.lpwstr = text;
        memcpy(text, p.text.data(), p.text.size() * sizeof(char16_t));
        values[i].wLenData = static_cast<uint16_t>(p.text.size() > 0xFFFE ? 0xFFFF : (p.text.size() + 1) * 2);
        text += p.text.size() + 1;
        break;
    }
  }
  *size = static_cast<uint32_t>(bytes);
  return buffer;
}

}  // namespace

CEOID CeSeekDatabaseEx(CEHANDLE handle, uint32_t type, uintptr_t value, uint16_t, uint32_t* index) {
  Database* db = AsDatabase(handle);
  if (!db) {
    SetLastError(CE_ERROR_INVALID_HANDLE);
    return 0;
  }
  Volume& mount = *db->volume;
  std::lock_guard<std::mutex> guard(mount.lock);
  mount.EnterRead();
  CEOID found = 0;
  uint32_t position = 0;
  switch (type) {
    case CEDB_SEEK_BEGINNING:
      position = static_cast<uint32_t>(value);
      found = RecordAtOffset(*db, mount.db, position);
      break;
    case CEDB_SEEK_CURRENT: {
      if (db->current && !db->index_known) SeekRecordId(*db, mount.db, db->current, &db->current_index);
      const int64_t target = static_cast<int64_t>(db->current_index) + static_cast<int32_t>(value);
      position = static_cast<uint32_t>(target < 0 ? 0 : target);
      if (db->current && static_cast<int32_t>(value) == 1) {
        found = NextRecord(*db, mount.db);
      } else {
        found = db->current ? RecordAtOffset(*db, mount.db, target) : 0;
      }
      break;
    }
    case CEDB_SEEK_END: {
      const int64_t count = QueryCount(db->count, mount.db,
                                       "SELECT COUNT(*) FROM cedb_prop WHERE dbid = ?1 AND propid = ?2", *db);
      const int64_t target = count - 1 - static_cast<int64_t>(static_cast<uint32_t>(value));
      position = static_cast<uint32_t>(target < 0 ? 0 : target);
      found = RecordAtOffset(*db, mount.db, target);
      break;
    }
    case CEDB_SEEK_VALUEFIRSTEQUAL:
      // Counting the records before the match costs a walk of the index:
      // only when the caller asks for the position.
      found = SeekFirstEqual(*db, mount.db, reinterpret_cast<const CEPROPVAL*>(value), index ? &position : nullptr);
      break;
    case CEDB_SEEK_CEOID:
      found = SeekRecordId(*db, mount.db, static_cast<CEOID>(value), &position);
      break;
    default:
      SetLastError(CE_ERROR_INVALID_PARAMETER);
      return 0;
  }
  db->current = found;
  db->current_index = found ? position : 0;
  db->index_known = found && (type != CEDB_SEEK_VALUEFIRSTEQUAL || index != nullptr);
  if (found && index) *index = position;
  SetLastError(found ? CE_ERROR_SUCCESS : CE_ERROR_NO_MORE_ITEMS);
  return found;
}

CEOID CeSeekDatabase(CEHANDLE db, uint32_t type, uintptr_t value, uint32_t* index) {
  return CeSeekDatabaseEx(db, type, value, 1, index);
}

CEOID CeReadRecordPropsEx(CEHANDLE handle, uint32_t flags, uint16_t* propCount, const CEPROPID* propIds,
                          uint8_t** buffer, uint32_t* bufferSize, void*) {
  Database* db = AsDatabase(handle);
  if (!db || !propCount || !buffer || propIds || !(flags & CEDB_ALLOWREALLOC) || *buffer) {
    SetLastError(db ? CE_ERROR_INVALID_PARAMETER : CE_ERROR_INVALID_HANDLE);
    return 0;
  }
  Volume& mount = *db->volume;
  std::lock_guard<std::mutex> guard(mount.lock);
  if (!db->current) {
    SetLastError(CE_ERROR_NO_MORE_ITEMS);
    return 0;
  }
  mount.EnterRead();
  std::vector<StoredProp> props;
  {
    StatementUse use(mount.read_record.Get(
        mount.db, "SELECT propid, num, str FROM cedb_prop WHERE oid = ?1 AND dbid = ?2 ORDER BY seq"));
    if (!use) {
      SetLastError(CE_ERROR_INTERNAL);
      return 0;
    }
    sqlite3_bind_int64(use.get(), 1, db->current);
    sqlite3_bind_int64(use.get(), 2, db->oid);
    while (sqlite3_step(use.get()) == SQLITE_ROW) {
      StoredProp p;
      p.propid = static_cast<CEPROPID>(sqlite3_column_int64(use.get(), 0));
      p.number = sqlite3_column_int64(use.get(), 1);
      p.text = DecodeText(sqlite3_column_blob(use.get(), 2), sqlite3_column_bytes(use.get(), 2));
      props.push_back(std::move(p));
    }
  }
  if (props.empty() || props.size() > 0xFFFF) {  // deleted by another mount
    SetLastError(CE_ERROR_NO_MORE_ITEMS);
    return 0;
  }
  uint32_t size = 0;
  uint8_t* packed = PackRecord(props, &size);
  if (!packed) {
    SetLastError(CE_ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  *buffer = packed;
  if (bufferSize) *bufferSize = size;
  *propCount = static_cast<uint16_t>(props.size());
  SetLastError(CE_ERROR_SUCCESS);
  return db->current;
}

void CeFreeRecordBuffer(void* buffer) { free(buffer); }

CEOID CeWriteRecordProps(CEHANDLE handle, CEOID oid, uint16_t propCount, const CEPROPVAL* values) {
  Database* db = AsDatabase(handle);
  if (!db || oid != 0 || propCount == 0 || !values) {
    SetLastError(db ? CE_ERROR_INVALID_PARAMETER : CE_ERROR_INVALID_HANDLE);
    return 0;
  }
  for (uint16_t i = 0; i < propCount; ++i) {
    const uint16_t type = TypeFromPropId(values[i].propid);
    if (type != CEVT_I2 && type != CEVT_UI2 && type != CEVT_I4 && type != CEVT_UI4 && type != CEVT_LPWSTR) {
      SetLastError(CE_ERROR_INVALID_PARAMETER);
      return 0;
    }
  }
  Volume& mount = *db->volume;
  std::lock_guard<std::mutex> guard(mount.lock);
  if (!mount.BeginWrite()) {
    SetLastError(CE_ERROR_INTERNAL);
    return 0;
  }
  CEOID written = 0;
  {
    StatementUse use(mount.insert_record.Get(mount.db, "INSERT INTO cedb_record(dbid) VALUES(?1)"));
    if (use) {
      sqlite3_bind_int64(use.get(), 1, db->oid);
      if (sqlite3_step(use.get()) == SQLITE_DONE) {
        const int64_t id = sqlite3_last_insert_rowid(mount.db);
        written = (id > 0 && id <= 0xFFFFFFFFll) ? static_cast<CEOID>(id) : 0;
      }
    }
  }
  for (uint16_t i = 0; written && i < propCount; ++i) {
    StatementUse use(mount.insert_prop.Get(
        mount.db, "INSERT INTO cedb_prop(oid, seq, dbid, propid, num, str) VALUES(?1, ?2, ?3, ?4, ?5, ?6)"));
    const bool text = TypeFromPropId(values[i].propid) == CEVT_LPWSTR;
    if (!use) {
      written = 0;
      break;
    }
    sqlite3_bind_int64(use.get(), 1, written);
    sqlite3_bind_int64(use.get(), 2, i);
    sqlite3_bind_int64(use.get(), 3, db->oid);
    sqlite3_bind_int64(use.get(), 4, values[i].propid);
    if (!BindValue(use.get(), text ? 6 : 5, values[i]) || sqlite3_step(use.get()) != SQLITE_DONE) written = 0;
  }
  if (!mount.EndWrite(written != 0)) written = 0;
  SetLastError(written ? CE_ERROR_SUCCESS : CE_ERROR_DISK_FULL);
  return written;
}

bool CeDeleteRecord(CEHANDLE handle, CEOID oid) {
  Database* db = AsDatabase(handle);
  if (!db || oid == 0) {
    SetLastError(db ? CE_ERROR_INVALID_PARAMETER : CE_ERROR_INVALID_HANDLE);
    return false;
  }
  Volume& mount = *db->volume;
  std::lock_guard<std::mutex> guard(mount.lock);
  if (!mount.BeginWrite()) {
    SetLastError(CE_ERROR_INTERNAL);
    return false;
  }
  bool deleted = false;
  {
    StatementUse use(mount.delete_props.Get(mount.db, "DELETE FROM cedb_prop WHERE oid = ?1 AND dbid = ?2"));
    if (use) {
      sqlite3_bind_int64(use.get(), 1, oid);
      sqlite3_bind_int64(use.get(), 2, db->oid);
      deleted = sqlite3_step(use.get()) == SQLITE_DONE && sqlite3_changes(mount.db) > 0;
    }
  }
  if (deleted) {
    StatementUse use(mount.delete_record.Get(mount.db, "DELETE FROM cedb_record WHERE oid = ?1"));
    deleted = use && (sqlite3_bind_int64(use.get(), 1, oid), sqlite3_step(use.get()) == SQLITE_DONE);
  }
  if (!mount.EndWrite(deleted)) deleted = false;
  if (deleted && db->current == oid) db->current = 0;
  SetLastError(deleted ? CE_ERROR_SUCCESS : CE_ERROR_NO_MORE_ITEMS);
  return deleted;
}
