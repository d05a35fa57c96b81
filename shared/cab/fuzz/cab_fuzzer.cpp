// Feeds arbitrary bytes to the cabinet reader and to the rewrite. A rewrite
// that reports success must read back with its zeroed members all zero and
// every other member unchanged; anything else is a finding.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "shared/cab/cab_repair.h"

namespace {

using namespace halvex::cab;

// Keeps a running hash instead of the bytes: members may be large.
class DigestSink : public CabSink {
 public:
  bool Write(const uint8_t* data, size_t n) override {
    for (size_t i = 0; i < n; ++i) {
      hash_ = (hash_ ^ data[i]) * 1099511628211ull;
      all_zero_ = all_zero_ && data[i] == 0;
    }
    size_ += n;
    return true;
  }
  uint64_t hash_ = 1469598103934665603ull;
  uint64_t size_ = 0;
  bool all_zero_ = true;
};

struct MemberDigest {
  uint32_t index;
  ExtractResult result;
  CabMemberInfo info;
  DigestSink digest;
};

std::vector<MemberDigest> ReadAll(const uint8_t* data, size_t size) {
  std::vector<MemberDigest> members;
  CCabReader reader;
  if (!reader.OpenCabinet(std::make_unique<MemorySource>(data, size))) return members;
  for (uint32_t i = 0;; ++i) {
    MemberDigest member;
    member.result = i == 0 ? reader.ExtractFirst(member.digest) : reader.ExtractNext(member.digest);
    if (member.result == ExtractResult::kNoMember) break;
    member.info = reader.memberInfo();
    member.index = reader.memberIndex();
    if (member.digest.size_ > member.info.size) std::abort();
    members.push_back(member);
  }
  // In file-table order: the reader takes them in data order.
  std::sort(members.begin(), members.end(),
            [](const MemberDigest& a, const MemberDigest& b) { return a.index < b.index; });
  return members;
}

// True when member i's data overlaps that of an infected member (members
// may share data): zeroing the other one changes it too.
bool SharesInfectedData(const uint8_t* data, size_t size, const std::vector<CabMemberInfo>& table, size_t i) {
  MemorySource source(data, size);
  CabHeader header;
  std::vector<CabFileEntry> entries;
  if (ReadHeader(source, &header) != HeaderStatus::kOk || !ReadFileTable(source, header, &entries)) return true;
  const CabFileEntry& me = entries[i];
  for (size_t j = 0; j < table.size(); ++j) {
    if (j == i || !table[j].infected) continue;
    const CabFileEntry& other = entries[j];
    if (MemberFolder(header, me.iFolder) != MemberFolder(header, other.iFolder)) continue;
    const uint64_t begin = std::max<uint64_t>(me.uoffFolderStart, other.uoffFolderStart);
    const uint64_t end = std::min<uint64_t>(uint64_t{me.uoffFolderStart} + me.cbFile, uint64_t{other.uoffFolderStart} + other.cbFile);
    if (begin < end) return true;
  }
  return false;
}

void CheckRewrite(const uint8_t* data, size_t size, const std::vector<MemberDigest>& before) {
  std::vector<CabMemberInfo> table;
  const uint8_t mask = size != 0 ? data[size - 1] : 0;
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i].index != i) return;  // the file table is damaged: no repair to check
    CabMemberInfo info = before[i].info;
    info.infected = (mask >> (i % 8)) & 1;
    table.push_back(info);
  }
  MemorySource source(data, size);
  MemorySink sink;
  CCabRepair repair;
  const RepairOutcome outcome = repair.Rebuild(source, table.data(), table.size(), sink);
  if (outcome.result != RepairResult::kRepaired) return;
  if (!outcome.newLayout && sink.bytes().size() != size) std::abort();
  const auto after = ReadAll(sink.bytes().data(), sink.bytes().size());
  if (after.size() != before.size()) std::abort();
  for (size_t i = 0; i < after.size(); ++i) {
    if (after[i].digest.size_ != before[i].digest.size_) std::abort();
    if (table[i].infected) {
      if (!after[i].digest.all_zero_) std::abort();
    } else if (after[i].digest.hash_ != before[i].digest.hash_ && !SharesInfectedData(data, size, table, i)) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemorySource source(data, size);
  CCabReader::ValidateCabinet(source);
  const auto members = ReadAll(data, size);
  CheckRewrite(data, size, members);
  return 0;
}
