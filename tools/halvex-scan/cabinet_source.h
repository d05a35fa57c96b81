// A cabinet read through an open file descriptor, so that a cabinet is
// found by its path's own bytes, whatever their encoding.
#pragma once

#include <cstdint>

#include "shared/cab/cab_io.h"

class CDescriptorCabSource : public halvex::cab::CabSource {
 public:
  // fd stays the caller's; it must outlive the source.
  explicit CDescriptorCabSource(int fd);
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* out, size_t n) override;

 private:
  int fd_;
  uint64_t size_ = 0;
};
