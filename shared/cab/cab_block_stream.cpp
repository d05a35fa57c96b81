/*
 * Walks a folder's data blocks and decodes them. Start resets the position and history, Next loads
 * one raw block and moves to the following one, and Decode turns it into output. For MSZIP, blocks
 * must be decoded once each and in order, because each inflates against the output before it.
 */
#include "shared/cab/cab_block_stream.h"

#include <algorithm>
#include <cstring>

namespace halvex::cab {

BlockDecode DecodeBlock(const CabBlock& block, const MszipHistory& history, std::vector<uint8_t>* out) {
  // Zero-filling first gives the output its full size even when decoding stops early.
  out->assign(block.header.cbUncomp, 0);
  BlockDecode decode;
  if (CompressionMethod(block.typeCompress) == kCompressMszip) {
    decode.complete = InflateMszipBlock(block.data(), block.header.cbData, history, out->data(), out->size(),
                                        &decode.produced) == InflateStatus::kComplete;
    return decode;
  }
  // With cbData 60 and cbUncomp 80, 60 bytes are copied, 20 stay zero and the block is incomplete.
  decode.produced = std::min<size_t>(block.header.cbData, block.header.cbUncomp);
  if (decode.produced != 0) std::memcpy(out->data(), block.data(), decode.produced);
  decode.complete = block.header.cbData == block.header.cbUncomp;
  return decode;
}

void CabBlockStream::Start(CabSource* source, const CabHeader& header, const CabFolder& folder) {
  source_ = source;
  header_ = header;
  history_.Clear();
  next_block_ = folder.coffCabStart;
  blocks_left_ = folder.cCFData;
  type_compress_ = folder.typeCompress;
  ended_early_ = false;
}

bool CabBlockStream::Next(CabBlock* block) {
  if (source_ == nullptr || blocks_left_ == 0 || ended_early_) return false;
  CabDataHeader header;
  if (!ReadDataHeader(*source_, header_, next_block_, &header)) {
    ended_early_ = true;
    return false;
  }
  block->raw.resize(header.nextOffset - header.offset);
  if (!source_->ReadAt(header.offset, block->raw.data(), block->raw.size())) {
    ended_early_ = true;
    return false;
  }
  block->header = header;
  block->typeCompress = type_compress_;
  next_block_ = header.nextOffset;
  --blocks_left_;
  return true;
}

BlockDecode CabBlockStream::Decode(const CabBlock& block, std::vector<uint8_t>* out) {
  const BlockDecode decode = DecodeBlock(block, history_, out);
  // The whole output is added, zeros included, so the history advances by cbUncomp even for a
  // damaged block.
  history_.Append(out->data(), out->size());
  return decode;
}

}  // namespace halvex::cab
