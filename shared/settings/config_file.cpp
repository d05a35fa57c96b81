/*
 * Reads and writes fields at fixed offsets in one open file. The constructor measures the file
 * once; Read and Write check each field against that size, and Append is the one call that raises
 * it. A failed write or close sets a flag that stays set, so Close also reports earlier trouble.
 */
#include "shared/settings/config_file.h"

#include <string>

#include "shared/service_settings/portable_file.h"

ConfigFile::ConfigFile(const char16_t* path, const char* mode) {
  file_ = halvex::OpenFileU16(path, mode);
  if (!file_) return;
  if (std::fseek(file_, 0, SEEK_END) == 0) {
    size_ = std::ftell(file_);
    if (size_ < 0) size_ = 0;
  }
}

ConfigFile::~ConfigFile() { Close(); }

bool ConfigFile::Holds(long offset, size_t n) const {
  // Compares n with the room left, since offset + n could overflow; the tests before it keep that
  // room from being negative.
  return file_ && offset >= 0 && offset <= size_ && n <= static_cast<size_t>(size_ - offset);
}

bool ConfigFile::Read(long offset, uint8_t* bytes, size_t n) {
  if (!Holds(offset, n)) return false;
  if (std::fseek(file_, offset, SEEK_SET) != 0) return false;
  return std::fread(bytes, 1, n, file_) == n;
}

bool ConfigFile::Write(long offset, const uint8_t* bytes, size_t n) {
  if (!Holds(offset, n)) return false;
  // A failed seek or write marks the file as failed; a range refused above does not.
  if (std::fseek(file_, offset, SEEK_SET) != 0 || std::fwrite(bytes, 1, n, file_) != n) {
    failed_ = true;
    return false;
  }
  return true;
}

bool ConfigFile::ReadWord(long offset, uint16_t* word) {
  uint8_t bytes[2];
  if (!Read(offset, bytes, 2)) return false;
  *word = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
  return true;
}

bool ConfigFile::WriteWord(long offset, uint16_t word) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>(word >> 8)};
  return Write(offset, bytes, 2);
}

bool ConfigFile::Append(const uint8_t* bytes, size_t n) {
  if (!file_) return false;
  if (std::fseek(file_, 0, SEEK_END) != 0 || std::fwrite(bytes, 1, n, file_) != n) {
    failed_ = true;
    return false;
  }
  size_ += static_cast<long>(n);
  return true;
}

bool ConfigFile::Close() {
  // A repeated Close gives the same answer and does not close twice.
  if (!file_) return !failed_;
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}
