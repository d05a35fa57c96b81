#include "tools/halvex-scan/key_filter.h"

#include <array>

#include "platform/cedb/cedb.h"
#include "shared/virusdb/crc16.h"
#include "shared/virusdb/signature_rules.h"
#include "shared/virusdb/store_mount.h"
#include "shared/virusdb/store_schema.h"

namespace {

// The byte b that a block's two key halves differ by: the CRC of b and
// then 1,023 zero bytes, which is linear in b and one-to-one. This table
// pair is a linear map back, Leading(d) = kLow[d & 0xFF] ^ kHigh[d >> 8],
// with Leading(difference of byte b) = b for every b.
struct LeadingByteInverse {
  std::array<uint8_t, 256> low{};
  std::array<uint8_t, 256> high{};

  LeadingByteInverse() {
    // The difference each bit of the first byte makes.
    uint16_t difference[8];
    static const uint8_t zeros[virusdb::kBlockUnits - 1] = {};
    CCrc16 crc;
    for (int bit = 0; bit < 8; ++bit) {
      const uint8_t first = static_cast<uint8_t>(1u << bit);
      crc.Reset();
      crc.Update(&first, 1);
      crc.Update(zeros, sizeof zeros);
      difference[bit] = crc.Value();
    }
    // A basis of all 16-bit values: the eight differences (tagged with the
    // bit they stand for) and eight unit values (tagged 0, the map's
    // kernel), reduced until each row is one unit value; its tag is then
    // the map's value for that unit.
    struct Row {
      uint16_t value;
      uint8_t tag;
    };
    Row rows[16];
    int n = 0;
    auto add = [&](uint16_t value, uint8_t tag) {
      for (int i = 0; i < n; ++i) {
        const uint16_t pivot = static_cast<uint16_t>(rows[i].value & -rows[i].value);
        if (value & pivot) {
          value ^= rows[i].value;
          tag ^= rows[i].tag;
        }
      }
      if (value == 0) return;
      const uint16_t pivot = static_cast<uint16_t>(value & -value);
      for (int i = 0; i < n; ++i)
        if (rows[i].value & pivot) {
          rows[i].value ^= value;
          rows[i].tag ^= tag;
        }
      rows[n++] = {value, tag};
    };
    for (int bit = 0; bit < 8; ++bit) add(difference[bit], static_cast<uint8_t>(1u << bit));
    for (int unit = 0; unit < 16; ++unit) add(static_cast<uint16_t>(1u << unit), 0);
    uint8_t of_unit[16] = {};
    for (int i = 0; i < n; ++i)
      for (int unit = 0; unit < 16; ++unit)
        if (rows[i].value == (1u << unit)) of_unit[unit] = rows[i].tag;
    for (unsigned v = 0; v < 256; ++v)
      for (int b = 0; b < 8; ++b)
        if (v & (1u << b)) {
          low[v] ^= of_unit[b];
          high[v] ^= of_unit[8 + b];
        }
  }
};

const LeadingByteInverse kInverse;

}  // namespace

uint32_t CKeyFilter::Bit(uint32_t key) {
  const uint32_t upper = key >> 16;
  const uint32_t difference = (upper ^ key) & 0xFFFF;
  return (upper << 8) | (kInverse.low[difference & 0xFF] ^ kInverse.high[difference >> 8]);
}

CKeyFilter::CKeyFilter() : bits_(new uint64_t[kWords]()) {}

void CKeyFilter::AddKey(void* context, uint32_t key) {
  auto* filter = static_cast<CKeyFilter*>(context);
  const uint32_t bit = Bit(key);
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
