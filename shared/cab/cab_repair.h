// CCabRepair: rewrites a cabinet with the bytes of its infected members
// replaced by zero bytes. Each member's bytes are found as the reader finds
// them: in folder iFolder, from uoffFolderStart on. Only blocks whose output
// changes are re-encoded (MSZIP recompressed, stored data zeroed) and get a
// new checksum; in an MSZIP folder whose blocks refer back into earlier
// output, a later block is re-encoded too when its decoding depends on the
// zeroed bytes. Every block keeps its cbUncomp, so the file table stays as
// it was.
//
// Where every re-encoded block fits its old data area the rewrite keeps the
// layout: every offset and every other byte of the file stay as they were.
// Otherwise (incompressible data, blocks shared between folders or lying
// over the tables) the cabinet is written anew: header, folder table with
// new coffCabStart values, the file table unchanged, then each folder's
// blocks, re-encoded ones at their new sizes; bytes outside the tables and
// the blocks are not carried over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/cab/cab_block_stream.h"
#include "shared/cab/cab_io.h"
#include "shared/cab/cab_layout.h"
#include "shared/cab/cab_reader.h"

namespace halvex::cab {

enum class RepairResult {
  kRepaired,
  kUnreadable,           // the cabinet cannot be opened, or its header is damaged
  kMemberTableMismatch,  // the member table does not match the cabinet's file table
  kUnsupportedCompression,  // infected bytes lie in a folder that is neither stored nor MSZIP
  kBlockDoesNotFit,      // a re-encoded MSZIP block is larger than its data area
  kDamagedLayout,        // a block to rewrite overlaps the header or the tables
  kOutputFailed,         // the output could not be created or written
  kDamagedData,          // a block to rewrite does not decode, or an infected member lies in no readable folder
};

constexpr uint32_t kNoMemberIndex = UINT32_MAX;

struct RepairOutcome {
  RepairResult result = RepairResult::kUnreadable;
  // When the result is not kRepaired: the 0-based index of an infected
  // member that stays uncleaned because of it (kNoMemberIndex if none applies).
  uint32_t uncleanedMember = kNoMemberIndex;
  uint32_t blocksRewritten = 0;
  bool newLayout = false;  // blocks changed size: the tables' offsets were rewritten too
  std::u16string outputPath;  // set by RepairCabinet
};

class CCabRepair {
 public:
  // Writes the rewrite of source into sink. members: one entry per member in
  // file-table order (sizes must match the file table; infected flags say
  // what to zero). On a failure the sink holds a partial file to discard.
  RepairOutcome Rebuild(CabSource& source, const CabMemberInfo* members, size_t count, CabSink& sink);

 private:
  struct Range {
    uint64_t begin;
    uint64_t end;
    uint32_t member;
  };
  // A CFDATA record of a folder and, when it changes, its new bytes.
  struct PlannedBlock {
    uint64_t begin;
    uint64_t end;
    std::vector<uint8_t> raw;  // empty: copied as it is
  };

  bool CheckMemberTable(const CabMemberInfo* members, size_t count);
  RepairResult CollectInfectedRanges(const CabMemberInfo* members, size_t count, RepairOutcome* outcome);
  RepairResult PlanFolder(uint32_t folder, RepairOutcome* outcome);
  uint32_t ZeroInfected(uint32_t folder, uint64_t block_start, std::vector<uint8_t>* output) const;
  bool OverlapsTables(uint64_t begin, uint64_t end) const;
  bool PatchesShareBlocks() const;
  bool KeepsLayout() const;
  bool CanWriteNewLayout() const;
  RepairResult ReencodeBlock(const CabBlock& block, const std::vector<uint8_t>& output, std::vector<uint8_t>* raw);
  bool CopySourceRange(uint64_t begin, uint64_t end, CabSink& sink);
  bool WriteSameLayout(CabSink& sink);
  bool WriteNewLayout(CabSink& sink);

  CabSource* source_ = nullptr;
  CabHeader header_;
  std::vector<CabFileEntry> entries_;
  std::vector<CabFolderEntry> folders_;
  uint64_t file_table_end_ = 0;
  std::vector<std::vector<Range>> infected_;       // per folder
  std::vector<std::vector<PlannedBlock>> plans_;   // per folder, every block read
  std::vector<bool> folder_whole_;                 // all cCFData blocks were read
  bool resized_ = false;                           // a re-encoded block needs another size
  MszipHistory new_history_;
};

// Rebuilds the cabinet at path into temp_folder + its file name (the text
// after the last "\" or "/"), creating temp_folder when it is missing. On a
// failure no output file is left behind and the cabinet is untouched.
RepairOutcome RepairCabinet(const std::u16string& path, const CabMemberInfo* members, size_t count,
                            const std::u16string& temp_folder);

}  // namespace halvex::cab
