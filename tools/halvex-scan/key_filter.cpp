#include "tools/halvex-scan/key_filter.h"

#include "platform/cedb/cedb.h"
#include "shared/virusdb/store_mount.h"
#include "shared/virusdb/store_schema.h"

CKeyFilter::CKeyFilter() : bits_(new uint64_t[(1u << kBits) / 64]()) {}

void CKeyFilter::AddKey(void* context, uint32_t key) {
  auto* filter = static_cast<CKeyFilter*>(context);
  const uint32_t bit = Hash(key);
  filter->bits_[bit >> 6] |= uint64_t{1} << (bit & 63);
  ++filter->keys_;
}

bool CKeyFilter::Build(const std::u16string& volume, uint64_t* keys) {
  bool read = false;
  {
    virusdb::CStoreMount store;
    if (!store.Mount(volume.c_str(), CEDB_OPEN_EXISTING | CEDB_OPEN_READ_ONLY)) return false;
    const CEHANDLE db = store.OpenDatabase(virusdb::kSignatureDatabase, virusdb::kPropKey);
    read = db != CE_INVALID_HANDLE && CeReadSortValues(db, AddKey, this);
  }
  if (!read) return false;
  *keys = keys_;
  ready_.store(true, std::memory_order_release);
  return true;
}
