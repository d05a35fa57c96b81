/*
 * Serves reads of an exact length with pread, which leaves the descriptor's own position alone,
 * within the size taken once at construction.
 */
#include "tools/halvex-scan/cabinet_source.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

CDescriptorCabSource::CDescriptorCabSource(int fd) : fd_(fd) {
  struct stat st;
  if (fstat(fd, &st) == 0 && st.st_size > 0) size_ = static_cast<uint64_t>(st.st_size);
}

bool CDescriptorCabSource::ReadAt(uint64_t offset, void* out, size_t n) {
  // Subtracting avoids offset + n, which could wrap around.
  if (offset > size_ || n > size_ - offset) return false;
  auto* bytes = static_cast<uint8_t*>(out);
  size_t got = 0;
  while (got < n) {
    const ssize_t r = pread(fd_, bytes + got, n - got, static_cast<off_t>(offset + got));
    if (r < 0 && errno == EINTR) continue;
    // A file that shrank since construction ends here with 0 bytes.
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
}
