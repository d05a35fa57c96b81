// CCabReader: recognises a Microsoft Cabinet, checks its folder table and
// extracts its members one at a time into a folder.
//
// Each member is placed where its file-table entry says: in folder iFolder,
// whose blocks start at that folder's coffCabStart, from uoffFolderStart on
// for cbFile bytes of the folder's decoded data. Members are extracted in the
// order of their data (by folder, then by offset, then by file-table index),
// so that every folder is decoded front to back once however the file table
// is ordered; memberIndex() gives each one's place in the file table. MSZIP
// blocks are inflated against the folder's history; other methods are
// copied as stored. Nothing is made up: a stored block gives at most its
// cbData bytes and a damaged MSZIP block what it decodes to, and one
// cabinet's output and decoding are bound (cab_limits.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/cab/cab_folder_cursor.h"
#include "shared/cab/cab_io.h"
#include "shared/cab/cab_layout.h"
#include "shared/cab/cab_limits.h"

namespace halvex::cab {

// What the scan job records per member, and what the repair is given back.
struct CabMemberInfo {
  uint32_t size = 0;           // cbFile
  uint32_t startPosition = 0;  // cabinet offset where the member's data begins (exact for stored data)
  uint8_t infected = 0;        // set by the caller
  uint8_t compressed = 0;      // 1 when the member's data comes from an MSZIP folder
};

enum class ExtractResult {
  kWritten,     // all cbFile bytes were written
  kEmpty,       // a member of size 0: no file is created
  kShort,       // the member's data is damaged (missing, undecodable or in no
                // readable folder) or a write failed: what could be read was written
  kNotCreated,  // the output could not be created; nothing was written
  kNoMember,    // no further member: all were extracted, or the cabinet is not open
};

// What the reader found damaged in the cabinet it has open.
struct CabDamage {
  bool fileTable = false;        // the file table ends inside the file's damage
  uint32_t folders = 0;          // folder entries that cannot be read, or whose blocks end early
  uint32_t members = 0;          // members extracted short (kShort)
  bool bound = false;            // the output or decoding bound was reached
  bool any() const { return fileTable || folders != 0 || members != 0 || bound; }
};

class CCabReader {
 public:
  CCabReader() = default;
  ~CCabReader() { CloseCabinet(); }
  CCabReader(const CCabReader&) = delete;
  CCabReader& operator=(const CCabReader&) = delete;

  // True when the file's first four bytes are "MSCF".
  static bool IsCabinet(const std::u16string& path);
  // False when the file is no cabinet or its header runs past the file.
  static bool ReadCabinetHeader(const std::u16string& path, CabHeader* header);
  // True when the header reads and the cabinet has no folder, or at least
  // one folder entry lies inside the file with its data starting no further
  // than the file's end (the others are skipped as damaged).
  static bool ValidateCabinet(const std::u16string& path);
  static bool ValidateCabinet(CabSource& source);

  bool OpenCabinet(const std::u16string& path);
  bool OpenCabinet(std::unique_ptr<CabSource> source);

  // Extract the first (or the next) member into folder + its file name.
  // folder ends with a path separator; it is created when the first output
  // file cannot be created.
  ExtractResult ExtractFirst(const std::u16string& folder);
  ExtractResult ExtractNext(const std::u16string& folder);
  // The same, into a sink (nothing is written for a member of size 0).
  ExtractResult ExtractFirst(CabSink& sink);
  ExtractResult ExtractNext(CabSink& sink);

  // The steps of an extraction, for a caller that picks the file name:
  // move to the first or next member (false when there is none), then
  // write it into folder + file_name.
  bool BeginMember(bool first);
  ExtractResult WriteMember(const std::u16string& folder, const std::u16string& file_name);

  void CloseCabinet();

  const CabHeader& header() const { return header_; }
  const CabMemberInfo& memberInfo() const { return member_info_; }
  // 0-based file-table index of the member last extracted.
  uint32_t memberIndex() const { return member_.index; }
  // The member's name as the cabinet gives it (one unit per byte, cut to 127).
  const std::u16string& memberName() const { return member_.entry.name; }
  // The name it is written under inside a folder (see SafeMemberFileName).
  const std::u16string& memberFileName() const { return member_file_name_; }
  // folder + file name of the member last extracted into a folder.
  const std::u16string& memberPath() const { return member_path_; }
  const CabDamage& damage() const { return damage_; }

 private:
  struct PlacedMember {
    uint32_t index = 0;
    uint32_t folder = kNoFolder;
    CabFileEntry entry;
  };

  bool LoadTables();
  void MarkFolderDamaged(uint32_t folder);
  ExtractResult CopyMember(CabSink* sink);
  ExtractResult Finish(ExtractResult result);
  ExtractResult ExtractToSink(bool first, CabSink& sink);

  std::unique_ptr<CabSource> source_;
  CabHeader header_;
  std::vector<CabFolderEntry> folders_;
  std::vector<bool> folder_damaged_;
  std::vector<PlacedMember> members_;  // in extraction order
  size_t next_member_ = 0;
  bool tables_loaded_ = false;
  FolderCursor cursor_;
  DecodeBudget budget_{kMaxCabinetDecode};
  uint64_t written_ = 0;  // bytes written for the cabinet's members so far
  PlacedMember member_;
  CabMemberInfo member_info_;
  std::u16string member_file_name_;
  std::u16string member_path_;
  CabDamage damage_;
};

}  // namespace halvex::cab
