/*
 * Extracts a cabinet's members one by one, in the order their data lies in the folders.
 * OpenCabinet reads only the header; the first BeginMember loads both tables, sorts the members
 * and resets the damage record, the decode budget and the output count. Each BeginMember then
 * selects a member, and CopyMember pulls its bytes through a folder cursor that stays open from
 * one member to the next. Damage found on the way is collected in damage_ while extraction goes on
 * with what can be read.
 */
#include "shared/cab/cab_reader.h"

#include <algorithm>

#include "shared/cab/member_name.h"

namespace halvex::cab {

bool CCabReader::IsCabinet(const std::u16string& path) {
  auto source = OpenFileSource(path);
  return source != nullptr && HasCabinetSignature(*source);
}

bool CCabReader::ReadCabinetHeader(const std::u16string& path, CabHeader* header) {
  auto source = OpenFileSource(path);
  return source != nullptr && ReadHeader(*source, header) == HeaderStatus::kOk;
}

bool CCabReader::ValidateCabinet(const std::u16string& path) {
  auto source = OpenFileSource(path);
  return source != nullptr && ValidateCabinet(*source);
}

bool CCabReader::ValidateCabinet(CabSource& source) {
  CabHeader header;
  if (ReadHeader(source, &header) != HeaderStatus::kOk) return false;
  // A damaged folder is skipped when the members are read; only a cabinet
  // with no folder to read is scanned as one file.
  const std::vector<CabFolderEntry> folders = ReadFolderTable(source, header);
  // any_of is false for an empty list, so a cabinet without folders needs its own test.
  return folders.empty() ||
         std::any_of(folders.begin(), folders.end(), [](const CabFolderEntry& folder) { return folder.sound; });
}

bool CCabReader::OpenCabinet(const std::u16string& path) {
  auto source = OpenFileSource(path);
  if (source == nullptr) {
    // Closes here too, so a failed open never leaves the previous cabinet active.
    CloseCabinet();
    return false;
  }
  return OpenCabinet(std::move(source));
}

bool CCabReader::OpenCabinet(std::unique_ptr<CabSource> source) {
  CloseCabinet();
  // ReadHeader leaves header_ at its cleared state when it fails, and source_ stays null, which
  // makes BeginMember return false.
  if (source == nullptr || ReadHeader(*source, &header_) != HeaderStatus::kOk) return false;
  source_ = std::move(source);
  return true;
}

void CCabReader::CloseCabinet() {
  source_.reset();
  header_ = CabHeader();
  folders_.clear();
  folder_damaged_.clear();
  members_.clear();
  next_member_ = 0;
  tables_loaded_ = false;
  cursor_.Close();
  member_ = PlacedMember();
  damage_ = CabDamage();
}

// Reads the folder and file tables and puts the members in data order.
bool CCabReader::LoadTables() {
  folders_.clear();
  members_.clear();
  next_member_ = 0;
  cursor_.Close();
  damage_ = CabDamage();
  budget_ = DecodeBudget(kMaxCabinetDecode);
  written_ = 0;
  tables_loaded_ = false;
  if (header_.cFolders == 0 || header_.cFiles == 0) return false;
  folders_ = ReadFolderTable(*source_, header_);
  folder_damaged_.assign(folders_.size(), false);
  for (uint32_t i = 0; i < folders_.size(); ++i) {
    if (!folders_[i].sound) MarkFolderDamaged(i);
  }
  std::vector<CabFileEntry> entries;
  // A file table that breaks off is only noted as damage; the entries read before the break are
  // still extracted.
  damage_.fileTable = !ReadFileTable(*source_, header_, &entries);
  members_.resize(entries.size());
  for (uint32_t i = 0; i < entries.size(); ++i) {
    members_[i].index = i;
    members_[i].folder = MemberFolder(header_, entries[i].iFolder);
    members_[i].entry = std::move(entries[i]);
  }
  // kNoFolder is the largest value, so members without a folder sort last. The stable sort keeps
  // file-table order among members that start at the same offset.
  std::stable_sort(members_.begin(), members_.end(), [](const PlacedMember& a, const PlacedMember& b) {
    if (a.folder != b.folder) return a.folder < b.folder;
    return a.entry.uoffFolderStart < b.entry.uoffFolderStart;
  });
  tables_loaded_ = true;
  return true;
}

// Counts a folder once, however many of its members run into the same damage.
void CCabReader::MarkFolderDamaged(uint32_t folder) {
  if (folder >= folder_damaged_.size() || folder_damaged_[folder]) return;
  folder_damaged_[folder] = true;
  ++damage_.folders;
}

bool CCabReader::BeginMember(bool first) {
  if (source_ == nullptr) return false;
  if (first && !LoadTables()) return false;
  if (!tables_loaded_ || next_member_ >= members_.size()) return false;
  // Past the last member the function has already returned, so the accessors keep describing the
  // previous one.
  member_ = members_[next_member_++];
  member_file_name_ = SafeMemberFileName(member_.entry.name);
  member_path_.clear();
  member_info_ = CabMemberInfo();
  member_info_.size = member_.entry.cbFile;
  // MemberFolder returns either kNoFolder or an index below cFolders, which is also the size of
  // folders_, so the lookup stays in range.
  if (member_.folder != kNoFolder) {
    const CabFolder& folder = folders_[member_.folder].folder;
    member_info_.startPosition = folder.coffCabStart;
    member_info_.compressed = CompressionMethod(folder.typeCompress) == kCompressMszip ? 1 : 0;
  }
  return true;
}

// Writes the member's range of its folder's data into sink: the bytes the
// blocks hold, within the cabinet's output bound.
ExtractResult CCabReader::CopyMember(CabSink* sink) {
  if (sink == nullptr) return ExtractResult::kNotCreated;
  if (member_.folder == kNoFolder || !folders_[member_.folder].sound) return ExtractResult::kShort;
  uint64_t at = member_.entry.uoffFolderStart;
  const uint64_t end = at + member_.entry.cbFile;
  // The cursor is reused while the member starts in or after its current block. Only a member that
  // overlaps earlier data, say one starting in block 0 after another ended in block 2, makes the
  // folder decode again from its start.
  if (!cursor_.IsOn(member_.folder) || at < cursor_.blockStart()) {
    cursor_.Open(source_.get(), header_, member_.folder, folders_[member_.folder].folder);
  }
  bool damaged = false;
  bool written = true;
  bool first = true;
  while (at < end) {
    if (written_ >= kMaxCabinetOutput) {
      damage_.bound = true;
      damaged = true;
      break;
    }
    if (!cursor_.Reach(at, &budget_)) {
      if (cursor_.endedEarly()) MarkFolderDamaged(member_.folder);
      if (budget_.exhausted()) damage_.bound = true;
      damaged = true;
      break;
    }
    const uint64_t block_start = cursor_.blockStart();
    // A member at folder offset 0 keeps the folder's coffCabStart. Otherwise, offset 40000 in a
    // block that starts at 32768 with its data at 100 gives 100 + 7232 = 7332.
    if (first && at != 0) member_info_.startPosition = cursor_.block().header.dataStart + static_cast<uint32_t>(at - block_start);
    first = false;
    const uint64_t take_end = std::min(end, cursor_.blockEnd());
    // take_end is where the block should end the copy, real_end where its decoded bytes do. If a
    // member needs 30000 bytes of a block that produced 20000, those 20000 are written, no filler
    // is added and the result is kShort.
    const uint64_t real_end = std::min(take_end, block_start + cursor_.decode().produced);
    if (real_end < take_end || !cursor_.decode().complete) damaged = true;
    if (at < real_end) {
      const uint64_t n = std::min(real_end - at, kMaxCabinetOutput - written_);
      // After a failed write nothing more goes to the sink, but the walk continues and can still
      // record folder damage.
      if (written) written = sink->Write(cursor_.output() + (at - block_start), static_cast<size_t>(n));
      written_ += n;
    }
    at = take_end;
  }
  return damaged || !written ? ExtractResult::kShort : ExtractResult::kWritten;
}

// Both output paths pass their copy result through here, so a short member is counted once; kEmpty
// never gets here.
ExtractResult CCabReader::Finish(ExtractResult result) {
  if (result == ExtractResult::kShort) ++damage_.members;
  return result;
}

ExtractResult CCabReader::ExtractToSink(bool first, CabSink& sink) {
  if (!BeginMember(first)) return ExtractResult::kNoMember;
  if (member_info_.size == 0) return ExtractResult::kEmpty;
  return Finish(CopyMember(&sink));
}

// Needs a successful BeginMember first. An empty member returns before any file or folder is
// created.
ExtractResult CCabReader::WriteMember(const std::u16string& folder, const std::u16string& file_name) {
  if (member_info_.size == 0) return ExtractResult::kEmpty;
  const std::u16string path = folder + file_name;
  auto sink = CreateFileSink(path);
  if (sink == nullptr && CreateFolder(folder)) sink = CreateFileSink(path);
  if (sink == nullptr) return ExtractResult::kNotCreated;
  member_path_ = path;
  ExtractResult result = CopyMember(sink.get());
  // A failed close means the output may be incomplete, so a full copy is downgraded to kShort
  // before it is counted.
  if (!sink->Close() && result == ExtractResult::kWritten) result = ExtractResult::kShort;
  return Finish(result);
}

ExtractResult CCabReader::ExtractFirst(const std::u16string& folder) {
  return BeginMember(true) ? WriteMember(folder, member_file_name_) : ExtractResult::kNoMember;
}
ExtractResult CCabReader::ExtractNext(const std::u16string& folder) {
  return BeginMember(false) ? WriteMember(folder, member_file_name_) : ExtractResult::kNoMember;
}
ExtractResult CCabReader::ExtractFirst(CabSink& sink) { return ExtractToSink(true, sink); }
ExtractResult CCabReader::ExtractNext(CabSink& sink) { return ExtractToSink(false, sink); }

}  // namespace halvex::cab
