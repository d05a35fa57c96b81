/*
 * Owns a descriptor, with -1 for none, and transfers whole buffers by resuming after the bytes
 * already moved.
 */
#include "tools/halvex-scan/descriptor.h"

#include <errno.h>
#include <unistd.h>

CDescriptor::~CDescriptor() {
  if (fd_ >= 0) close(fd_);
}

int CDescriptor::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

// Emptied first, so the destructor never retries a failed close; false when nothing is held.
bool CDescriptor::Close() { return close(Release()) == 0; }

void CDescriptor::Reset(int fd) {
  // Resetting to the descriptor already held keeps it open.
  if (fd_ >= 0 && fd_ != fd) close(fd_);
  fd_ = fd;
}

ssize_t ReadFull(int fd, uint8_t* buffer, size_t n) {
  size_t got = 0;
  while (got < n) {
    const ssize_t r = read(fd, buffer + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return static_cast<ssize_t>(got);
}

bool WriteFull(int fd, const uint8_t* buffer, size_t n) {
  size_t put = 0;
  while (put < n) {
    const ssize_t r = write(fd, buffer + put, n - put);
    if (r < 0 && errno == EINTR) continue;
    // Zero progress fails too, or the loop could spin.
    if (r <= 0) return false;
    put += static_cast<size_t>(r);
  }
  return true;
}
