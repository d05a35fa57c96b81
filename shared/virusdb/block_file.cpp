#include "shared/virusdb/block_file.h"

#ifdef _WIN32
#include <cstdio>

#include "shared/service_settings/portable_file.h"

bool CBlockFile::Open(const char16_t* path) {
  Close();
  stream_ = halvex::OpenFileU16(path, "rb");
  return stream_ != nullptr;
}

bool CBlockFile::is_open() const { return stream_ != nullptr; }

size_t CBlockFile::ReadUnits(uint8_t* buffer, size_t units) {
  if (!stream_) return 0;
  return fread(buffer, 2, units, static_cast<FILE*>(stream_));
}

void CBlockFile::Close() {
  if (stream_) fclose(static_cast<FILE*>(stream_));
  stream_ = nullptr;
}

#else
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "shared/text/utf.h"

bool CBlockFile::Open(const char16_t* path) {
  if (!path) return false;
  return OpenNative(halvex::Utf16ToUtf8(path).c_str());
}

bool CBlockFile::OpenNative(const char* path) {
  Close();
  // Non-blocking, so that a named pipe given by mistake cannot hang a scan.
  fd_ = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  return fd_ >= 0;
}

bool CBlockFile::is_open() const { return fd_ >= 0; }

size_t CBlockFile::ReadUnits(uint8_t* buffer, size_t units) {
  if (fd_ < 0) return 0;
  const size_t wanted = 2 * units;
  size_t got = 0;
  while (got < wanted) {
    const ssize_t n = read(fd_, buffer + got, wanted - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  // Like fread of 2-byte items: an odd byte (only possible at the end of
  // the file) is consumed but not counted.
  return got / 2;
}

void CBlockFile::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}
#endif
