/*
 * Keeps the log as records of one database in a mounted volume, with the number of entries cached
 * in count_. The entries lie before a closing record, the End Mark; Open derives the count from
 * its position, and deletions stop short of it. Add evicts the oldest entry at the limit, and the
 * readers seek by position. Public methods take lock_ and the private helpers expect it held,
 * because a std::mutex cannot be locked twice by one thread.
 */
#include "app/log/log_store.h"

#include "platform/cedb/cedb_scoped.h"
#include "shared/virusdb/store_schema.h"

#include <cstring>
#include <memory>
#include <string>

#ifdef _WIN32
#include <cwchar>

#include "shared/program_folder/program_folder.h"
#include "shared/text/utf.h"
#endif

namespace {

// The properties of the current record, read into a layer-allocated buffer.
struct CurrentRecord {
  ScopedCeRecordBuffer buffer;
  uint16_t count = 0;

  bool Read(CEHANDLE database) {
    uint8_t* raw = nullptr;
    uint32_t size = 0;
    // With a null buffer and CEDB_ALLOWREALLOC the database layer allocates the memory; buffer
    // takes it over before the size check, so a refused record is freed too.
    if (!CeReadRecordPropsEx(database, CEDB_ALLOWREALLOC, &count, nullptr, &raw, &size, nullptr)) return false;
    buffer.reset(raw);
    // Find walks count values, so all of them must fit in the size that was returned.
    return raw != nullptr && size >= count * sizeof(CEPROPVAL);
  }
  // The result points into buffer and is valid only as long as this record is.
  const CEPROPVAL* Find(CEPROPID id) const {
    const auto* values = reinterpret_cast<const CEPROPVAL*>(buffer.get());
    for (uint16_t i = 0; i < count; ++i)
      if (values[i].propid == id) return &values[i];
    return nullptr;
  }
  // Copies at most units - 1 characters and ends them with a null: with units 4, "abcdef" becomes
  // "abc". On false, out is untouched.
  bool Text(CEPROPID id, char16_t* out, size_t units) const {
    const CEPROPVAL* value = Find(id);
    if (!value || !value->val.lpwstr || units == 0) return false;
    size_t i = 0;
    for (; value->val.lpwstr[i] && i + 1 < units; ++i) out[i] = value->val.lpwstr[i];
    out[i] = 0;
    return true;
  }
};

}  // namespace

CLog::~CLog() { Close(); }

#ifdef _WIN32
int CLog::Open() {
  wchar_t folder[kProgramPathMax] = L"";
  GetProgramFolder(folder);
  wchar_t path[kProgramPathMax + 16] = L"";
  swprintf(path, kProgramPathMax + 16, L"%ls%ls", folder, AsWide(virusdb::kVolumeFileName));
  return Open(AsU16(path));
}
#endif

int CLog::Open(const char16_t* volume_path) {
  std::lock_guard<std::mutex> hold(lock_);
  // Opening again drops the earlier store first, and the count starts from 0 in case the mount
  // fails.
  CloseLocked();
  count_ = 0;
  if (!store_.Mount(volume_path, CEDB_OPEN_ALWAYS)) return 0;
  store_.OpenDatabase(virusdb::kLogDatabase, kLogPropStamp);
  uint32_t position = 0;
  CEOID mark = 0;
  // Positions start at 0, so the End Mark's position is the number of entries before it: with
  // three entries it lies at 3.
  if (EndMarkPosition(&position, &mark)) count_ = position;
  return 0;
}

void CLog::Close() {
  std::lock_guard<std::mutex> hold(lock_);
  CloseLocked();
}

void CLog::CloseLocked() { store_.Close(); }

// Finds the End Mark by its stamp. Both outputs are written only on success.
bool CLog::EndMarkPosition(uint32_t* position, CEOID* oid) {
  if (store_.database() == CE_INVALID_HANDLE) return false;
  CEPROPVAL mark = {};
  mark.propid = kLogPropStamp;
  mark.val.lpwstr = const_cast<char16_t*>(kEndMarkStamp);
  uint32_t index = 0;
  const CEOID found =
      CeSeekDatabaseEx(store_.database(), CEDB_SEEK_VALUEFIRSTEQUAL, reinterpret_cast<uintptr_t>(&mark), 1, &index);
  if (!found) return false;
  *position = index;
  *oid = found;
  return true;
}

// The oldest record is the one just above the End Mark. Its position is
// looked up rather than taken from the count, so that a count that ran
// ahead of the records (a failed write) can never reach the End Mark.
bool CLog::DeleteOldest() {
  uint32_t mark_position = 0;
  CEOID mark = 0;
  if (!EndMarkPosition(&mark_position, &mark) || mark_position == 0) return false;
  // With the End Mark at position 5, the oldest entry is at 4.
  const CEOID oldest = CeSeekDatabaseEx(store_.database(), CEDB_SEEK_BEGINNING, mark_position - 1, 1, nullptr);
  if (!oldest || oldest == mark) return false;
  return CeDeleteRecord(store_.database(), oldest);
}

bool CLog::DeleteOldestRecords(uint32_t how_many) {
  // The batch only groups the deletions: if it cannot be started they run singly, and those done
  // before a failure are kept.
  const bool batch = CeBeginWriteBatch(store_.session());
  bool all = true;
  for (uint32_t i = 0; i < how_many && all; ++i) all = DeleteOldest();
  if (batch) CeEndWriteBatch(store_.session(), true);
  return all;
}

int CLog::SetLimit(uint32_t limit) {
  std::lock_guard<std::mutex> hold(lock_);
  // A limit that is too high is replaced by the maximum and answered with -1, without touching the
  // records.
  if (limit > kLogLimitMax) {
    limit_ = kLogLimitMax;
    return -1;
  }
  if (limit < count_) {
    // With 10 entries and a limit of 4, the six oldest are to go.
    DeleteOldestRecords(count_ - limit);
    count_ = limit;
  }
  limit_ = limit;
  return 0;
}

// The eviction and the write are one transaction: a write that fails takes
// its eviction back with it, and only a write that happened is counted.
bool CLog::Add(const char16_t* stamp, uint16_t code, const char16_t* text) {
  std::lock_guard<std::mutex> hold(lock_);
  if (store_.database() == CE_INVALID_HANDLE || !CeBeginWriteBatch(store_.session())) return false;
  // Remembered until the batch has ended, so that count_ drops only for an eviction that was
  // committed. At the limit, one out and one in leave count_ unchanged.
  const bool evicted = count_ >= limit_ && DeleteOldest();
  char16_t cut[kLogTextMaxChars + 1] = {};
  // A null text is stored as an empty one, a long text is cut, and the zeroed array supplies the
  // terminator.
  for (size_t i = 0; text && text[i] && i < kLogTextMaxChars; ++i) cut[i] = text[i];
  CEPROPVAL values[3] = {};
  values[0].propid = kLogPropStamp;
  values[0].val.lpwstr = const_cast<char16_t*>(stamp ? stamp : u"");
  values[1].propid = kLogPropCode;
  values[1].val.uiVal = code;
  values[2].propid = kLogPropText;
  values[2].val.lpwstr = cut;
  // Object id 0 asks for a new record instead of a change to an existing one.
  const bool written = CeWriteRecordProps(store_.database(), 0, 3, values) != 0;
  if (!CeEndWriteBatch(store_.session(), written) || !written) return false;
  if (evicted) --count_;
  ++count_;
  return true;
}

// Moves the database's current record, which CurrentRecord::Read then reads, so both steps must
// happen under one hold of lock_.
bool CLog::SeekRecord(uint32_t position) {
  if (store_.database() == CE_INVALID_HANDLE || position >= count_) return false;
  return CeSeekDatabaseEx(store_.database(), CEDB_SEEK_BEGINNING, position, 1, nullptr) != 0;
}

bool CLog::ReadEntry(uint32_t position, char16_t* stamp, size_t stamp_units, uint16_t* code) {
  std::lock_guard<std::mutex> hold(lock_);
  CurrentRecord record;
  if (!SeekRecord(position) || !record.Read(store_.database())) return false;
  const CEPROPVAL* code_value = record.Find(kLogPropCode);
  char16_t text[kLogTextMaxChars + 1];
  if (!code_value || !record.Text(kLogPropStamp, text, sizeof text / sizeof text[0])) return false;
  // The End Mark is not an entry and is refused if a position leads to it. The compared length
  // includes the terminator, so a stamp that merely begins like the mark still passes.
  if (std::char_traits<char16_t>::compare(text, kEndMarkStamp, sizeof kEndMarkStamp / sizeof(char16_t)) == 0)
    return false;
  size_t i = 0;
  for (; text[i] && i + 1 < stamp_units; ++i) stamp[i] = text[i];
  if (stamp_units) stamp[i] = 0;
  *code = code_value->val.uiVal;
  return true;
}

bool CLog::ReadText(uint32_t position, char16_t* text, size_t text_units) {
  std::lock_guard<std::mutex> hold(lock_);
  CurrentRecord record;
  if (!SeekRecord(position) || !record.Read(store_.database())) return false;
  return record.Text(kLogPropText, text, text_units);
}

void CLog::Clear() {
  std::lock_guard<std::mutex> hold(lock_);
  if (store_.database() == CE_INVALID_HANDLE) {
    count_ = 0;
    return;
  }
  uint32_t position = 0;
  CEOID mark = 0;
  // The mark is remembered by its object id, which stays the same while the deletions move its
  // position down.
  const bool have_mark = EndMarkPosition(&position, &mark);
  const bool batch = CeBeginWriteBatch(store_.session());
  // Deletes at position 0 until the End Mark has moved there. A failed seek or deletion also ends
  // the loop, which would otherwise repeat forever.
  for (;;) {
    const CEOID first = CeSeekDatabaseEx(store_.database(), CEDB_SEEK_BEGINNING, 0, 1, nullptr);
    if (!first || (have_mark && first == mark) || !CeDeleteRecord(store_.database(), first)) break;
  }
  if (batch) CeEndWriteBatch(store_.session(), true);
  count_ = 0;
}

uint32_t CLog::GetCount() {
  // Another thread may be in Add or Clear, so even this plain read takes the lock.
  std::lock_guard<std::mutex> hold(lock_);
  return count_;
}

uint32_t CLog::GetLimit() {
  std::lock_guard<std::mutex> hold(lock_);
  return limit_;
}
