// An open file descriptor that closes itself, and reads and writes that
// go on until the whole count is done (a signal or a short transfer
// does not end them early).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

class CDescriptor {
 public:
  explicit CDescriptor(int fd) : fd_(fd) {}
  ~CDescriptor();
  CDescriptor(const CDescriptor&) = delete;
  CDescriptor& operator=(const CDescriptor&) = delete;
  int get() const { return fd_; }
  // The descriptor, now the caller's to close.
  int Release();
  // Closes now; false when close reports an error (a write may be lost).
  bool Close();
  // Closes the one held, if any, and holds fd instead.
  void Reset(int fd);

 private:
  int fd_;
};

// Fills buffer with up to n bytes: fewer only at the end of the file. -1 on
// a read error (errno set).
ssize_t ReadFull(int fd, uint8_t* buffer, size_t n);

// Writes all n bytes; false on an error.
bool WriteFull(int fd, const uint8_t* buffer, size_t n);
