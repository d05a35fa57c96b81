// Little-endian records: one reader and one writer for every record layout
// of the system (settings files, the SMS hand-off, message-store entry ids,
// cabinet headers). Every access is checked against the end of the bytes:
// a read or write that would pass it fails, changes nothing, and leaves the
// reader or writer failed, so a caller may check once after a run of steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace halvex {

class LeReader {
 public:
  LeReader(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(data ? size : 0) {}

  bool U8(uint8_t* value);
  bool U16(uint16_t* value);
  bool U32(uint32_t* value);
  // units UTF-16 code units, two bytes each.
  bool Utf16(size_t units, std::u16string* text);
  bool Skip(size_t bytes);
  // Moves to an absolute offset (at most the size).
  bool Seek(size_t offset);

  bool ok() const { return ok_; }
  size_t offset() const { return offset_; }
  size_t remaining() const { return size_ - offset_; }

 private:
  bool Take(size_t bytes, const uint8_t** at);

  const uint8_t* data_;
  size_t size_;
  size_t offset_ = 0;
  bool ok_ = true;
};

class LeWriter {
 public:
  LeWriter(void* data, size_t size) : data_(static_cast<uint8_t*>(data)), size_(data ? size : 0) {}

  bool U8(uint8_t value);
  bool U16(uint16_t value);
  bool U32(uint32_t value);
  bool Utf16(const char16_t* text, size_t units);
  bool Seek(size_t offset);

  bool ok() const { return ok_; }
  size_t offset() const { return offset_; }

 private:
  bool Place(size_t bytes, uint8_t** at);

  uint8_t* data_;
  size_t size_;
  size_t offset_ = 0;
  bool ok_ = true;
};

// Single values at a place whose bounds the caller has checked (a fixed
// record already known to be long enough).
inline uint16_t GetLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t GetLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline void PutLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace halvex
