// Volumes, sessions, databases and handles of the CE database layer.
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>

#include "platform/cedb/cedb_internal.h"
#include "shared/text/utf.h"

namespace cedb {
namespace {

thread_local uint32_t g_last_error = CE_ERROR_SUCCESS;

// "HXDB" in the SQLite header's application id marks a volume file.
constexpr int kApplicationId = 0x48584442;
constexpr int kSchemaVersion = 1;
constexpr int kBusyTimeoutMs = 15000;

const char kSchema[] =
    "CREATE TABLE IF NOT EXISTS cedb_database("
    "  oid INTEGER PRIMARY KEY, name BLOB NOT NULL UNIQUE, type INTEGER NOT NULL,"
    "  sorts TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS cedb_record("
    "  oid INTEGER PRIMARY KEY AUTOINCREMENT, dbid INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS cedb_prop("
    "  oid INTEGER NOT NULL, seq INTEGER NOT NULL, dbid INTEGER NOT NULL,"
    "  propid INTEGER NOT NULL, num INTEGER, str BLOB, PRIMARY KEY(oid, seq)) WITHOUT ROWID;"
    "CREATE INDEX IF NOT EXISTS cedb_prop_sort ON cedb_prop(dbid, propid, num, str, oid);";

std::mutex g_mounts_lock;
std::map<uint32_t, std::shared_ptr<Volume>> g_mounts;
uint32_t g_next_mount = 1;

bool ExecSql(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

int QueryInt(sqlite3* db, const char* sql, bool* ok) {
  sqlite3_stmt* stmt = nullptr;
  int value = 0;
  *ok = false;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
    value = sqlite3_column_int(stmt, 0);
    *ok = true;
  }
  sqlite3_finalize(stmt);
  return value;
}

// A file holds a volume when SQLite reads it and it carries our mark.
bool IsVolume(sqlite3* db) {
  bool ok = false;
  const int app = QueryInt(db, "PRAGMA application_id", &ok);
  return ok && app == kApplicationId;
}

bool CreateSchema(sqlite3* db) {
  if (!ExecSql(db, "BEGIN IMMEDIATE")) return false;
  bool ok = false;
  const int app = QueryInt(db, "PRAGMA application_id", &ok);
  if (ok && app == kApplicationId) return ExecSql(db, "COMMIT");  // another mount made it
  bool empty = false;
  const int tables = QueryInt(db, "SELECT COUNT(*) FROM sqlite_master", &empty);
  if (!empty || tables != 0 || app != 0) {  // some other SQLite file
    ExecSql(db, "ROLLBACK");
    return false;
  }
  char pragmas[128];
  snprintf(pragmas, sizeof pragmas, "PRAGMA application_id=%d; PRAGMA user_version=%d;", kApplicationId,
           kSchemaVersion);
  if (!ExecSql(db, kSchema) || !ExecSql(db, pragmas) || !ExecSql(db, "COMMIT")) {
    ExecSql(db, "ROLLBACK");
    return false;
  }
  return true;
}

// Size of the file at path, or -1 when there is none.
long long FileSize(const char16_t* path) {
  std::error_code ec;
  const std::filesystem::path p(std::u16string{path});
  const auto size = std::filesystem::file_size(p, ec);
  return ec ? -1 : static_cast<long long>(size);
}

// A lock held by another mount is retried every millisecond for up to
// kBusyTimeoutMs, measured on the clock (a sleep of one millisecond may take
// longer). Writers hold the store only briefly (an import leaves it free
// between its batches), and retrying that often lets a waiting writer in at
// the first gap. A wait runs on the calling thread, which keeps its start.
thread_local uint64_t g_busy_since_ms = 0;

int RetryBusyLock(void*, int attempts) {
  const uint64_t now = NowMilliseconds();
  if (attempts == 0) g_busy_since_ms = now;
  if (now - g_busy_since_ms >= static_cast<uint64_t>(kBusyTimeoutMs)) return 0;
  sqlite3_sleep(1);
  return 1;
}

sqlite3* OpenConnection(const std::string& path, bool create) {
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_handler(db, RetryBusyLock, nullptr);
  sqlite3_extended_result_codes(db, 1);
  return db;
}

// The file URI of a path, for the open flags that only a URI carries.
std::string FileUri(const std::string& path, const char* query) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
#ifdef _WIN32
  std::string native = path;  // "C:\\x" is the URI path "/C:/x"
  for (char& c : native) c = c == '\\' ? '/' : c;
  if (native.size() > 1 && native[1] == ':') uri += "/";
#else
  const std::string& native = path;
#endif
  for (const unsigned char c : native) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == ':' || c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      uri.push_back(static_cast<char>(c));
    } else {
      uri.push_back('%');
      uri.push_back(kHex[c >> 4]);
      uri.push_back(kHex[c & 15]);
    }
  }
  return uri + "?" + query;
}

// Opens path as the URI's query says and keeps the connection when the
// volume's header reads through it.
sqlite3* OpenReadable(const std::string& path, int flags, const char* query) {
  sqlite3* db = nullptr;
  bool readable = false;
  if (sqlite3_open_v2(FileUri(path, query).c_str(), &db, flags | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, nullptr) ==
          SQLITE_OK &&
      ExecSql(db, "PRAGMA query_only=1")) {
    QueryInt(db, "PRAGMA application_id", &readable);
  }
  if (readable) {
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db, 1);
    return db;
  }
  sqlite3_close(db);
  return nullptr;
}

// A connection that never writes the volume. Where the file can be written
// it is opened as usual with writes refused, so that the last mount to go
// still tidies the log files beside it. Otherwise it is opened read-only;
// a volume in write-ahead-log mode needs its index file beside it even to
// be read, and where that cannot be made (a folder this process may not
// write, so no writer of its own can be at work there) it is read as
// unchanging.
sqlite3* OpenReadOnlyConnection(const std::string& path) {
  sqlite3* db = OpenReadable(path, SQLITE_OPEN_READWRITE, "mode=rw");
  if (!db) db = OpenReadable(path, SQLITE_OPEN_READONLY, "mode=ro");
  if (!db) db = OpenReadable(path, SQLITE_OPEN_READONLY, "immutable=1");
  return db;
}

}  // namespace

void SetLastError(uint32_t error) { g_last_error = error; }

uint64_t NowMilliseconds() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

sqlite3_stmt* Statement::Get(sqlite3* db, const char* sql) {
  if (!stmt_ && sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
  return stmt_;
}

Volume::~Volume() {
  if (db) {
    if (in_batch || read_open) ExecSql(db, "ROLLBACK");
    // The statement members are finalized after this body; close_v2 keeps
    // the connection until the last of them is gone.
    sqlite3_close_v2(db);
  }
}

bool Volume::Exec(Statement& stmt, const char* sql) {
  StatementUse use(stmt.Get(db, sql));
  return use && sqlite3_step(use.get()) == SQLITE_DONE;
}

void Volume::EnterRead() {
  if (in_batch || read_window_ms == 0) return;
  const uint64_t now = NowMilliseconds();
  if (read_open && now - read_started_ms <= read_window_ms) return;
  if (read_open) {
    Exec(commit, "COMMIT");
    read_open = false;
  }
  if (Exec(begin_read, "BEGIN")) {
    read_open = true;
    read_started_ms = now;
  }
}

void Volume::LeaveRead() {
  if (read_open) {
    Exec(commit, "COMMIT");
    read_open = false;
  }
}

bool Volume::BeginWrite() {
  if (in_batch) return true;
  LeaveRead();
  return Exec(begin_write, "BEGIN IMMEDIATE");
}

bool Volume::EndWrite(bool ok) {
  if (in_batch) return ok;
  if (ok && Exec(commit, "COMMIT")) return true;
  Exec(rollback, "ROLLBACK");
  return false;
}

std::shared_ptr<Volume> FindMountedVolume(const CEGUID* volume) {
  if (!volume) return nullptr;
  std::lock_guard<std::mutex> guard(g_mounts_lock);
  const auto it = g_mounts.find(volume->Data1);
  return it == g_mounts.end() ? nullptr : it->second;
}

std::string EncodeText(const char16_t* text) {
  std::string blob;
  for (size_t i = 0; text && text[i] != 0; ++i) {
    blob.push_back(static_cast<char>(text[i] >> 8));
    blob.push_back(static_cast<char>(text[i] & 0xFF));
  }
  return blob;
}

std::u16string DecodeText(const void* blob, int bytes) {
  std::u16string text;
  const auto* p = static_cast<const unsigned char*>(blob);
  for (int i = 0; p && i + 1 < bytes; i += 2) text.push_back(static_cast<char16_t>((p[i] << 8) | p[i + 1]));
  return text;
}

}  // namespace cedb

using namespace cedb;

namespace {

// Sort orders are kept as "propid:flags,propid:flags".
std::string EncodeSorts(const CEDBASEINFOEX* info) {
  std::string text;
  if (!(info->dwFlags & CEDB_VALIDSORTSPEC)) return text;
  const uint16_t n = info->wNumSortOrder > CEDB_MAXSORTORDER ? CEDB_MAXSORTORDER : info->wNumSortOrder;
  for (uint16_t i = 0; i < n; ++i) {
    char item[32];
    snprintf(item, sizeof item, "%s%u:%u", text.empty() ? "" : ",", info->rgSortSpecs[i].rgPropID[0],
             info->rgSortSpecs[i].rgdwFlags[0]);
    text += item;
  }
  return text;
}

// Finds the sort order on prop (or the first one when prop is 0).
bool FindSort(const std::string& sorts, CEPROPID prop, CEPROPID* found, uint32_t* flags) {
  size_t pos = 0;
  while (pos < sorts.size()) {
    size_t end = sorts.find(',', pos);
    if (end == std::string::npos) end = sorts.size();
    unsigned long id = 0, fl = 0;
    if (sscanf(sorts.substr(pos, end - pos).c_str(), "%lu:%lu", &id, &fl) == 2 && (prop == 0 || id == prop)) {
      *found = static_cast<CEPROPID>(id);
      *flags = static_cast<uint32_t>(fl);
      return true;
    }
    pos = end + 1;
  }
  return false;
}

bool IsSupportedType(uint16_t type) {
  return type == CEVT_I2 || type == CEVT_UI2 || type == CEVT_I4 || type == CEVT_UI4 || type == CEVT_LPWSTR;
}

}  // namespace

uint32_t CeGetLastError() { return g_last_error; }

bool CeMountDBVolEx(CEGUID* volume, const char16_t* path, const void*, uint32_t flags) {
  const bool read_only = (flags & CEDB_OPEN_READ_ONLY) != 0;
  const uint32_t disposition = flags & ~static_cast<uint32_t>(CEDB_OPEN_READ_ONLY);
  if (!volume || !path || (disposition != CEDB_OPEN_EXISTING && disposition != CEDB_OPEN_ALWAYS) ||
      (read_only && disposition != CEDB_OPEN_EXISTING)) {
    SetLastError(CE_ERROR_INVALID_PARAMETER);
    return false;
  }
  const long long size = FileSize(path);
  if (disposition == CEDB_OPEN_EXISTING && size <= 0) {
    SetLastError(CE_ERROR_FILE_NOT_FOUND);
    return false;
  }
  auto mount = std::make_shared<Volume>();
  mount->path_utf8 = halvex::Utf16ToUtf8(path);
  mount->db = read_only ? OpenReadOnlyConnection(mount->path_utf8)
                        : OpenConnection(mount->path_utf8, disposition == CEDB_OPEN_ALWAYS);
  if (!mount->db) {
    SetLastError(CE_ERROR_FILE_NOT_FOUND);
    return false;
  }
  bool usable = IsVolume(mount->db);
  if (!usable && disposition == CEDB_OPEN_ALWAYS) usable = CreateSchema(mount->db);
  // The log mode is kept in the file: a read-only mount reads it as it is.
  if (usable && !read_only) usable = ExecSql(mount->db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
  if (!usable) {
    sqlite3_close(mount->db);
    mount->db = nullptr;
    SetLastError(CE_ERROR_BAD_FORMAT);
    return false;
  }
  std::lock_guard<std::mutex> guard(g_mounts_lock);
  mount->mount_number = g_next_mount++;
  g_mounts[mount->mount_number] = mount;
  *volume = CEGUID{mount->mount_number, 0, 0, 0};
  SetLastError(CE_ERROR_SUCCESS);
  return true;
}

bool CeUnmountDBVol(CEGUID* volume) {
  if (!volume) return false;
  std::shared_ptr<Volume> mount;
  {
    std::lock_guard<std::mutex> guard(g_mounts_lock);
    const auto it = g_mounts.find(volume->Data1);
    if (it == g_mounts.end()) {
      SetLastError(CE_ERROR_INVALID_PARAMETER);
      return false;
    }
    mount = it->second;
    g_mounts.erase(it);
  }
  std::lock_guard<std::mutex> guard(mount->lock);
  mount->LeaveRead();
  return true;
}

bool CeSetReadWindow(CEGUID* volume, uint32_t window_ms) {
  auto mount = FindMountedVolume(volume);
  if (!mount) return false;
  std::lock_guard<std::mutex> guard(mount->lock);
  mount->read_window_ms = window_ms;
  if (window_ms == 0) mount->LeaveRead();
  return true;
}

CEHANDLE CeCreateSession(CEGUID* volume) {
  auto mount = FindMountedVolume(volume);
  if (!mount) {
    SetLastError(CE_ERROR_INVALID_PARAMETER);
    return CE_INVALID_HANDLE;
  }
  auto* session = new CeHandleObject(CeHandleObject::Kind::kSession);
  session->volume = mount;
  return session;
}

CEOID CeCreateDatabaseWithProps(CEGUID* volume, const CEDBASEINFOEX* info, uint32_t, const void*) {
  auto mount = FindMountedVolume(volume);
  if (!mount || !info || !(info->dwFlags & CEDB_VALIDNAME) || info->szDbaseName[0] == 0) {
    SetLastError(CE_ERROR_INVALID_PARAMETER);
    return 0;
  }
  char16_t name[CEDB_MAXDBASENAMELEN + 1] = {};
  memcpy(name, info->szDbaseName, sizeof info->szDbaseName);
  const std::string name_blob = EncodeText(name);
  const std::string sorts = EncodeSorts(info);
  const uint32_t type = (info->dwFlags & CEDB_VALIDTYPE) ? info->dwDbaseType : 0;

  std::lock_guard<std::mutex> guard(mount->lock);
  if (!mount->BeginWrite()) {
    SetLastError(CE_ERROR_INTERNAL);
    return 0;
  }
  CEOID oid = 0;
  {
    StatementUse use(mount->insert_database.Get(
        mount->db, "INSERT INTO cedb_database(name, type, sorts) VALUES(?1, ?2, ?3)"));
    if (use) {
      sqlite3_bind_blob(use.get(), 1, name_blob.data(), static_cast<int>(name_blob.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int64(use.get(), 2, type);
      sqlite3_bind_text(use.get(), 3, sorts.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(use.get()) == SQLITE_DONE) oid = static_cast<CEOID>(sqlite3_last_insert_rowid(mount->db));
    }
  }
  if (!mount->EndWrite(oid != 0)) oid = 0;
  SetLastError(oid ? CE_ERROR_SUCCESS : CE_ERROR_ALREADY_EXISTS);
  return oid;
}

CEHANDLE CeOpenDatabaseInSession(CEHANDLE session, CEGUID* volume, CEOID* oid, const char16_t* name,
                                 const SORTORDERSPECEX* sort, uint32_t, const void*) {
  if (!session || session->kind != CeHandleObject::Kind::kSession) {
    SetLastError(CE_ERROR_INVALID_HANDLE);
    return CE_INVALID_HANDLE;
  }
  auto mount = session->volume;
  if (volume && volume->Data1 != mount->mount_number) {
    SetLastError(CE_ERROR_INVALID_PARAMETER);
    return CE_INVALID_HANDLE;
  }
  std::lock_guard<std::mutex> guard(mount->lock);
  mount->EnterRead();
  CEOID found = 0;
  std::string sorts;
  {
    StatementUse use = (name && name[0])
        ? StatementUse(mount->find_database_by_name.Get(mount->db, "SELECT oid, sorts FROM cedb_database WHERE name = ?1"))
        : StatementUse(mount->find_database_by_oid.Get(mount->db, "SELECT oid, sorts FROM cedb_database WHERE oid = ?1"));
    if (use) {
      const std::string name_blob = EncodeText(name);
      if (name && name[0]) {
        sqlite3_bind_blob(use.get(), 1, name_blob.data(), static_cast<int>(name_blob.size()), SQLITE_TRANSIENT);
      } else {
        sqlite3_bind_int64(use.get(), 1, oid ? *oid : 0);
      }
      if (sqlite3_step(use.get()) == SQLITE_ROW) {
        found = static_cast<CEOID>(sqlite3_column_int64(use.get(), 0));
        const unsigned char* text = sqlite3_column_text(use.get(), 1);
        sorts = text ? reinterpret_cast<const char*>(text) : "";
      }
    }
  }
  if (!found) {
    SetLastError(CE_ERROR_FILE_NOT_FOUND);
    return CE_INVALID_HANDLE;
  }
  CEPROPID prop = 0;
  uint32_t sort_flags = 0;
  const CEPROPID wanted = (sort && sort->wNumProps > 0) ? sort->rgPropID[0] : 0;
  if (!FindSort(sorts, wanted, &prop, &sort_flags) || !IsSupportedType(TypeFromPropId(prop))) {
    SetLastError(CE_ERROR_INVALID_PARAMETER);
    return CE_INVALID_HANDLE;
  }
  auto* db = new Database();
  db->volume = mount;
  db->oid = found;
  db->sort_prop = prop;
  db->descending = (sort && sort->wNumProps > 0 ? sort->rgdwFlags[0] : sort_flags) & CEDB_SORT_DESCENDING;
  db->is_text = TypeFromPropId(prop) == CEVT_LPWSTR;
  PrepareSortSql(*db);
  if (oid) *oid = found;
  SetLastError(CE_ERROR_SUCCESS);
  return db;
}

bool CeBeginWriteBatch(CEHANDLE session) {
  if (!session) return false;
  auto& mount = *session->volume;
  std::lock_guard<std::mutex> guard(mount.lock);
  if (mount.in_batch) return false;
  if (!mount.BeginWrite()) return false;
  mount.in_batch = true;
  return true;
}

bool CeEndWriteBatch(CEHANDLE session, bool commit) {
  if (!session) return false;
  auto& mount = *session->volume;
  std::lock_guard<std::mutex> guard(mount.lock);
  if (!mount.in_batch) return false;
  mount.in_batch = false;
  if (commit) return mount.EndWrite(true);
  return mount.Exec(mount.rollback, "ROLLBACK");
}

bool CeCloseHandle(CEHANDLE handle) {
  if (!handle) {
    SetLastError(CE_ERROR_INVALID_HANDLE);
    return false;
  }
  auto mount = handle->volume;
  {
    // Statements of a database handle belong to the mount's connection.
    std::lock_guard<std::mutex> guard(mount->lock);
    delete handle;
  }
  return true;
}
