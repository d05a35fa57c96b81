// Extracts every member of a cabinet into a folder, one at a time, and hands
// each one to a callback: what a command-line scan or extraction needs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/scanning/cab/cab_reader.h"

namespace halvex::cab {

struct ExtractedMember {
  uint32_t index = 0;       // 0-based, file-table order
  std::u16string name;      // as in the cabinet
  std::u16string path;      // the file written; empty when none was (size 0, or not created)
  CabMemberInfo info;
  ExtractResult result = ExtractResult::kNoMember;
};

enum class MemberFiles {
  kDeleteAfterCallback,  // scan-and-delete: each file is gone once its callback returns
  kKeep,
};

// Returns false when path is not a cabinet that validates (nothing is
// extracted; scan it as one file). The callback returns false to stop early.
bool ExtractCabinetMembers(const std::u16string& path, const std::u16string& folder, MemberFiles files,
                           const std::function<bool(const ExtractedMember&)>& on_member);
// The same for a cabinet read from source.
bool ExtractCabinetMembers(std::unique_ptr<CabSource> source, const std::u16string& folder, MemberFiles files,
                           const std::function<bool(const ExtractedMember&)>& on_member);

}  // namespace halvex::cab
