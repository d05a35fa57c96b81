/*
 * Drives CCabReader through a cabinet: the source is validated and opened, and its members are
 * extracted one by one, each passed to the callback before the next is begun.
 */
#include "app/scanning/cab/cab_extract_all.h"

namespace halvex::cab {

bool ExtractCabinetMembers(const std::u16string& path, const std::u16string& folder, MemberFiles files,
                           const std::function<bool(const ExtractedMember&)>& on_member) {
  std::unique_ptr<CabSource> source = OpenFileSource(path);
  return source && ExtractCabinetMembers(std::move(source), folder, files, on_member);
}

bool ExtractCabinetMembers(std::unique_ptr<CabSource> source, const std::u16string& folder, MemberFiles files,
                           const std::function<bool(const ExtractedMember&)>& on_member) {
  if (!source || !CCabReader::ValidateCabinet(*source)) return false;
  CCabReader reader;
  if (!reader.OpenCabinet(std::move(source))) return false;
  for (uint32_t i = 0; i < reader.header().cFiles; ++i) {
    ExtractedMember member;
    member.result = i == 0 ? reader.ExtractFirst(folder) : reader.ExtractNext(folder);
    // The file table can end early, so cFiles is only an upper bound; the function still returns
    // true.
    if (member.result == ExtractResult::kNoMember) break;
    member.index = reader.memberIndex();
    member.name = reader.memberName();
    member.path = reader.memberPath();
    member.info = reader.memberInfo();
    const bool go_on = on_member(member);
    // Runs before go_on is tested, so the last file is removed even when the callback stops the
    // loop.
    if (files == MemberFiles::kDeleteAfterCallback && !member.path.empty()) RemoveFile(member.path);
    if (!go_on) break;
  }
  reader.CloseCabinet();
  return true;
}

}  // namespace halvex::cab
