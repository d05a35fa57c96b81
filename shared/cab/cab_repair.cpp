#include "shared/cab/cab_repair.h"

#include <algorithm>
#include <cstring>

#include "shared/bytes/bytes.h"
#include "shared/cab/cab_checksum.h"

namespace halvex::cab {
namespace {

constexpr size_t kMaxBlockData = 0xFFFF;

std::u16string FileNamePart(const std::u16string& path) {
  const size_t cut = path.find_last_of(u"\\/");
  return cut == std::u16string::npos ? path : path.substr(cut + 1);
}

// The block's record with a new data area: its header and reserve bytes,
// cbData set to the area's size, and the csum recomputed.
void StoreBlockData(const CabBlock& block, const std::vector<uint8_t>& data_area, std::vector<uint8_t>* raw) {
  const size_t data_offset = block.header.dataStart - block.header.offset;
  raw->assign(block.raw.begin(), block.raw.begin() + static_cast<std::ptrdiff_t>(data_offset));
  raw->insert(raw->end(), data_area.begin(), data_area.end());
  PutLe16(raw->data() + 4, static_cast<uint16_t>(data_area.size()));
  PutLe32(raw->data(), DataBlockChecksum(raw->data() + 4, raw->data() + data_offset, data_area.size()));
}

// True when area (a block's data area) inflates to exactly output.
bool InflatesTo(const std::vector<uint8_t>& area, const MszipHistory* history, const std::vector<uint8_t>& output) {
  const MszipHistory none;
  std::vector<uint8_t> check(output.size());
  return InflateMszipBlock(area.data(), area.size(), history ? *history : none, check.data(), check.size()) ==
             InflateStatus::kComplete &&
         check == output;
}

// Deflates output into at most capacity bytes, checked by inflating it
// again; empty when it does not fit.
std::vector<uint8_t> EncodeChecked(const std::vector<uint8_t>& output, const MszipHistory* history, size_t capacity) {
  std::vector<uint8_t> area(capacity, 0);
  const size_t used = capacity == 0 ? 0 : DeflateMszipBlock(output.data(), output.size(), history, area.data(), capacity);
  if (used == 0) return {};
  area.resize(used);
  if (!InflatesTo(area, history, output)) return {};
  return area;
}

}  // namespace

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
    const uint64_t begin = std::max(range.begin, block_start);
    const uint64_t end = std::min(range.end, block_end);
    if (begin >= end) continue;
    std::fill(output->begin() + static_cast<std::ptrdiff_t>(begin - block_start),
              output->begin() + static_cast<std::ptrdiff_t>(end - block_start), 0);
    if (touched == kNoMemberIndex) touched = range.member;
  }
  return touched;
}

bool CCabRepair::OverlapsTables(uint64_t begin, uint64_t end) const {
  const uint64_t folders_end = FolderOffset(header_, header_.cFolders);
  const bool in_header = begin < folders_end;
  const bool in_files = begin < file_table_end_ && end > header_.coffFiles;
  return in_header || in_files;
}

// Recompresses a block's new output: into its old data area when it fits
// there (the rest of the area zero), first as a stream of its own and then
// referring back into the folder's new history; otherwise at the smallest
// size either way gives, which changes the block's length.
RepairResult CCabRepair::ReencodeBlock(const CabBlock& block, const std::vector<uint8_t>& output,
                                       std::vector<uint8_t>* raw) {
  const MszipHistory* tries[] = {nullptr, &new_history_};
  for (const MszipHistory* history : tries) {
    std::vector<uint8_t> area = EncodeChecked(output, history, block.header.cbData);
    if (area.empty()) continue;
    area.resize(block.header.cbData, 0);
    StoreBlockData(block, area, raw);
    return RepairResult::kRepaired;
  }
  std::vector<uint8_t> best;
  for (const MszipHistory* history : tries) {
    std::vector<uint8_t> area = EncodeChecked(output, history, kMaxBlockData);
    if (!area.empty() && (best.empty() || area.size() < best.size())) best = std::move(area);
  }
  if (best.empty()) return RepairResult::kBlockDoesNotFit;
  StoreBlockData(block, best, raw);
  resized_ = true;
  return RepairResult::kRepaired;
}

// Walks one folder's blocks, zeroing its infected ranges, and records every
// block with the new bytes of those that must change.
RepairResult CCabRepair::PlanFolder(uint32_t folder, RepairOutcome* outcome) {
  CabBlockStream stream;
  stream.Start(source_, header_, folders_[folder].folder);
  CabBlock block;
  std::vector<uint8_t> original;
  std::vector<uint8_t> replaced;
  uint64_t folder_offset = 0;
  uint32_t last_touched = kNoMemberIndex;
  new_history_.Clear();
  while (stream.Next(&block)) {
    plans_[folder].push_back({block.header.offset, block.header.nextOffset, {}});
    const bool history_same = new_history_ == stream.history();
    const BlockDecode decoded = stream.Decode(block, &original);
    replaced = original;
    const uint32_t touched = ZeroInfected(folder, folder_offset, &replaced);
    if (touched != kNoMemberIndex) last_touched = touched;
    folder_offset += original.size();

    const uint16_t method = CompressionMethod(block.typeCompress);
    bool rewrite = replaced != original;
    if (!rewrite && !history_same && method == kCompressMszip) {
      std::vector<uint8_t> redecoded;
      const BlockDecode again = DecodeBlock(block, new_history_, &redecoded);
      rewrite = again.complete != decoded.complete || again.produced != decoded.produced || redecoded != original;
    }
    if (rewrite) {
      outcome->uncleanedMember = last_touched;
      std::vector<uint8_t>& raw = plans_[folder].back().raw;
      RepairResult step = RepairResult::kRepaired;
      if (!decoded.complete) {
        step = RepairResult::kDamagedData;
      } else if (method == kCompressMszip) {
        step = ReencodeBlock(block, replaced, &raw);
      } else if (method == kCompressNone) {
        StoreBlockData(block, replaced, &raw);
      } else {
        step = RepairResult::kUnsupportedCompression;
      }
      if (step != RepairResult::kRepaired) return step;
      ++outcome->blocksRewritten;
    }
    new_history_.Append(replaced.data(), replaced.size());
  }
  folder_whole_[folder] = !stream.endedEarly();
  return RepairResult::kRepaired;
}

// True when a block to replace is also read, whole or in part, as another
// block (folders that share or overlap their data): replacing it in place
// would change what the other one decodes to.
bool CCabRepair::PatchesShareBlocks() const {
  struct Visit {
    uint64_t begin;
    uint64_t end;
    bool patched;
  };
  std::vector<Visit> visits;
  for (const auto& plan : plans_) {
    for (const PlannedBlock& block : plan) visits.push_back({block.begin, block.end, !block.raw.empty()});
  }
  std::sort(visits.begin(), visits.end(), [](const Visit& a, const Visit& b) { return a.begin < b.begin; });
  size_t cluster = 0;
  while (cluster < visits.size()) {
    uint64_t end = visits[cluster].end;
    bool patched = visits[cluster].patched;
    size_t next = cluster + 1;
    for (; next < visits.size() && visits[next].begin < end; ++next) {
      end = std::max(end, visits[next].end);
      patched = patched || visits[next].patched;
    }
    if (patched && next - cluster > 1) return true;
    cluster = next;
  }
  return false;
}

// The changed blocks can replace the old ones where they are.
bool CCabRepair::KeepsLayout() const {
  if (resized_) return false;
  for (const auto& plan : plans_) {
    for (const PlannedBlock& block : plan) {
      if (!block.raw.empty() && OverlapsTables(block.begin, block.end)) return false;
    }
  }
  return !PatchesShareBlocks();
}

// A new layout needs every folder's every block.
bool CCabRepair::CanWriteNewLayout() const {
  for (size_t f = 0; f < folders_.size(); ++f) {
    if (!folders_[f].sound || !folder_whole_[f]) return false;
  }
  return true;
}

RepairOutcome CCabRepair::Rebuild(CabSource& source, const CabMemberInfo* members, size_t count, CabSink& sink) {
  RepairOutcome outcome;
  source_ = &source;
  resized_ = false;
  if (ReadHeader(source, &header_) != HeaderStatus::kOk) return outcome;
  if (!CheckMemberTable(members, count)) {
    outcome.result = RepairResult::kMemberTableMismatch;
    return outcome;
  }
  folders_ = ReadFolderTable(source, header_);
  plans_.assign(folders_.size(), {});
  folder_whole_.assign(folders_.size(), false);
  outcome.result = CollectInfectedRanges(members, count, &outcome);
  for (uint32_t f = 0; f < folders_.size() && outcome.result == RepairResult::kRepaired; ++f) {
    if (folders_[f].sound) outcome.result = PlanFolder(f, &outcome);
  }
  if (outcome.result != RepairResult::kRepaired) return outcome;
  if (!KeepsLayout()) {
    if (!CanWriteNewLayout()) {
      outcome.result = resized_ ? RepairResult::kBlockDoesNotFit : RepairResult::kDamagedLayout;
      return outcome;
    }
    outcome.newLayout = true;
  }
  if (!(outcome.newLayout ? WriteNewLayout(sink) : WriteSameLayout(sink))) {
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
  if (output_path == path) {
    outcome.result = RepairResult::kOutputFailed;
    return outcome;
  }
  CreateFolder(temp_folder);
  auto sink = CreateFileSink(output_path);
  if (sink == nullptr) {
    outcome.result = RepairResult::kOutputFailed;
    return outcome;
  }
  CCabRepair repair;
  outcome = repair.Rebuild(*source, members, count, *sink);
  if (!sink->Close() && outcome.result == RepairResult::kRepaired) outcome.result = RepairResult::kOutputFailed;
  sink.reset();
  if (outcome.result != RepairResult::kRepaired) {
    RemoveFile(output_path);
    return outcome;
  }
  outcome.outputPath = output_path;
  return outcome;
}

}  // namespace halvex::cab
