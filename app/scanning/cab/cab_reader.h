// CCabReader: recognises a Microsoft Cabinet, checks its folder table and
// extracts its members one at a time, in file-table order, into a folder.
//
// Members take consecutive runs of the folders' decoded data: the first
// member starts at the first byte of the first folder and each later one
// where the previous one ended, so members can only be extracted in order,
// once each. MSZIP blocks are inflated against the folder's history; other
// methods are copied as stored.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/scanning/cab/cab_block_stream.h"
#include "app/scanning/cab/cab_io.h"
#include "app/scanning/cab/cab_layout.h"

namespace halvex::cab {

// What the scan job records per member, and what the repair is given back.
struct CabMemberInfo {
  uint32_t size = 0;           // cbFile
  uint32_t startPosition = 0;  // the reader's position when the member began
  uint8_t infected = 0;        // set by the caller
  uint8_t compressed = 0;      // 1 when the member's data comes from an MSZIP folder
};

enum class ExtractResult {
  kWritten,     // all cbFile bytes were written
  kEmpty,       // a member of size 0: no file is created
  kShort,       // the cabinet's data ended, or a write failed, before cbFile bytes
  kNotCreated,  // the output could not be created; the member's data was skipped
  kNoMember,    // no further member: all were extracted, the cabinet is not
                // open, or the file table ends inside the file's damage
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
  // True when the header reads and every folder entry lies inside the file
  // with its data starting no further than the file's end.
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

  void CloseCabinet();

  const CabHeader& header() const { return header_; }
  const CabMemberInfo& memberInfo() const { return member_info_; }
  // 0-based file-table index of the member last extracted.
  uint32_t memberIndex() const { return next_member_ == 0 ? 0 : next_member_ - 1; }
  // The member's name as the cabinet gives it (one unit per byte, cut to 127).
  const std::u16string& memberName() const { return member_name_; }
  // The name it was written under inside the folder (see SafeMemberFileName).
  const std::u16string& memberFileName() const { return member_file_name_; }
  // folder + memberFileName() of the member last extracted into a folder.
  const std::u16string& memberPath() const { return member_path_; }

 private:
  bool BeginMember(bool first);
  bool LoadBlock();
  ExtractResult CopyMember(CabSink* sink);
  ExtractResult ExtractToFolder(bool first, const std::u16string& folder);
  ExtractResult ExtractToSink(bool first, CabSink& sink);

  std::unique_ptr<CabSource> source_;
  CabHeader header_;
  CabBlockStream stream_;
  bool stream_started_ = false;
  bool members_started_ = false;
  uint32_t next_file_ = 0;
  uint32_t next_member_ = 0;
  uint32_t position_ = 0;
  uint16_t compression_ = 0;
  CabBlock block_;
  std::vector<uint8_t> block_output_;
  size_t block_output_used_ = 0;
  CabMemberInfo member_info_;
  std::u16string member_name_;
  std::u16string member_file_name_;
  std::u16string member_path_;
};

}  // namespace halvex::cab
