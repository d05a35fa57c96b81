// The data blocks of one folder, front to back: the first starts at the
// folder's coffCabStart and each later one follows the one before it. Each
// block decodes to cbUncomp bytes: MSZIP blocks are inflated against the
// folder's history; any other method is copied as stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "shared/cab/cab_io.h"
#include "shared/cab/cab_layout.h"
#include "shared/cab/mszip.h"

namespace halvex::cab {

struct CabBlock {
  CabDataHeader header;
  uint16_t typeCompress = 0;
  std::vector<uint8_t> raw;  // the whole CFDATA record as on disk
  const uint8_t* data() const { return raw.data() + (header.dataStart - header.offset); }
};

struct BlockDecode {
  bool complete = false;  // every one of the block's cbUncomp bytes was decoded
  size_t produced = 0;    // bytes decoded from the block's data, from its start
};

class CabBlockStream {
 public:
  void Start(CabSource* source, const CabHeader& header, const CabFolder& folder);

  // Reads the folder's next block; false at the folder's end, or when the
  // next block is not inside the file (then endedEarly()).
  bool Next(CabBlock* block);
  bool endedEarly() const { return ended_early_; }

  // Decodes the block just read into out (cbUncomp bytes, zero past what
  // was decoded) and adds that output to the folder's history.
  BlockDecode Decode(const CabBlock& block, std::vector<uint8_t>* out);

  const MszipHistory& history() const { return history_; }

 private:
  CabSource* source_ = nullptr;
  CabHeader header_;
  uint16_t blocks_left_ = 0;
  uint16_t type_compress_ = 0;
  uint32_t next_block_ = 0;
  bool ended_early_ = false;
  MszipHistory history_;
};

// Decodes one block against a given history (which it does not change).
// Stored data and other methods give the data area's bytes, at most
// cbUncomp of them; the block is complete when cbData equals cbUncomp.
BlockDecode DecodeBlock(const CabBlock& block, const MszipHistory& history, std::vector<uint8_t>* out);

}  // namespace halvex::cab
