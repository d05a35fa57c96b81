// The fixed structures of a Microsoft Cabinet: the header with its optional
// reserve part and set names, the folder table, the file table and the data
// block headers. Every field is read at its offset from a bounds-checked read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/cab/cab_io.h"

namespace halvex::cab {

constexpr uint16_t kFlagPrevCabinet = 0x0001;
constexpr uint16_t kFlagNextCabinet = 0x0002;
constexpr uint16_t kFlagReservePresent = 0x0004;

constexpr uint32_t kHeaderFixedSize = 36;
constexpr uint32_t kFolderFixedSize = 8;
constexpr uint32_t kFileFixedSize = 16;
constexpr uint32_t kDataFixedSize = 8;
// Member names hold at most this many units (a 128-unit buffer with its NUL).
constexpr size_t kMaxMemberName = 127;

enum CabCompression : uint16_t {
  kCompressNone = 0,
  kCompressMszip = 1,
};
// The low four bits of typeCompress name the method; the rest are its
// parameters (LZX and Quantum window sizes).
inline uint16_t CompressionMethod(uint16_t type_compress) { return type_compress & 0x000F; }

struct CabHeader {
  uint32_t cbCabinet = 0;
  uint32_t coffFiles = 0;
  uint8_t versionMinor = 0;
  uint8_t versionMajor = 0;
  uint16_t cFolders = 0;
  uint16_t cFiles = 0;
  uint16_t flags = 0;
  uint16_t setID = 0;
  uint16_t iCabinet = 0;
  uint16_t cbCFHeader = 0;
  uint8_t cbCFFolder = 0;
  uint8_t cbCFData = 0;
  uint32_t headerSize = 0;  // offset of the first CFFOLDER
};

struct CabFolder {
  uint32_t coffCabStart = 0;
  uint16_t cCFData = 0;
  uint16_t typeCompress = 0;
};

struct CabFileEntry {
  uint32_t cbFile = 0;
  uint32_t uoffFolderStart = 0;  // where the member starts in its folder's decoded data
  uint16_t iFolder = 0;
  std::u16string name;      // one unit per name byte, cut to kMaxMemberName
  size_t nameBytes = 0;     // the name's length on disk, without its NUL
  uint32_t nextOffset = 0;  // offset of the CFFILE record after this one
};

struct CabDataHeader {
  uint32_t offset = 0;  // offset of the CFDATA record
  uint32_t csum = 0;
  uint16_t cbData = 0;
  uint16_t cbUncomp = 0;
  uint32_t dataStart = 0;  // offset of the block's data, past its reserve
  uint32_t nextOffset = 0;  // offset of the block that follows
};

// A folder entry and whether it can be read at all: the entry lies inside
// the file and its data start no further than the file's end.
struct CabFolderEntry {
  CabFolder folder;
  bool sound = false;
};

// iFolder values of members that continue from or into another cabinet of
// a set; within one cabinet they name its first or its last folder.
constexpr uint16_t kFolderContinuedFromPrev = 0xFFFD;
constexpr uint16_t kFolderContinuedToNext = 0xFFFE;
constexpr uint16_t kFolderContinuedPrevAndNext = 0xFFFF;
constexpr uint32_t kNoFolder = UINT32_MAX;

// The folder a member's data lies in, or kNoFolder when iFolder names none.
uint32_t MemberFolder(const CabHeader& header, uint16_t iFolder);

enum class HeaderStatus {
  kOk,
  kNotCabinet,  // too short or no "MSCF" signature
  kDamaged,     // the signature is there but the header runs past the file
};

bool HasCabinetSignature(CabSource& source);
HeaderStatus ReadHeader(CabSource& source, CabHeader* header);

uint32_t FolderOffset(const CabHeader& header, uint32_t index);
bool ReadFolder(CabSource& source, const CabHeader& header, uint32_t index, CabFolder* folder);
// Every entry of the folder table, sound or not.
std::vector<CabFolderEntry> ReadFolderTable(CabSource& source, const CabHeader& header);
bool ReadFileEntry(CabSource& source, uint32_t offset, CabFileEntry* entry);
// Reads the cFiles entries of the file table; false when one of them does
// not lie inside the file (entries holds those read before it).
bool ReadFileTable(CabSource& source, const CabHeader& header, std::vector<CabFileEntry>* entries);
// Reads the block header at offset; false unless header and data both lie
// inside the file.
bool ReadDataHeader(CabSource& source, const CabHeader& header, uint32_t offset, CabDataHeader* block);

}  // namespace halvex::cab
