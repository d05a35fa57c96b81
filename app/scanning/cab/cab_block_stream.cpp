/*
 * Walks a cabinet's data blocks from the first folder to the last and decodes them against a
 * running history. Next reads a whole record and moves the offset on. Decode must then run on that
 * block before Next is called again, because moving into another folder clears the history it
 * needs.
 */
#include "app/scanning/cab/cab_block_stream.h"

#include <algorithm>
#include <cstring>

namespace halvex::cab {

bool DecodeBlock(const CabBlock& block, const MszipHistory& history, std::vector<uint8_t>* out) {
  out->assign(block.header.cbUncomp, 0);
  if (CompressionMethod(block.typeCompress) == kCompressMszip) {
    return InflateMszipBlock(block.data(), block.header.cbData, history, out->data(), out->size()) ==
           InflateStatus::kComplete;
  }
  // With cbData 10 and cbUncomp 16, ten bytes are copied and six stay zero; with 20 and 16, the
  // last four stored bytes are ignored.
  const size_t copied = std::min<size_t>(block.header.cbData, block.header.cbUncomp);
  if (copied != 0) std::memcpy(out->data(), block.data(), copied);
  return true;
}

bool CabBlockStream::Start(CabSource* source, const CabHeader& header) {
  source_ = source;
  header_ = header;
  folder_index_ = 0;
  history_.Clear();
  CabFolder folder;
  ended_ = !ReadFolder(*source_, header_, 0, &folder);
  if (ended_) return false;
  next_block_ = folder.coffCabStart;
  blocks_left_ = folder.cCFData;
  type_compress_ = folder.typeCompress;
  folder_fresh_ = true;
  return true;
}

bool CabBlockStream::EnterNextFolder() {
  CabFolder folder;
  if (!ReadFolder(*source_, header_, folder_index_ + 1, &folder)) return false;
  ++folder_index_;
  blocks_left_ = folder.cCFData;
  type_compress_ = folder.typeCompress;
  folder_fresh_ = true;
  // MSZIP back-references do not reach across folders.
  history_.Clear();
  return true;
}

bool CabBlockStream::Next(CabBlock* block) {
  while (!ended_ && blocks_left_ == 0) ended_ = !EnterNextFolder();
  if (ended_) return false;
  CabDataHeader header;
  if (!ReadDataHeader(*source_, header_, next_block_, &header)) {
    ended_ = true;
    return false;
  }
  block->raw.resize(header.nextOffset - header.offset);
  if (!source_->ReadAt(header.offset, block->raw.data(), block->raw.size())) {
    ended_ = true;
    return false;
  }
  block->header = header;
  block->folderIndex = folder_index_;
  block->typeCompress = type_compress_;
  block->firstOfFolder = folder_fresh_;
  folder_fresh_ = false;
  next_block_ = header.nextOffset;
  --blocks_left_;
  return true;
}

bool CabBlockStream::Decode(const CabBlock& block, std::vector<uint8_t>* out) {
  const bool ok = DecodeBlock(block, history_, out);
  // Runs after a failed decode too: the output has its full length, so later back-references still
  // count their distances from the right place.
  history_.Append(out->data(), out->size());
  return ok;
}

}  // namespace halvex::cab
