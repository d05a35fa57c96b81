#include "tools/halvex-scan/key_filter.h"

#include "platform/cedb/cedb.h"
#include "shared/virusdb/store_schema.h"

CKeyFilter::CKeyFilter() : bits_(new uint64_t[(1u << kBits) / 64]()) {}

void CKeyFilter::AddKey(void* context, uint32_t key) {
  auto* filter = static_cast<CKeyFilter*>(context);
  const uint32_t bit = Hash(key);
  filter->bits_[bit >> 6] |= uint64_t{1} << (bit & 63);
  ++filter->keys_;
}

bool CKeyFilter::Build(const std::u16string& volume, uint64_t* keys) {
  CEGUID mounted = {};
  if (!CeMountDBVolEx(&mounted, volume.c_str(), nullptr, CEDB_OPEN_EXISTING | CEDB_OPEN_READ_ONLY)) return false;
  CEHANDLE session = CeCreateSession(&mounted);
  CEHANDLE db = virusdb::OpenSortedDatabase(session, &mounted, virusdb::kSignatureDatabase, virusdb::kPropKey);
  const bool read = db != CE_INVALID_HANDLE && CeReadSortValues(db, AddKey, this);
  if (db != CE_INVALID_HANDLE) CeCloseHandle(db);
  if (session != CE_INVALID_HANDLE) CeCloseHandle(session);
  CeUnmountDBVol(&mounted);
  if (!read) return false;
  *keys = keys_;
  ready_.store(true, std::memory_order_release);
  return true;
}
