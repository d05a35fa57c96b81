// The two ways CCabRepair writes its result: the old layout with changed
// blocks replaced where they lie, or the cabinet laid out anew.
#include <algorithm>
#include <map>

#include "shared/bytes/bytes.h"
#include "shared/cab/cab_repair.h"

namespace halvex::cab {
namespace {

constexpr size_t kCopyChunk = 64 * 1024;
constexpr size_t kCabinetSizeField = 8;
constexpr size_t kFilesOffsetField = 16;

}  // namespace

bool CCabRepair::CopySourceRange(uint64_t begin, uint64_t end, CabSink& sink) {
  std::vector<uint8_t> chunk(kCopyChunk);
  while (begin < end) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(end - begin, chunk.size()));
    if (!source_->ReadAt(begin, chunk.data(), n) || !sink.Write(chunk.data(), n)) return false;
    begin += n;
  }
  return true;
}

bool CCabRepair::WriteSameLayout(CabSink& sink) {
  // The map sorts patches by file offset, because plans_ may list blocks in another order than
  // they lie in the file and the copy below only moves forward.
  std::map<uint64_t, const std::vector<uint8_t>*> patches;
  for (const auto& plan : plans_) {
    for (const PlannedBlock& block : plan) {
      if (!block.raw.empty()) patches[block.begin] = &block.raw;
    }
  }
  uint64_t copied = 0;
  for (const auto& [offset, raw] : patches) {
    if (!CopySourceRange(copied, offset, sink) || !sink.Write(raw->data(), raw->size())) return false;
    // Advances by the new size, so each raw must be as long as the record it replaces and no two
    // may overlap, or later bytes shift. A 50-byte patch at 100 resumes copying at 150.
    copied = offset + raw->size();
  }
  return CopySourceRange(copied, source_->Size(), sink);
}

// Header and set names as they were, the folder table with each folder's
// new coffCabStart, the file table as it was, then every folder's blocks in
// folder order.
bool CCabRepair::WriteNewLayout(CabSink& sink) {
  const uint64_t folder_entry = kFolderFixedSize + header_.cbCFFolder;
  const uint64_t tables_end =
      header_.headerSize + folders_.size() * folder_entry + (file_table_end_ - header_.coffFiles);
  std::vector<uint64_t> starts;
  uint64_t total = tables_end;
  for (const auto& plan : plans_) {
    starts.push_back(total);
    for (const PlannedBlock& block : plan) total += block.raw.empty() ? block.end - block.begin : block.raw.size();
  }
  // Table offsets are 32-bit. Failing here, before the first write, leaves the sink untouched;
  // each start is at most total, so the casts below lose nothing.
  if (total > UINT32_MAX) return false;

  std::vector<uint8_t> head(header_.headerSize);
  if (!source_->ReadAt(0, head.data(), head.size())) return false;
  PutLe32(head.data() + kCabinetSizeField, static_cast<uint32_t>(total));
  PutLe32(head.data() + kFilesOffsetField, static_cast<uint32_t>(header_.headerSize + folders_.size() * folder_entry));
  if (!sink.Write(head.data(), head.size())) return false;
  std::vector<uint8_t> entry(folder_entry);
  for (uint32_t f = 0; f < folders_.size(); ++f) {
    if (!source_->ReadAt(FolderOffset(header_, f), entry.data(), entry.size())) return false;
    // Only the first four bytes change; the rest of the entry, reserve bytes included, is carried
    // over. plans_ needs one element per folder, even an empty one, for starts[f] to exist.
    PutLe32(entry.data(), static_cast<uint32_t>(starts[f]));
    if (!sink.Write(entry.data(), entry.size())) return false;
  }
  if (!CopySourceRange(header_.coffFiles, file_table_end_, sink)) return false;
  // Must visit the blocks in the order and with the sizes of the sizing loop above, or the starts
  // already written point at wrong bytes.
  for (const auto& plan : plans_) {
    for (const PlannedBlock& block : plan) {
      const bool ok = block.raw.empty() ? CopySourceRange(block.begin, block.end, sink)
                                        : sink.Write(block.raw.data(), block.raw.size());
      if (!ok) return false;
    }
  }
  return true;
}

}  // namespace halvex::cab
