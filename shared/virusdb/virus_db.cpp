// Opening, closing and searching the definition store.
#include "shared/virusdb/virus_db.h"

#include "shared/virusdb/key_records.h"
#include "shared/virusdb/store_schema.h"

#ifdef _WIN32
#include "shared/program_folder/program_folder.h"
#include "shared/text/utf.h"
#endif

namespace {

// Lookups share one read transaction for this long, so a scan pays the
// database's locking once per window rather than once per file; a record
// that another process appends is seen by the first lookup after it.
constexpr uint32_t kLookupWindowMs = 250;

// Copies a description into a name buffer of kNameUnits units, cut so that
// it ends neither in the middle of the text nor of a surrogate pair.
void CopyName(const char16_t* description, char16_t* name) {
  size_t n = 0;
  while (description && description[n] && n < virusdb::kNameUnits - 1) ++n;
  if (n == virusdb::kNameUnits - 1 && description[n] && description[n - 1] >= 0xD800 && description[n - 1] <= 0xDBFF) {
    --n;
  }
  for (size_t i = 0; i < n; ++i) name[i] = description[i];
  name[n] = 0;
}

}  // namespace

#ifdef _WIN32
int CVirusDB::Open() {
  wchar_t folder[kProgramPathMax] = {};
  GetProgramFolder(folder);
  const std::u16string path = std::u16string(AsU16(folder)) + virusdb::kVolumeFileName;
  return Open(path.c_str());
}
#endif

int CVirusDB::Open(const char16_t* volume_path) { return Mount(volume_path, CEDB_OPEN_ALWAYS); }

int CVirusDB::OpenForReading(const char16_t* volume_path) {
  return Mount(volume_path, CEDB_OPEN_EXISTING | CEDB_OPEN_READ_ONLY);
}

int CVirusDB::Mount(const char16_t* volume_path, uint32_t flags) {
  Close();
  if (!store_.Mount(volume_path, flags)) return kVirusDBFailed;
  CeSetReadWindow(store_.volume(), kLookupWindowMs);
  const CEHANDLE database = store_.OpenDatabase(virusdb::kSignatureDatabase, virusdb::kPropKey);
  return database != CE_INVALID_HANDLE ? kVirusDBOpened : kVirusDBFailed;
}

void CVirusDB::Close() {
  store_.Close();
  current_file_.Close();
}

bool CVirusDB::KeyExists(uint32_t key) { return virusdb::SeekFirstOfKey(store_.database(), key); }

// Every record with the key is compared until one has the check value; the
// extra steps happen only on a key hit, so clean files cost one seek.
bool CVirusDB::LookUp(uint32_t key, uint16_t check, char16_t* name) {
  return virusdb::FindRecordOfKey(store_.database(), key, [&](const virusdb::SignatureView& record) {
    if (record.check != check) return false;
    CopyName(record.description, name);
    return true;
  });
}
