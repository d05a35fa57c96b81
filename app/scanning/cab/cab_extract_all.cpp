#include "app/scanning/cab/cab_extract_all.h"

namespace halvex::cab {

bool ExtractCabinetMembers(const std::u16string& path, const std::u16string& folder, MemberFiles files,
                           const std::function<bool(const ExtractedMember&)>& on_member) {
  if (!CCabReader::ValidateCabinet(path)) return false;
  CCabReader reader;
  if (!reader.OpenCabinet(path)) return false;
  for (uint32_t i = 0; i < reader.header().cFiles; ++i) {
    ExtractedMember member;
    member.result = i == 0 ? reader.ExtractFirst(folder) : reader.ExtractNext(folder);
    if (member.result == ExtractResult::kNoMember) break;
    member.index = reader.memberIndex();
    member.name = reader.memberName();
    member.path = reader.memberPath();
    member.info = reader.memberInfo();
    const bool go_on = on_member(member);
    if (files == MemberFiles::kDeleteAfterCallback && !member.path.empty()) RemoveFile(member.path);
    if (!go_on) break;
  }
  reader.CloseCabinet();
  return true;
}

}  // namespace halvex::cab
