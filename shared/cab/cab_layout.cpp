/*
 * Decodes a cabinet's on-disk records into plain structs, reading through a CabSource and keeping
 * no state between calls. ReadHeader has to come first, because its result says where the folder
 * and file tables start, how many entries they hold and how many reserve bytes to step over. File
 * entries and data blocks vary in length, so the nextOffset of one record is the offset to pass
 * for the next. Sums of offsets and sizes are formed in 64 bits before they are compared or
 * narrowed.
 */
#include "shared/cab/cab_layout.h"

#include <cstring>

#include "shared/bytes/bytes.h"

namespace halvex::cab {
namespace {

// Longest set name or member name accepted; the format allows 255 bytes.
constexpr size_t kMaxNameScan = 1024;

// Finds the NUL that ends a byte string at offset; false when none lies
// inside the file within kMaxNameScan bytes. length excludes the NUL.
bool MeasureString(CabSource& source, uint64_t offset, size_t* length, uint8_t* copy, size_t copy_size) {
  // Also keeps the subtraction below from wrapping around.
  if (offset >= source.Size()) return false;
  const uint64_t room = source.Size() - offset;
  const size_t scan = static_cast<size_t>(room < kMaxNameScan ? room : kMaxNameScan);
  uint8_t buffer[kMaxNameScan];
  if (!source.ReadAt(offset, buffer, scan)) return false;
  const void* nul = std::memchr(buffer, 0, scan);
  if (nul == nullptr) return false;
  *length = static_cast<size_t>(static_cast<const uint8_t*>(nul) - buffer);
  // The copy has no NUL and may be cut, while length still reports the full size: a 200-byte name
  // copied into 127 bytes gives length 200, so callers clamp before using the copy.
  if (copy != nullptr) std::memcpy(copy, buffer, *length < copy_size ? *length : copy_size);
  return true;
}

bool SkipSetName(CabSource& source, uint64_t* offset) {
  size_t length = 0;
  if (!MeasureString(source, *offset, &length, nullptr, 0)) return false;
  *offset += length + 1;
  return true;
}

}  // namespace

bool HasCabinetSignature(CabSource& source) {
  uint8_t signature[4];
  return source.ReadAt(0, signature, 4) && std::memcmp(signature, "MSCF", 4) == 0;
}

// Fills a local header and stores it only on success, so the caller's struct is unchanged after a
// failure.
HeaderStatus ReadHeader(CabSource& source, CabHeader* header) {
  if (!HasCabinetSignature(source)) return HeaderStatus::kNotCabinet;
  uint8_t fixed[kHeaderFixedSize];
  if (!source.ReadAt(0, fixed, sizeof fixed)) return HeaderStatus::kDamaged;
  CabHeader h;
  h.cbCabinet = GetLe32(fixed + 8);
  h.coffFiles = GetLe32(fixed + 16);
  h.versionMinor = fixed[24];
  h.versionMajor = fixed[25];
  h.cFolders = GetLe16(fixed + 26);
  h.cFiles = GetLe16(fixed + 28);
  h.flags = GetLe16(fixed + 30);
  h.setID = GetLe16(fixed + 32);
  h.iCabinet = GetLe16(fixed + 34);
  uint64_t offset = kHeaderFixedSize;
  // Without this flag the three reserve sizes stay 0, and the later offset sums still hold.
  if (h.flags & kFlagReservePresent) {
    uint8_t reserve[4];
    if (!source.ReadAt(offset, reserve, sizeof reserve)) return HeaderStatus::kDamaged;
    h.cbCFHeader = GetLe16(reserve);
    h.cbCFFolder = reserve[2];
    h.cbCFData = reserve[3];
    offset += 4 + h.cbCFHeader;
    // The reserve area is skipped without being read, so its end needs a check of its own.
    if (offset > source.Size()) return HeaderStatus::kDamaged;
  }
  // Each neighbouring cabinet brings two strings, its file name and its disk name. They must be
  // stepped over because the folder table follows directly.
  const int set_names = ((h.flags & kFlagPrevCabinet) ? 2 : 0) + ((h.flags & kFlagNextCabinet) ? 2 : 0);
  for (int i = 0; i < set_names; ++i) {
    if (!SkipSetName(source, &offset)) return HeaderStatus::kDamaged;
  }
  h.headerSize = static_cast<uint32_t>(offset);
  *header = h;
  return HeaderStatus::kOk;
}

// An index equal to cFolders gives the end of the table. With headerSize 36 and 4 reserve bytes
// per folder, index 2 lies at 36 + 2 * 12 = 60.
uint32_t FolderOffset(const CabHeader& header, uint32_t index) {
  const uint64_t offset = header.headerSize + static_cast<uint64_t>(index) * (kFolderFixedSize + header.cbCFFolder);
  return offset > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(offset);
}

bool ReadFolder(CabSource& source, const CabHeader& header, uint32_t index, CabFolder* folder) {
  if (index >= header.cFolders) return false;
  uint8_t raw[kFolderFixedSize];
  if (!source.ReadAt(FolderOffset(header, index), raw, sizeof raw)) return false;
  folder->coffCabStart = GetLe32(raw);
  folder->cCFData = GetLe16(raw + 4);
  folder->typeCompress = GetLe16(raw + 6);
  return true;
}

std::vector<CabFolderEntry> ReadFolderTable(CabSource& source, const CabHeader& header) {
  std::vector<CabFolderEntry> folders(header.cFolders);
  for (uint32_t i = 0; i < header.cFolders; ++i) {
    folders[i].sound = ReadFolder(source, header, i, &folders[i].folder) && folders[i].folder.coffCabStart <= source.Size();
  }
  return folders;
}

// The continuation values are tested before the range check, since they could pass as plain
// indexes when cFolders is near 65535. With 3 folders, 0xFFFD gives 0, 0xFFFE gives 2 and 5 gives
// kNoFolder.
uint32_t MemberFolder(const CabHeader& header, uint16_t iFolder) {
  if (header.cFolders == 0) return kNoFolder;
  if (iFolder == kFolderContinuedFromPrev || iFolder == kFolderContinuedPrevAndNext) return 0;
  if (iFolder == kFolderContinuedToNext) return header.cFolders - 1u;
  return iFolder < header.cFolders ? iFolder : kNoFolder;
}

bool ReadFileEntry(CabSource& source, uint32_t offset, CabFileEntry* entry) {
  uint8_t raw[kFileFixedSize];
  if (!source.ReadAt(offset, raw, sizeof raw)) return false;
  uint8_t name[kMaxMemberName];
  size_t length = 0;
  if (!MeasureString(source, static_cast<uint64_t>(offset) + kFileFixedSize, &length, name, sizeof name)) return false;
  // Uses the full name length, not the cut one, or the next record would be misplaced. A 5-byte
  // name in a record at 100 gives 100 + 16 + 5 + 1 = 122.
  const uint64_t next = static_cast<uint64_t>(offset) + kFileFixedSize + length + 1;
  if (next > UINT32_MAX) return false;
  entry->cbFile = GetLe32(raw);
  entry->uoffFolderStart = GetLe32(raw + 4);
  entry->iFolder = GetLe16(raw + 8);
  entry->nameBytes = length;
  const size_t kept = length < kMaxMemberName ? length : kMaxMemberName;
  entry->name.assign(name, name + kept);
  entry->nextOffset = static_cast<uint32_t>(next);
  return true;
}

bool ReadFileTable(CabSource& source, const CabHeader& header, std::vector<CabFileEntry>* entries) {
  entries->clear();
  uint32_t offset = header.coffFiles;
  for (uint32_t i = 0; i < header.cFiles; ++i) {
    CabFileEntry entry;
    // Without this entry's length the next one can't be located, so reading stops here.
    if (!ReadFileEntry(source, offset, &entry)) return false;
    offset = entry.nextOffset;
    entries->push_back(std::move(entry));
  }
  return true;
}

bool ReadDataHeader(CabSource& source, const CabHeader& header, uint32_t offset, CabDataHeader* block) {
  uint8_t raw[kDataFixedSize];
  if (!source.ReadAt(offset, raw, sizeof raw)) return false;
  const uint16_t cb_data = GetLe16(raw + 4);
  // The per-block reserve lies between header and data: offset 200 with 4 reserve bytes and cbData
  // 50 gives data at 212 and the next block at 262.
  const uint64_t data_start = static_cast<uint64_t>(offset) + kDataFixedSize + header.cbCFData;
  const uint64_t next = data_start + cb_data;
  if (next > source.Size()) return false;
  block->offset = offset;
  block->csum = GetLe32(raw);
  block->cbData = cb_data;
  block->cbUncomp = GetLe16(raw + 6);
  block->dataStart = static_cast<uint32_t>(data_start);
  block->nextOffset = static_cast<uint32_t>(next);
  return true;
}

}  // namespace halvex::cab
