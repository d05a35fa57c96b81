// Seeks, reads, writes and deletes of records in an open database.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/cedb/cedb_internal.h"

namespace cedb {

// Every sort order walks the index (dbid, propid, num, str, oid). A value is
// stored either as a number (str NULL) or as a text (num NULL), so ordering
// by num, str and oid, all in the sort's direction, is a walk of that index,
// and equal values follow the sort's direction by record id. A step to the
// next record seeks on from the current (value, id): first the later equal
// values, then the next value; each is one index seek.
void PrepareSortSql(Database& db) {
  // Ahead and behind swap with the direction. Over the values 5, 7 and 9, a descending walk meets
  // 9 first, so "before 7" has to read "> 7" and counts one record.
  const std::string dir = db.descending ? " DESC" : " ASC";
  const std::string before = db.descending ? " > " : " < ";
  const std::string after = db.descending ? " < " : " > ";
  const std::string select = "SELECT oid, num, str FROM cedb_prop WHERE dbid = ?1 AND propid = ?2 ";
  const std::string count = "SELECT COUNT(*) FROM cedb_prop WHERE dbid = ?1 AND propid = ?2 ";
  const std::string order = "ORDER BY num" + dir + ", str" + dir + ", oid" + dir + " ";
  // The sort value, to be compared with ?3.
  const std::string value = db.is_text ? "AND num IS NULL AND str" : "AND num";
  // The column that must be NULL is named as well, so that the equality fixes num and str together
  // and the index walk within equal values runs on by oid alone.
  const std::string equal = db.is_text ? "AND num IS NULL AND str = ?3 " : "AND num = ?3 AND str IS NULL ";
  // Parameters ?1 and ?2 are the same in all of these queries. Here ?3 is the offset, while in the
  // ones below it is the sort value, with ?4 as the record id.
  db.sql_at_offset = select + order + "LIMIT 1 OFFSET ?3";
  db.sql_first_equal = select + equal + order + "LIMIT 1";
  db.sql_before_value = count + value + before + "?3";
  // A position is the count of smaller values plus the count of equal values with an earlier id.
  // With ascending (value, id) pairs (5,1), (7,2), (7,4), (9,3), the pair (7,4) gives 1 + 1 = 2,
  // counted from zero.
  db.sql_before_record = "SELECT (" + count + value + before + "?3) + (" + count + equal + "AND oid" + before + "?4)";
  // Among the same pairs, a step from (7,2) finds (7,4) here. A step from (7,4) finds nothing here
  // and gets (9,3) from the next-value query.
  db.sql_next_equal = select + equal + "AND oid" + after + "?4 " + order + "LIMIT 1";
  db.sql_next_value = select + value + after + "?3 " + order + "LIMIT 1";
}

}  // namespace cedb

using namespace cedb;

namespace {

// The kind has to be checked before the downcast, since a session handle shares the base type but
// has none of the Database members. Null and session handles both come back as null, which callers
// report as an invalid handle.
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
  // Integers are widened with their own signedness, so a CEVT_I2 of -1 sorts below 0 while a
  // CEVT_UI4 of 0xFFFFFFFF sorts as 4294967295.
  switch (TypeFromPropId(value.propid)) {
    case CEVT_I2: return sqlite3_bind_int64(stmt, n, value.val.iVal) == SQLITE_OK;
    case CEVT_UI2: return sqlite3_bind_int64(stmt, n, value.val.uiVal) == SQLITE_OK;
    case CEVT_I4: return sqlite3_bind_int64(stmt, n, value.val.lVal) == SQLITE_OK;
    case CEVT_UI4: return sqlite3_bind_int64(stmt, n, value.val.ulVal) == SQLITE_OK;
    case CEVT_LPWSTR: {
      const std::string blob = EncodeText(value.val.lpwstr);
      // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because blob is gone before
      // the statement is stepped. An empty text is bound as a zero-length blob and not as NULL, so
      // it still counts as a text.
      return sqlite3_bind_blob(stmt, n, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    default: return false;
  }
}

int64_t QueryCount(Statement& stmt, sqlite3* conn, const char* sql, const Database& db) {
  StatementUse use(stmt.Get(conn, sql));
  if (!use) return -1;
  BindSortKeys(use.get(), db);
  // A failure gives -1, which no real count can be. The seek from the end turns it into a negative
  // offset and so finds nothing.
  return sqlite3_step(use.get()) == SQLITE_ROW ? sqlite3_column_int64(use.get(), 0) : -1;
}

// A record a seek landed on, with its sort value.
struct Found {
  // An oid of 0 means that no record was found; num and str then carry no meaning.
  CEOID oid = 0;
  int64_t num = 0;
  std::string str;
};

// Steps a query of (oid, num, str); an empty Found when it has no row.
Found StepFound(sqlite3_stmt* stmt) {
  Found found;
  if (sqlite3_step(stmt) != SQLITE_ROW) return found;
  const int64_t oid = sqlite3_column_int64(stmt, 0);
  // Record ids are handed out as 32-bit values, so a row id outside 1 to 0xFFFFFFFF is treated as
  // no record instead of being cut down to some other record's id.
  found.oid = (oid > 0 && oid <= 0xFFFFFFFFll) ? static_cast<CEOID>(oid) : 0;
  found.num = sqlite3_column_int64(stmt, 1);
  const void* blob = sqlite3_column_blob(stmt, 2);
  // The bytes are copied now because SQLite's pointer is good only until the statement is stepped
  // or reset, which the caller's StatementUse does on leaving scope. NULL and a zero-length blob
  // both leave str empty.
  if (blob) found.str.assign(static_cast<const char*>(blob), static_cast<size_t>(sqlite3_column_bytes(stmt, 2)));
  return found;
}

// Binds the sort value of a found record as parameter n.
void BindFoundValue(sqlite3_stmt* stmt, int n, const Database& db, int64_t num, const std::string& str) {
  // The type comes from the handle and not from the value, so an empty str on a text sort is bound
  // as an empty blob. A NULL there would compare equal to nothing.
  if (db.is_text) {
    sqlite3_bind_blob(stmt, n, str.data(), static_cast<int>(str.size()), SQLITE_TRANSIENT);
  } else {
    sqlite3_bind_int64(stmt, n, num);
  }
}

Found RecordAtOffset(Database& db, sqlite3* conn, int64_t offset) {
  // SQLite takes a negative OFFSET as 0, so without this check a step back past the start would
  // land on the first record again.
  if (offset < 0) return {};
  StatementUse use(db.at_offset.Get(conn, db.sql_at_offset.c_str()));
  if (!use) return {};
  BindSortKeys(use.get(), db);
  sqlite3_bind_int64(use.get(), 3, offset);
  return StepFound(use.get());
}

// Counting the records before a value costs a walk of the index: only for
// callers that ask for a position.
Found SeekFirstEqual(Database& db, sqlite3* conn, const CEPROPVAL* value, uint32_t* index) {
  // The property must be the one the handle is sorted on, because the SQL was fixed at open for
  // that property's type.
  if (!value || value->propid != db.sort_prop) return {};
  Found found;
  {
    StatementUse use(db.first_equal.Get(conn, db.sql_first_equal.c_str()));
    if (!use) return {};
    BindSortKeys(use.get(), db);
    if (!BindValue(use.get(), 3, *value)) return {};
    // Of several equal values this is the first in the sort's direction: the lowest record id when
    // ascending, the highest when descending.
    found = StepFound(use.get());
  }
  if (found.oid && index) {
    StatementUse use(db.before_value.Get(conn, db.sql_before_value.c_str()));
    if (!use) return {};
    BindSortKeys(use.get(), db);
    // Counting the records strictly before the value gives the zero-based position of the first
    // equal one.
    BindValue(use.get(), 3, *value);
    *index = sqlite3_step(use.get()) == SQLITE_ROW ? static_cast<uint32_t>(sqlite3_column_int64(use.get(), 0)) : 0;
  }
  return found;
}

// The position of (value, oid) in the order, whether or not the record is
// still there.
uint32_t PositionOf(Database& db, sqlite3* conn, CEOID oid, int64_t num, const std::string& str) {
  StatementUse use(db.before_record.Get(conn, db.sql_before_record.c_str()));
  if (!use) return 0;
  BindSortKeys(use.get(), db);
  BindFoundValue(use.get(), 3, db, num, str);
  sqlite3_bind_int64(use.get(), 4, oid);
  return sqlite3_step(use.get()) == SQLITE_ROW ? static_cast<uint32_t>(sqlite3_column_int64(use.get(), 0)) : 0;
}

Found SeekRecordId(Database& db, sqlite3* conn, CEOID oid, uint32_t* index) {
  Found found;
  {
    // The lookup goes through the sort property, so a record that lacks that property is not
    // found, even if it belongs to this database.
    StatementUse use(db.value_of.Get(
        conn, "SELECT oid, num, str FROM cedb_prop WHERE dbid = ?1 AND propid = ?2 AND oid = ?3"));
    if (!use) return {};
    BindSortKeys(use.get(), db);
    sqlite3_bind_int64(use.get(), 3, oid);
    found = StepFound(use.get());
  }
  // The sort value is fetched even when no position is wanted, because the seek remembers it for
  // later steps.
  if (found.oid && index) *index = PositionOf(db, conn, found.oid, found.num, found.str);
  return found;
}

// The record after the current one: the next record of equal value, else
// the first of the next value. Works from the remembered value, so it also
// goes on correctly from a record that was deleted meanwhile.
Found NextRecord(Database& db, sqlite3* conn) {
  {
    StatementUse use(db.next_equal.Get(conn, db.sql_next_equal.c_str()));
    if (!use) return {};
    BindSortKeys(use.get(), db);
    BindFoundValue(use.get(), 3, db, db.current_num, db.current_str);
    sqlite3_bind_int64(use.get(), 4, db.current);
    Found found = StepFound(use.get());
    // The equal-value query must come first: going straight to the next value would skip the
    // remaining records that share the current one.
    if (found.oid) return found;
  }
  StatementUse use(db.next_value.Get(conn, db.sql_next_value.c_str()));
  if (!use) return {};
  BindSortKeys(use.get(), db);
  BindFoundValue(use.get(), 3, db, db.current_num, db.current_str);
  return StepFound(use.get());
}

// One stored property as read back. Its propid tells whether number or text holds the value; the
// other comes from a NULL column and is 0 or empty.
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
  // The zero fill supplies the terminator of each text, as the copy below writes only the
  // characters. At least one byte is requested, since calloc may return null for a size of zero
  // and that would look like a lack of memory.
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
        // The pointer leads into this same buffer, so the texts live exactly as long as the record
        // and must not be used after CeFreeRecordBuffer.
        values[i].val.lpwstr = text;
        memcpy(text, p.text.data(), p.text.size() * sizeof(char16_t));
        values[i].wLenData = static_cast<uint16_t>(p.text.size() > 0xFFFE ? 0xFFFF : (p.text.size() + 1) * 2);
        // The extra unit steps over the terminator: after "ab" the next text starts three units
        // on.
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
  // The lock covers the handle's cursor and statements as well as the connection, which is opened
  // without SQLite's own mutex.
  std::lock_guard<std::mutex> guard(mount.lock);
  // When the mount has a read window, seeks and reads within it share one transaction and so see
  // the same state of the volume.
  mount.EnterRead();
  Found found;
  uint32_t position = 0;
  bool known = true;  // whether position holds the found record's position
  switch (type) {
    case CEDB_SEEK_BEGINNING:
      position = static_cast<uint32_t>(value);
      found = RecordAtOffset(*db, mount.db, position);
      break;
    case CEDB_SEEK_CURRENT: {
      if (!db->current) break;
      // The argument is read as a signed 32-bit step, so callers can pass -1 to go back one
      // record.
      const int32_t step = static_cast<int32_t>(value);
      // A plain step of one needs no position, which spares the index walk in PositionOf. Other
      // steps go by offset and must know where they start.
      const bool need_index = index != nullptr || step != 1;
      if (need_index && !db->index_known)
        db->current_index = PositionOf(*db, mount.db, db->current, db->current_num, db->current_str);
      // Once a position is known, single steps carry it along by adding one, with no further
      // counting.
      known = db->index_known || need_index;
      // The sum is made in 64 bits so that position 0 with step -1 becomes -1, which finds
      // nothing, and does not wrap to a huge offset.
      const int64_t target = static_cast<int64_t>(db->current_index) + step;
      position = static_cast<uint32_t>(target < 0 ? 0 : target);
      found = step == 1 ? NextRecord(*db, mount.db) : RecordAtOffset(*db, mount.db, target);
      break;
    }
    case CEDB_SEEK_END: {
      const int64_t count = QueryCount(db->count, mount.db,
                                       "SELECT COUNT(*) FROM cedb_prop WHERE dbid = ?1 AND propid = ?2", *db);
      // The value counts back from the last record: with four records, 0 gives offset 3 and 1
      // gives offset 2. An empty database gives -1 and finds nothing.
      const int64_t target = count - 1 - static_cast<int64_t>(static_cast<uint32_t>(value));
      position = static_cast<uint32_t>(target < 0 ? 0 : target);
      found = RecordAtOffset(*db, mount.db, target);
      break;
    }
    case CEDB_SEEK_VALUEFIRSTEQUAL:
      // For this seek type the value argument is a pointer to the CEPROPVAL to look for.
      found = SeekFirstEqual(*db, mount.db, reinterpret_cast<const CEPROPVAL*>(value), index ? &position : nullptr);
      known = index != nullptr;
      break;
    case CEDB_SEEK_CEOID:
      found = SeekRecordId(*db, mount.db, static_cast<CEOID>(value), index ? &position : nullptr);
      known = index != nullptr;
      break;
    default:
      // An unknown seek type returns before the cursor is touched, so the current record stays as
      // it was.
      SetLastError(CE_ERROR_INVALID_PARAMETER);
      return 0;
  }
  // A seek that finds nothing clears the cursor too. Relative seeks and reads then report no more
  // items until another kind of seek lands on a record.
  db->current = found.oid;
  db->current_num = found.num;
  db->current_str = std::move(found.str);
  db->index_known = found.oid && known;
  db->current_index = db->index_known ? position : 0;
  if (found.oid && index) *index = position;
  SetLastError(found.oid ? CE_ERROR_SUCCESS : CE_ERROR_NO_MORE_ITEMS);
  return found.oid;
}

CEOID CeSeekDatabase(CEHANDLE db, uint32_t type, uintptr_t value, uint32_t* index) {
  return CeSeekDatabaseEx(db, type, value, 1, index);
}

bool CeReadSortValues(CEHANDLE handle, void (*visit)(void* context, uint32_t value), void* context) {
  Database* db = AsDatabase(handle);
  // Only num is read below, so a handle sorted by text is refused.
  if (!db || db->is_text || !visit) {
    SetLastError(db ? CE_ERROR_INVALID_PARAMETER : CE_ERROR_INVALID_HANDLE);
    return false;
  }
  Volume& mount = *db->volume;
  std::lock_guard<std::mutex> guard(mount.lock);
  mount.EnterRead();
  sqlite3_stmt* stmt = nullptr;
  // The query asks for no order, so visitors must not count on one.
  if (sqlite3_prepare_v2(mount.db, "SELECT num FROM cedb_prop WHERE dbid = ?1 AND propid = ?2", -1, &stmt,
                         nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    SetLastError(CE_ERROR_INTERNAL);
    return false;
  }
  BindSortKeys(stmt, *db);
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {
    // The visitor runs with the mount's lock held and must not call back into this layer for the
    // same mount, as the mutex is not recursive. Signed values arrive as their 32-bit pattern, so
    // -1 comes as 0xFFFFFFFF.
    visit(context, static_cast<uint32_t>(sqlite3_column_int64(stmt, 0)));
  }
  sqlite3_finalize(stmt);
  SetLastError(step == SQLITE_DONE ? CE_ERROR_SUCCESS : CE_ERROR_INTERNAL);
  // On a failure part of the way through, the visitor has already been given the earlier values,
  // so its result must be dropped when this returns false.
  return step == SQLITE_DONE;
}

CEOID CeReadRecordPropsEx(CEHANDLE handle, uint32_t flags, uint16_t* propCount, const CEPROPID* propIds,
                          uint8_t** buffer, uint32_t* bufferSize, void*) {
  Database* db = AsDatabase(handle);
  // Just one way of calling is supported: all properties, into a buffer allocated here. A property
  // filter or a buffer brought by the caller is refused.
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
    // Ordering by seq returns the properties in the order in which they were written.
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
  // The output arguments are set only once packing has succeeded, so *buffer stays null on each
  // failure.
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

// Pairs with the calloc in PackRecord, so record buffers must be released here and not with
// delete.
void CeFreeRecordBuffer(void* buffer) { free(buffer); }

CEOID CeWriteRecordProps(CEHANDLE handle, CEOID oid, uint16_t propCount, const CEPROPVAL* values) {
  Database* db = AsDatabase(handle);
  // Records can only be added: an oid other than 0, which would name an existing record, is
  // refused.
  if (!db || oid != 0 || propCount == 0 || !values) {
    SetLastError(db ? CE_ERROR_INVALID_PARAMETER : CE_ERROR_INVALID_HANDLE);
    return 0;
  }
  // Types are checked before the write transaction starts, so an unsupported one costs no lock on
  // the volume.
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
        // The last row id belongs to the connection, and the mount's lock keeps another thread
        // from inserting through it in between.
        const int64_t id = sqlite3_last_insert_rowid(mount.db);
        written = (id > 0 && id <= 0xFFFFFFFFll) ? static_cast<CEOID>(id) : 0;
      }
    }
  }
  // Here written is both the new id and the success flag: setting it to 0 ends the loop and makes
  // EndWrite roll back when no batch is open.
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
    // Just one of ?5 and ?6 is bound. The other stays NULL because StatementUse clears the
    // bindings after each row, and the sort queries rely on that NULL to tell numbers from texts.
    if (!BindValue(use.get(), text ? 6 : 5, values[i]) || sqlite3_step(use.get()) != SQLITE_DONE) written = 0;
  }
  // Inside a batch nothing is committed here; the record becomes lasting when the batch is ended
  // with a commit.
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
    // The properties go first because the dbid condition also proves that the record belongs to
    // this database. When no row changes, the record row, deleted by oid alone, is left untouched.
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
  // Only this handle's cursor is cleared. Another handle standing on the record keeps its
  // remembered value and can still step on from there.
  if (deleted && db->current == oid) db->current = 0;
  SetLastError(deleted ? CE_ERROR_SUCCESS : CE_ERROR_NO_MORE_ITEMS);
  return deleted;
}
