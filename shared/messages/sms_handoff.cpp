#include "shared/messages/sms_handoff.h"

namespace {

constexpr size_t kFixedBytes = 20;

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

uint8_t* PutText(uint8_t* p, const char16_t* text, size_t units) {
  Put32(p, static_cast<uint32_t>(units));
  p += 4;
  for (size_t i = 0; i < units; ++i) {
    *p++ = static_cast<uint8_t>(text[i]);
    *p++ = static_cast<uint8_t>(text[i] >> 8);
  }
  return p;
}

// Reads one length-prefixed text at *offset; false when it runs past size.
bool TakeText(const uint8_t* data, size_t size, size_t* offset, std::u16string* text) {
  if (size - *offset < 4) return false;
  const uint64_t units = Get32(data + *offset);
  *offset += 4;
  if (units * 2 > size - *offset) return false;
  text->resize(static_cast<size_t>(units));
  for (size_t i = 0; i < units; ++i) {
    const uint8_t* unit = data + *offset + 2 * i;
    (*text)[i] = static_cast<char16_t>(unit[0] | unit[1] << 8);
  }
  *offset += static_cast<size_t>(units * 2);
  return true;
}

}  // namespace

size_t SmsHandOffSize(size_t address_units, size_t name_units, size_t text_units) {
  const uint64_t total = kFixedBytes + 2 * (static_cast<uint64_t>(address_units) + name_units + text_units);
  return total > UINT32_MAX ? 0 : static_cast<size_t>(total);
}

bool WriteSmsHandOff(const char16_t* address, size_t address_units, const char16_t* name, size_t name_units,
                     const char16_t* text, size_t text_units, uint64_t delivery_time, uint8_t* buffer, size_t size) {
  const size_t needed = SmsHandOffSize(address_units, name_units, text_units);
  if (!buffer || needed == 0 || size != needed) return false;
  if ((address_units && !address) || (name_units && !name) || (text_units && !text)) return false;
  uint8_t* p = PutText(buffer, address, address_units);
  p = PutText(p, name, name_units);
  p = PutText(p, text, text_units);
  Put32(p, static_cast<uint32_t>(delivery_time >> 32));
  Put32(p + 4, static_cast<uint32_t>(delivery_time));
  return true;
}

std::vector<uint8_t> EncodeSmsHandOff(const SmsHandOffTexts& t) {
  std::vector<uint8_t> record(SmsHandOffSize(t.address.size(), t.name.size(), t.text.size()));
  if (!WriteSmsHandOff(t.address.data(), t.address.size(), t.name.data(), t.name.size(), t.text.data(),
                       t.text.size(), t.delivery_time, record.data(), record.size())) {
    record.clear();
  }
  return record;
}

bool DecodeSmsHandOff(uintptr_t dw_data, const void* data, size_t size, SmsHandOffTexts* out) {
  if (dw_data != kSmsHandOffData || !data || !out) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  SmsHandOffTexts texts;
  size_t offset = 0;
  if (!TakeText(bytes, size, &offset, &texts.address) || !TakeText(bytes, size, &offset, &texts.name) ||
      !TakeText(bytes, size, &offset, &texts.text)) {
    return false;
  }
  if (size - offset != 8) return false;
  texts.delivery_time = static_cast<uint64_t>(Get32(bytes + offset)) << 32 | Get32(bytes + offset + 4);
  *out = std::move(texts);
  return true;
}
