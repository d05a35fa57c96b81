// The decoded data of one folder, a block at a time, front to back. A
// member is read by moving the cursor to each of its bytes' blocks in turn;
// blocks before it are decoded only where the folder's history needs them
// (MSZIP), and skipped by their headers otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "shared/cab/cab_block_stream.h"

namespace halvex::cab {

// How many bytes may still be decoded for one cabinet.
class DecodeBudget {
 public:
  explicit DecodeBudget(uint64_t bytes) : left_(bytes) {}
  bool Take(uint64_t n) {
    if (n > left_) {
      exhausted_ = true;
      return false;
    }
    left_ -= n;
    return true;
  }
  bool exhausted() const { return exhausted_; }

 private:
  uint64_t left_;
  bool exhausted_ = false;
};

class FolderCursor {
 public:
  void Open(CabSource* source, const CabHeader& header, uint32_t folder_index, const CabFolder& folder);
  void Close() { folder_index_ = kNoFolder; }
  bool IsOn(uint32_t folder_index) const { return folder_index_ == folder_index && folder_index != kNoFolder; }

  // Loads blocks until the current one holds folder offset at (which must
  // not lie before the current block). False when the folder's data end
  // first or the budget runs out.
  bool Reach(uint64_t at, DecodeBudget* budget);
  bool endedEarly() const { return stream_.endedEarly(); }

  uint64_t blockStart() const { return block_start_; }
  uint64_t blockEnd() const { return block_start_ + block_.header.cbUncomp; }
  const CabBlock& block() const { return block_; }
  const uint8_t* output() const { return output_.data(); }
  const BlockDecode& decode() const { return decode_; }

 private:
  bool DecodeLoaded(DecodeBudget* budget);

  CabBlockStream stream_;
  uint32_t folder_index_ = kNoFolder;
  bool mszip_ = false;
  bool loaded_ = false;
  bool decoded_ = false;
  uint64_t block_start_ = 0;
  uint64_t next_start_ = 0;
  CabBlock block_;
  std::vector<uint8_t> output_;
  BlockDecode decode_;
};

}  // namespace halvex::cab
