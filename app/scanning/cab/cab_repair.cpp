/*
 * Writes a copy of a cabinet in which the bytes of infected members are zero and every record
 * keeps its place and length. Rebuild checks the caller's member list against the file table,
 * turns infected members into ranges of folder output, and plans each folder block by block,
 * gathering replacement records in patches_. Nothing goes to the sink until all folders are
 * planned and no patched block is found to overlap another. RepairCabinet wraps this with files
 * and removes the output when the repair fails.
 */
#include "app/scanning/cab/cab_repair.h"

#include <algorithm>
#include <cstring>

#include "app/scanning/cab/cab_bytes.h"
#include "app/scanning/cab/cab_checksum.h"

namespace halvex::cab {
namespace {

constexpr size_t kCopyChunk = 64 * 1024;

std::u16string FileNamePart(const std::u16string& path) {
  const size_t cut = path.find_last_of(u"\\/");
  return cut == std::u16string::npos ? path : path.substr(cut + 1);
}

// Puts the new data area into the block's record and recomputes its csum.
void StoreBlockData(const CabBlock& block, const std::vector<uint8_t>& data_area, std::vector<uint8_t>* raw) {
  *raw = block.raw;
  const size_t data_offset = block.header.dataStart - block.header.offset;
  std::copy(data_area.begin(), data_area.end(), raw->begin() + static_cast<std::ptrdiff_t>(data_offset));
  // The sum starts after the first four bytes, which hold the checksum itself.
  Put32(raw->data(), DataBlockChecksum(raw->data() + 4, raw->data() + data_offset, data_area.size()));
}

}  // namespace

// The infected flags are matched to file entries by index alone, so a list with another count or
// other sizes could lead to the wrong bytes being zeroed.
bool CCabRepair::CheckMemberTable(const CabMemberInfo* members, size_t count) {
  if (count != header_.cFiles || !ReadFileTable(*source_, header_, &entries_)) return false;
  for (size_t i = 0; i < count; ++i) {
    if (entries_[i].cbFile != members[i].size) return false;
  }
  file_table_end_ = entries_.empty() ? header_.coffFiles : entries_.back().nextOffset;
  return true;
}

RepairResult CCabRepair::CollectInfectedRanges(const CabMemberInfo* members, size_t count, RepairOutcome* outcome) {
  infected_.assign(folders_.size(), {});
  for (size_t i = 0; i < count; ++i) {
    if (!members[i].infected || members[i].size == 0) continue;
    const uint32_t folder = MemberFolder(header_, entries_[i].iFolder);
    // An infected member whose folder cannot be used makes the whole repair fail, since its bytes
    // could not be zeroed. Members of size 0 are passed over above, having no bytes.
    if (folder == kNoFolder || !folders_[folder].sound) {
      outcome->uncleanedMember = static_cast<uint32_t>(i);
      return RepairResult::kDamagedData;
    }
    const uint64_t begin = entries_[i].uoffFolderStart;
    infected_[folder].push_back({begin, begin + members[i].size, static_cast<uint32_t>(i)});
  }
  return RepairResult::kRepaired;
}

// Zeroes the infected bytes of a block's output that starts at folder
// offset block_start; returns the first infected member touched, or
// kNoMemberIndex.
uint32_t CCabRepair::ZeroInfected(uint32_t folder, uint64_t block_start, std::vector<uint8_t>* output) const {
  const uint64_t block_end = block_start + output->size();
  uint32_t touched = kNoMemberIndex;
  for (const Range& range : infected_[folder]) {
    // For a block at 32768 with 32768 bytes and a range from 30000 to 40000, the overlap is 32768
    // to 40000, so output bytes 0 to 7231 are zeroed.
    const uint64_t begin = std::max(range.begin, block_start);
    const uint64_t end = std::min(range.end, block_end);
    if (begin >= end) continue;
    std::fill(output->begin() + static_cast<std::ptrdiff_t>(begin - block_start),
              output->begin() + static_cast<std::ptrdiff_t>(end - block_start), 0);
    if (touched == kNoMemberIndex) touched = range.member;
  }
  return touched;
}

bool CCabRepair::OverlapsTables(const CabDataHeader& block) const {
  // The offset just past the last folder entry. Replacing a block that shares bytes with the
  // header, the folder table or the file table would change those too.
  const uint64_t folders_end = FolderOffset(header_, header_.cFolders);
  const bool in_header = block.offset < folders_end;
  const bool in_files = block.offset < file_table_end_ && block.nextOffset > header_.coffFiles;
  return in_header || in_files;
}

// Recompresses a block's new output into its unchanged data area: first as a
// stream of its own, and when that does not fit, referring back into the
// folder's new history. The rest of the area is zero.
RepairResult CCabRepair::ReencodeBlock(const CabBlock& block, const std::vector<uint8_t>& output,
                                       std::vector<uint8_t>* raw) {
  std::vector<uint8_t> area(block.header.cbData, 0);
  const MszipHistory* tries[] = {nullptr, &new_history_};
  for (const MszipHistory* history : tries) {
    std::fill(area.begin(), area.end(), 0);
    if (area.empty() || DeflateMszipBlock(output.data(), output.size(), history, area.data(), area.size()) == 0) continue;
    std::vector<uint8_t> check(output.size());
    const MszipHistory none;
    // The new data is accepted only if it inflates back to the same bytes. The first try is
    // checked with an empty history, which proves that it needs nothing from earlier blocks.
    if (InflateMszipBlock(area.data(), area.size(), history ? *history : none, check.data(), check.size()) !=
            InflateStatus::kComplete ||
        check != output) {
      continue;
    }
    StoreBlockData(block, area, raw);
    return RepairResult::kRepaired;
  }
  return RepairResult::kBlockDoesNotFit;
}

// Walks one folder's blocks, zeroing its infected ranges, and records the
// new bytes of every block that must change.
RepairResult CCabRepair::PlanFolder(uint32_t folder, RepairOutcome* outcome) {
  CabBlockStream stream;
  stream.Start(source_, header_, folders_[folder].folder);
  CabBlock block;
  std::vector<uint8_t> original;
  std::vector<uint8_t> replaced;
  std::vector<uint8_t> raw;
  uint64_t folder_offset = 0;
  uint32_t last_touched = kNoMemberIndex;
  new_history_.Clear();
  while (stream.Next(&block)) {
    visits_.push_back({block.header.offset, block.header.nextOffset, false});
    // Taken before Decode, which adds this block to the stream's history and would spoil the
    // comparison.
    const bool history_same = new_history_ == stream.history();
    const BlockDecode decoded = stream.Decode(block, &original);
    replaced = original;
    const uint32_t touched = ZeroInfected(folder, folder_offset, &replaced);
    if (touched != kNoMemberIndex) last_touched = touched;
    folder_offset += original.size();

    const uint16_t method = CompressionMethod(block.typeCompress);
    bool rewrite = replaced != original;
    // A block with no infected bytes may still refer back to bytes that are now zero. It is
    // decoded again with the new history and rewritten only if the outcome differs.
    if (!rewrite && !history_same && method == kCompressMszip) {
      std::vector<uint8_t> redecoded;
      const BlockDecode again = DecodeBlock(block, new_history_, &redecoded);
      rewrite = again.complete != decoded.complete || again.produced != decoded.produced || redecoded != original;
    }
    if (rewrite) {
      // Names the member to report if this block cannot be rewritten; Rebuild resets it on
      // success.
      outcome->uncleanedMember = last_touched;
      RepairResult step = RepairResult::kRepaired;
      if (OverlapsTables(block.header)) {
        step = RepairResult::kDamagedLayout;
      } else if (!decoded.complete) {
        step = RepairResult::kDamagedData;
      } else if (method == kCompressMszip) {
        step = ReencodeBlock(block, replaced, &raw);
      } else if (method == kCompressNone) {
        StoreBlockData(block, replaced, &raw);
      } else {
        step = RepairResult::kUnsupportedCompression;
      }
      if (step != RepairResult::kRepaired) return step;
      // emplace refuses an offset that already has a patch, which happens when two folders lead to
      // the same block.
      if (!patches_.emplace(block.header.offset, raw).second) return RepairResult::kDamagedLayout;
      visits_.back().patched = true;
      ++outcome->blocksRewritten;
    }
    // Takes the zeroed output, not the original, because that is what later blocks will be
    // inflated against.
    new_history_.Append(replaced.data(), replaced.size());
  }
  return RepairResult::kRepaired;
}

// True when a block to replace is also read, whole or in part, as another
// block (folders that share or overlap their data): replacing it would
// change what the other one decodes to.
bool CCabRepair::PatchesShareBlocks() {
  std::sort(visits_.begin(), visits_.end(), [](const Visit& a, const Visit& b) { return a.begin < b.begin; });
  size_t cluster = 0;
  while (cluster < visits_.size()) {
    uint64_t end = visits_[cluster].end;
    bool patched = visits_[cluster].patched;
    size_t next = cluster + 1;
    // Blocks at 100 to 200 and 150 to 300 form one cluster; a block at 300 starts a new one,
    // because ends are exclusive. This depends on the sort by begin.
    for (; next < visits_.size() && visits_[next].begin < end; ++next) {
      end = std::max(end, visits_[next].end);
      patched = patched || visits_[next].patched;
    }
    if (patched && next - cluster > 1) return true;
    cluster = next;
  }
  return false;
}

bool CCabRepair::CopySourceRange(uint64_t begin, uint64_t end, CabSink& sink) {
  std::vector<uint8_t> chunk(kCopyChunk);
  while (begin < end) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(end - begin, chunk.size()));
    if (!source_->ReadAt(begin, chunk.data(), n) || !sink.Write(chunk.data(), n)) return false;
    begin += n;
  }
  return true;
}

// Needs patches_ in ascending offset order. Each patch is as long as the record it replaces, so no
// offset in the cabinet moves and the copy has the source's size.
bool CCabRepair::WritePatched(CabSink& sink) {
  uint64_t copied = 0;
  for (const auto& [offset, raw] : patches_) {
    if (!CopySourceRange(copied, offset, sink) || !sink.Write(raw.data(), raw.size())) return false;
    copied = offset + raw.size();
  }
  return CopySourceRange(copied, source_->Size(), sink);
}

RepairOutcome CCabRepair::Rebuild(CabSource& source, const CabMemberInfo* members, size_t count, CabSink& sink) {
  RepairOutcome outcome;
  source_ = &source;
  patches_.clear();
  visits_.clear();
  if (ReadHeader(source, &header_) != HeaderStatus::kOk) return outcome;
  if (!CheckMemberTable(members, count)) {
    outcome.result = RepairResult::kMemberTableMismatch;
    return outcome;
  }
  folders_ = ReadFolderTable(source, header_);
  outcome.result = CollectInfectedRanges(members, count, &outcome);
  for (uint32_t f = 0; f < folders_.size() && outcome.result == RepairResult::kRepaired; ++f) {
    // Folders that are not sound are copied as they are; CollectInfectedRanges has already refused
    // the repair if one of them holds infected bytes.
    if (folders_[f].sound) outcome.result = PlanFolder(f, &outcome);
  }
  if (outcome.result != RepairResult::kRepaired) return outcome;
  if (PatchesShareBlocks()) {
    outcome.result = RepairResult::kDamagedLayout;
    return outcome;
  }
  if (!WritePatched(sink)) {
    outcome.result = RepairResult::kOutputFailed;
    return outcome;
  }
  outcome.uncleanedMember = kNoMemberIndex;
  return outcome;
}

RepairOutcome RepairCabinet(const std::u16string& path, const CabMemberInfo* members, size_t count,
                            const std::u16string& temp_folder) {
  RepairOutcome outcome;
  auto source = OpenFileSource(path);
  if (source == nullptr) return outcome;
  const std::u16string output_path = temp_folder + FileNamePart(path);
  // Creating the output under the same path would overwrite the cabinet that is still to be read.
  if (output_path == path) {
    outcome.result = RepairResult::kOutputFailed;
    return outcome;
  }
  // The result is not tested here, as a missing folder shows up when the sink cannot be created.
  CreateFolder(temp_folder);
  auto sink = CreateFileSink(output_path);
  if (sink == nullptr) {
    outcome.result = RepairResult::kOutputFailed;
    return outcome;
  }
  CCabRepair repair;
  outcome = repair.Rebuild(*source, members, count, *sink);
  if (!sink->Close() && outcome.result == RepairResult::kRepaired) outcome.result = RepairResult::kOutputFailed;
  // Lets go of the output before RemoveFile may have to delete it.
  sink.reset();
  if (outcome.result != RepairResult::kRepaired) {
    RemoveFile(output_path);
    return outcome;
  }
  outcome.outputPath = output_path;
  return outcome;
}

}  // namespace halvex::cab
