// Definition import: parsing a script into the signature database, building
// a new volume, appending to an existing one.
#include "shared/virusdb/definition_import.h"

#include <chrono>
#include <thread>

#include "platform/cedb/cedb.h"
#include "shared/service_settings/portable_file.h"
#include "shared/virusdb/definition_script.h"
#include "shared/virusdb/key_records.h"
#include "shared/virusdb/store_mount.h"
#include "shared/virusdb/store_schema.h"

namespace virusdb {
namespace {

constexpr char16_t kEndMarkTime[] = u"0000000000 00000000";
constexpr char16_t kEndMarkText[] = u"End Mark";

// An append holds the store for at most about this long at a time and then
// leaves it free for a moment, so that a log write or another import gets
// in between (other mounts retry a held lock every millisecond).
constexpr auto kBatchTime = std::chrono::milliseconds(50);
constexpr auto kBatchGap = std::chrono::milliseconds(5);

// A store mounted for the length of one build or append.
class CMountedStore : public CStoreMount {
 public:
  CMountedStore(const std::u16string& path, uint32_t mode) { Mount(path.c_str(), mode); }
};

CEDBASEINFOEX DatabaseInfo(const char16_t* name, uint32_t type, const CEPROPID (&sorts)[3]) {
  CEDBASEINFOEX info = {};
  info.wVersion = 2;
  info.dwFlags = CEDB_VALIDNAME | CEDB_VALIDTYPE | CEDB_VALIDSORTSPEC;
  for (size_t i = 0; name[i] && i + 1 < CEDB_MAXDBASENAMELEN; ++i) info.szDbaseName[i] = name[i];
  info.dwDbaseType = type;
  info.wNumSortOrder = 3;
  for (size_t i = 0; i < 3; ++i) info.rgSortSpecs[i] = DescendingSortOn(sorts[i]);
  return info;
}

bool CreateDatabases(CEGUID* volume) {
  static const CEPROPID kLogSorts[3] = {kPropLogTime, kPropLogCode, kPropLogText};
  static const CEPROPID kSignatureSorts[3] = {kPropKey, kPropCheck, kPropDescription};
  const CEDBASEINFOEX log = DatabaseInfo(kLogDatabase, kLogDatabaseType, kLogSorts);
  const CEDBASEINFOEX signatures = DatabaseInfo(kSignatureDatabase, kSignatureDatabaseType, kSignatureSorts);
  return CeCreateDatabaseWithProps(volume, &log, 0, nullptr) != 0 &&
         CeCreateDatabaseWithProps(volume, &signatures, 0, nullptr) != 0;
}

bool WriteSignature(CEHANDLE database, const DefinitionRecord& record) {
  CEPROPVAL values[3] = {};
  values[0].propid = kPropKey;
  values[0].val.ulVal = record.key;
  values[1].propid = kPropCheck;
  values[1].val.uiVal = record.check;
  values[2].propid = kPropDescription;
  values[2].val.lpwstr = const_cast<char16_t*>(record.description.c_str());
  return CeWriteRecordProps(database, 0, 3, values) != 0;
}

bool WriteEndMark(CEHANDLE database) {
  CEPROPVAL values[3] = {};
  values[0].propid = kPropLogTime;
  values[0].val.lpwstr = const_cast<char16_t*>(kEndMarkTime);
  values[1].propid = kPropLogCode;
  values[1].val.uiVal = 0;
  values[2].propid = kPropLogText;
  values[2].val.lpwstr = const_cast<char16_t*>(kEndMarkText);
  return CeWriteRecordProps(database, 0, 3, values) != 0;
}

// Writes the records of the script at script_path, as it parses them. A
// record whose write fails is lost alone. New records go into the sort
// order wherever their key puts them, so no seek to the end is needed.
long ImportScript(CEHANDLE database, const std::u16string& script_path, uint8_t mask) {
  std::u16string text;
  if (!ReadScriptFile(script_path.c_str(), mask, &text)) return 0;
  CDefinitionScriptReader reader(text);
  DefinitionRecord record;
  long written = 0;
  while (reader.Next(&record))
    if (WriteSignature(database, record)) ++written;
  return written;
}

// True when the database holds this very record (key, check value and
// description), as a record of an append that was cut short does.
bool HoldsRecord(CEHANDLE database, const DefinitionRecord& record) {
  return FindRecordOfKey(database, record.key, [&](const SignatureView& held) {
    return held.check == record.check && held.description && record.description == held.description;
  });
}

// Appends the records that the database does not hold yet, in batches of at
// most kBatchTime, each its own transaction. Returns the number added, or
// -1 when a batch could not be committed (the batches before it stay; a
// second run of the script adds only what is still missing).
long AppendInBatches(CEHANDLE session, CEHANDLE database, const std::u16string& script_path, uint8_t mask) {
  std::u16string text;
  if (!ReadScriptFile(script_path.c_str(), mask, &text)) return 0;
  CDefinitionScriptReader reader(text);
  DefinitionRecord record;
  bool more = reader.Next(&record);
  long written = 0;
  while (more) {
    if (!CeBeginWriteBatch(session)) return -1;
    const auto started = std::chrono::steady_clock::now();
    long in_batch = 0;
    for (; more && std::chrono::steady_clock::now() - started < kBatchTime; more = reader.Next(&record)) {
      if (!HoldsRecord(database, record) && WriteSignature(database, record)) ++in_batch;
    }
    if (!CeEndWriteBatch(session, true)) return -1;
    written += in_batch;
    if (more) std::this_thread::sleep_for(kBatchGap);
  }
  return written;
}

// A volume that mounts as an existing one and holds the signature database.
bool IsUsableStore(const std::u16string& volume_path) {
  CMountedStore store(volume_path, CEDB_OPEN_EXISTING);
  return store.OpenDatabase(kSignatureDatabase, kPropKey) != CE_INVALID_HANDLE;
}

// Creates both databases, the signatures of the script and the log's first
// record, all in one transaction.
bool FillNewStore(CMountedStore& store, const std::u16string& script_path, uint8_t mask) {
  if (!store.ready() || !CeBeginWriteBatch(store.session())) return false;
  bool ok = CreateDatabases(store.volume());
  CEHANDLE signatures = ok ? store.OpenDatabase(kSignatureDatabase, kPropKey) : CE_INVALID_HANDLE;
  ok = ok && signatures != CE_INVALID_HANDLE;
  if (ok) ImportScript(signatures, script_path, mask);
  CEHANDLE log = ok ? store.OpenDatabase(kLogDatabase, kPropLogTime) : CE_INVALID_HANDLE;
  ok = ok && log != CE_INVALID_HANDLE && WriteEndMark(log);
  return CeEndWriteBatch(store.session(), ok) && ok;
}

}  // namespace

int BuildDefinitionStoreAt(const std::u16string& volume_path, const std::u16string& script_path, uint8_t mask) {
  if (halvex::FileSizeU16(volume_path.c_str()) == 0) halvex::DeleteFileU16(volume_path.c_str());
  if (IsUsableStore(volume_path)) return kStorePresent;
  halvex::DeleteFileU16(volume_path.c_str());
  bool built = false;
  {
    CMountedStore store(volume_path, CEDB_OPEN_ALWAYS);
    built = FillNewStore(store, script_path, mask);
  }
  if (!built) {
    halvex::DeleteFileU16(volume_path.c_str());
    return kStoreNotBuilt;
  }
  return kStoreBuilt;
}

long AppendDefinitionsAt(const std::u16string& volume_path, const std::u16string& script_path, uint8_t mask) {
  long written = -1;
  {
    CMountedStore store(volume_path, CEDB_OPEN_EXISTING);
    CEHANDLE signatures = store.OpenDatabase(kSignatureDatabase, kPropKey);
    if (signatures != CE_INVALID_HANDLE) written = AppendInBatches(store.session(), signatures, script_path, mask);
  }
  if (written >= 0) halvex::DeleteFileU16(script_path.c_str());
  return written;
}

}  // namespace virusdb
