/*
 * Packs one text message into a flat record and unpacks it again. WriteSmsHandOff fills a buffer
 * of exactly the computed size, and EncodeSmsHandOff allocates that buffer for it. The writer and
 * the reader move on with each field, so the order of the calls is the record's layout and must be
 * the same in both directions.
 */
#include "shared/messages/sms_handoff.h"

#include "shared/bytes/bytes.h"

namespace {

// Three 4-byte lengths and the 8-byte delivery time.
constexpr size_t kFixedBytes = 20;

void PutText(halvex::LeWriter* out, const char16_t* text, size_t units) {
  out->U32(static_cast<uint32_t>(units));
  out->Utf16(text, units);
}

// One length-prefixed text; false when it runs past the record.
bool TakeText(halvex::LeReader* in, std::u16string* text) {
  uint32_t units = 0;
  return in->U32(&units) && in->Utf16(units, text);
}

}  // namespace

size_t SmsHandOffSize(size_t address_units, size_t name_units, size_t text_units) {
  // Summed in 64 bits, so that where size_t has 32 bits a large total is seen as too large and
  // does not wrap.
  const uint64_t total = kFixedBytes + 2 * (static_cast<uint64_t>(address_units) + name_units + text_units);
  return total > UINT32_MAX ? 0 : static_cast<size_t>(total);
}

bool WriteSmsHandOff(const char16_t* address, size_t address_units, const char16_t* name, size_t name_units,
                     const char16_t* text, size_t text_units, uint64_t delivery_time, uint8_t* buffer, size_t size) {
  const size_t needed = SmsHandOffSize(address_units, name_units, text_units);
  if (!buffer || needed == 0 || size != needed) return false;
  // A null text is accepted only with length 0.
  if ((address_units && !address) || (name_units && !name) || (text_units && !text)) return false;
  halvex::LeWriter out(buffer, size);
  PutText(&out, address, address_units);
  PutText(&out, name, name_units);
  PutText(&out, text, text_units);
  out.U32(static_cast<uint32_t>(delivery_time >> 32));
  out.U32(static_cast<uint32_t>(delivery_time));
  return out.ok() && out.offset() == size;
}

std::vector<uint8_t> EncodeSmsHandOff(const SmsHandOffTexts& t) {
  std::vector<uint8_t> record(SmsHandOffSize(t.address.size(), t.name.size(), t.text.size()));
  if (!WriteSmsHandOff(t.address.data(), t.address.size(), t.name.data(), t.name.size(), t.text.data(),
                       t.text.size(), t.delivery_time, record.data(), record.size())) {
    // Empty means that no record could be made; a real one has at least 20 bytes.
    record.clear();
  }
  return record;
}

bool DecodeSmsHandOff(uintptr_t dw_data, const void* data, size_t size, SmsHandOffTexts* out) {
  if (dw_data != kSmsHandOffData || !data || !out) return false;
  halvex::LeReader in(data, size);
  SmsHandOffTexts texts;
  if (!TakeText(&in, &texts.address) || !TakeText(&in, &texts.name) || !TakeText(&in, &texts.text)) return false;
  uint32_t upper = 0, lower = 0;
  // Exactly the time must be left: this rejects trailing bytes as well as a short record.
  if (in.remaining() != 8 || !in.U32(&upper) || !in.U32(&lower)) return false;
  // Widened before the shift, since shifting a 32-bit value by 32 is undefined.
  texts.delivery_time = static_cast<uint64_t>(upper) << 32 | lower;
  *out = std::move(texts);
  return true;
}
