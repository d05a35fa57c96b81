// The data blocks of a cabinet in member-stream order: the first folder's
// blocks start at its coffCabStart, and every later block, across folders,
// follows the one before it directly. Each block decodes to exactly cbUncomp
// bytes: MSZIP blocks are inflated against the folder's history, any other
// method is copied as stored (its raw bytes, zero-filled up to cbUncomp).
#pragma once

#include <cstdint>
#include <vector>

#include "app/scanning/cab/cab_io.h"
#include "app/scanning/cab/cab_layout.h"
#include "app/scanning/cab/mszip.h"

namespace halvex::cab {

struct CabBlock {
  CabDataHeader header;
  uint32_t folderIndex = 0;
  uint16_t typeCompress = 0;
  bool firstOfFolder = false;
  std::vector<uint8_t> raw;  // the whole CFDATA record as on disk
  const uint8_t* data() const { return raw.data() + (header.dataStart - header.offset); }
};

class CabBlockStream {
 public:
  // Positions the stream on the first folder; false when the cabinet has no
  // folder or its first folder cannot be read.
  bool Start(CabSource* source, const CabHeader& header);

  // Reads the next block; false at the end of the last folder, or when the
  // next block or folder entry is not inside the file (the stream ends).
  bool Next(CabBlock* block);

  // Decodes the block just read into out (cbUncomp bytes) and adds that
  // output to the folder's history. False when MSZIP data was damaged (the
  // missing bytes are zero).
  bool Decode(const CabBlock& block, std::vector<uint8_t>* out);

  const MszipHistory& history() const { return history_; }
  MszipHistory* mutable_history() { return &history_; }
  uint32_t nextBlockOffset() const { return next_block_; }

 private:
  bool EnterNextFolder();

  CabSource* source_ = nullptr;
  CabHeader header_;
  uint32_t folder_index_ = 0;
  uint16_t blocks_left_ = 0;
  uint16_t type_compress_ = 0;
  uint32_t next_block_ = 0;
  bool folder_fresh_ = false;
  bool ended_ = true;
  MszipHistory history_;
};

// Decodes one block against a given history (which it does not change).
bool DecodeBlock(const CabBlock& block, const MszipHistory& history, std::vector<uint8_t>* out);

}  // namespace halvex::cab
