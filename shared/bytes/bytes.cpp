/*
 * Reads and writes little-endian values through a cursor over a caller's buffer. The reader's
 * steps go through Take and the writer's through Place, which check the bytes left, hand back the
 * current position and advance. Seek moves the cursor itself. A failed step clears ok_, and
 * nothing here sets it again.
 */
#include "shared/bytes/bytes.h"

namespace halvex {

bool LeReader::Take(size_t bytes, const uint8_t** at) {
  // Comparing with size_ - offset_ cannot wrap, because offset_ never exceeds size_; offset_ +
  // bytes could.
  if (!ok_ || bytes > size_ - offset_) {
    ok_ = false;
    return false;
  }
  *at = data_ + offset_;
  offset_ += bytes;
  return true;
}

bool LeReader::U8(uint8_t* value) {
  const uint8_t* p = nullptr;
  if (!Take(1, &p)) return false;
  *value = p[0];
  return true;
}

bool LeReader::U16(uint16_t* value) {
  const uint8_t* p = nullptr;
  if (!Take(2, &p)) return false;
  *value = GetLe16(p);
  return true;
}

bool LeReader::U32(uint32_t* value) {
  const uint8_t* p = nullptr;
  if (!Take(4, &p)) return false;
  *value = GetLe32(p);
  return true;
}

bool LeReader::Utf16(size_t units, std::u16string* text) {
  const uint8_t* p = nullptr;
  // Dividing first keeps units * 2 from overflowing; with 5 bytes left, at most 2 units pass.
  if (units > remaining() / 2 || !Take(units * 2, &p)) {
    ok_ = false;
    return false;
  }
  text->resize(units);
  for (size_t i = 0; i < units; ++i) (*text)[i] = static_cast<char16_t>(GetLe16(p + 2 * i));
  return true;
}

bool LeReader::Skip(size_t bytes) {
  const uint8_t* p = nullptr;
  return Take(bytes, &p);
}

bool LeReader::Seek(size_t offset) {
  // An offset equal to size_ is allowed and leaves nothing to read.
  if (!ok_ || offset > size_) {
    ok_ = false;
    return false;
  }
  offset_ = offset;
  return true;
}

bool LeWriter::Place(size_t bytes, uint8_t** at) {
  if (!ok_ || bytes > size_ - offset_) {
    ok_ = false;
    return false;
  }
  *at = data_ + offset_;
  offset_ += bytes;
  return true;
}

bool LeWriter::U8(uint8_t value) {
  uint8_t* p = nullptr;
  if (!Place(1, &p)) return false;
  p[0] = value;
  return true;
}

bool LeWriter::U16(uint16_t value) {
  uint8_t* p = nullptr;
  if (!Place(2, &p)) return false;
  PutLe16(p, value);
  return true;
}

bool LeWriter::U32(uint32_t value) {
  uint8_t* p = nullptr;
  if (!Place(4, &p)) return false;
  PutLe32(p, value);
  return true;
}

bool LeWriter::Utf16(const char16_t* text, size_t units) {
  uint8_t* p = nullptr;
  // Null text is accepted only with zero units, which writes nothing.
  if ((units && !text) || units > (size_ - offset_) / 2 || !Place(units * 2, &p)) {
    ok_ = false;
    return false;
  }
  for (size_t i = 0; i < units; ++i) PutLe16(p + 2 * i, static_cast<uint16_t>(text[i]));
  return true;
}

bool LeWriter::Seek(size_t offset) {
  if (!ok_ || offset > size_) {
    ok_ = false;
    return false;
  }
  offset_ = offset;
  return true;
}

}  // namespace halvex
