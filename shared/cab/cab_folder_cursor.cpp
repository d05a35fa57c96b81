/*
 * Maps offsets in a folder's decoded data to blocks, loading forward only. Open must come before
 * Reach, which loads blocks until one covers the offset, then decodes it.
 */
#include "shared/cab/cab_folder_cursor.h"

namespace halvex::cab {

void FolderCursor::Open(CabSource* source, const CabHeader& header, uint32_t folder_index, const CabFolder& folder) {
  stream_.Start(source, header, folder);
  folder_index_ = folder_index;
  mszip_ = CompressionMethod(folder.typeCompress) == kCompressMszip;
  loaded_ = false;
  decoded_ = false;
  block_start_ = 0;
  next_start_ = 0;
}

bool FolderCursor::DecodeLoaded(DecodeBudget* budget) {
  // A block is decoded once, so it is neither charged to the budget nor added to the history
  // twice.
  if (decoded_) return true;
  if (budget != nullptr && !budget->Take(block_.header.cbUncomp)) return false;
  decode_ = stream_.Decode(block_, &output_);
  decoded_ = true;
  return true;
}

bool FolderCursor::Reach(uint64_t at, DecodeBudget* budget) {
  if (folder_index_ == kNoFolder) return false;
  // With blocks of 32768 bytes, offset 40000 loads two; the second spans 32768 to 65536.
  while (!loaded_ || at >= blockEnd()) {
    if (!stream_.Next(&block_)) {
      loaded_ = false;
      return false;
    }
    loaded_ = true;
    decoded_ = false;
    block_start_ = next_start_;
    next_start_ += block_.header.cbUncomp;
    // The folder's history runs through every MSZIP block.
    if (mszip_ && !DecodeLoaded(budget)) return false;
  }
  return DecodeLoaded(budget);
}

}  // namespace halvex::cab
