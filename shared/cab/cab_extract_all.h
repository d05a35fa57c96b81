// Extracts every member of a cabinet into a folder, one at a time, and hands
// each one to a callback: what a command-line scan or extraction needs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "shared/cab/cab_reader.h"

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
  kKeep,                 // members whose names flatten to one file name (case
                         // ignored) are kept apart as NAME~2.EXT, NAME~3.EXT, ...
};

// Returns false when path is not a cabinet that validates (nothing is
// extracted; scan it as one file). The callback returns false to stop early.
// damage, when given, receives what the reader found damaged.
bool ExtractCabinetMembers(const std::u16string& path, const std::u16string& folder, MemberFiles files,
                           const std::function<bool(const ExtractedMember&)>& on_member,
                           CabDamage* damage = nullptr);
// The same for a cabinet read from source.
bool ExtractCabinetMembers(std::unique_ptr<CabSource> source, const std::u16string& folder, MemberFiles files,
                           const std::function<bool(const ExtractedMember&)>& on_member,
                           CabDamage* damage = nullptr);

// name, or when a name already taken (case ignored) is in used, the first
// free NAME~N.EXT; the name returned is added to used.
std::u16string DistinctFileName(const std::u16string& name, std::set<std::u16string>* used);

}  // namespace halvex::cab
