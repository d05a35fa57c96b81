// A file read block by block in whole 16-bit units, the way the matcher
// reads it (one read of up to N items of 2 bytes; a trailing odd byte is
// never counted). Opened by UTF-16 path on both trees; natively also by the
// file system's own byte path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CBlockFile {
 public:
  CBlockFile() = default;
  ~CBlockFile() { Close(); }
  CBlockFile(const CBlockFile&) = delete;
  CBlockFile& operator=(const CBlockFile&) = delete;

  bool Open(const char16_t* path);
#ifndef _WIN32
  bool OpenNative(const char* path);
#endif
  bool is_open() const;

  // Reads up to units 16-bit units into buffer (2 * units bytes); returns
  // the number of whole units read, 0 at the end or on an error.
  size_t ReadUnits(uint8_t* buffer, size_t units);

  void Close();

 private:
#ifdef _WIN32
  void* stream_ = nullptr;  // FILE*
#else
  int fd_ = -1;
#endif
};
