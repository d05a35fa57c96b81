/*
 * Unpacks a cabinet member by member. The source is validated, handed to a reader, and each member
 * is written to the folder, reported to the callback and, if asked, deleted. When files are kept,
 * a set of case-folded names used so far keeps one member from overwriting another.
 */
#include "shared/cab/cab_extract_all.h"

#include <string>

namespace halvex::cab {
namespace {

// Only a to z are folded; other letters must match exactly to count as the same name.
std::u16string CaseFolded(const std::u16string& name) {
  std::u16string folded = name;
  for (char16_t& unit : folded) {
    if (unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - (u'a' - u'A'));
  }
  return folded;
}

std::u16string Number(uint32_t n) {
  const std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace

// After "A.TXT" is taken, "a.txt" becomes "a~2.txt", and a third "a.txt" becomes "a~3.txt".
std::u16string DistinctFileName(const std::u16string& name, std::set<std::u16string>* used) {
  if (used->insert(CaseFolded(name)).second) return name;
  const size_t dot = name.rfind(u'.');
  // A leading dot does not start an extension, so a repeated ".cfg" becomes ".cfg~2".
  const size_t cut = dot == std::u16string::npos || dot == 0 ? name.size() : dot;
  const std::u16string extension = name.substr(cut);
  for (uint32_t n = 2;; ++n) {
    const std::u16string suffix = u"~" + Number(n) + extension;
    std::u16string stem = name.substr(0, cut);
    // The stem is shortened, not the suffix, so the number and extension survive the length limit.
    if (stem.size() + suffix.size() > kMaxMemberName) stem.resize(kMaxMemberName > suffix.size() ? kMaxMemberName - suffix.size() : 0);
    const std::u16string candidate = stem + suffix;
    if (used->insert(CaseFolded(candidate)).second) return candidate;
  }
}

bool ExtractCabinetMembers(const std::u16string& path, const std::u16string& folder, MemberFiles files,
                           const std::function<bool(const ExtractedMember&)>& on_member, CabDamage* damage) {
  std::unique_ptr<CabSource> source = OpenFileSource(path);
  return source && ExtractCabinetMembers(std::move(source), folder, files, on_member, damage);
}

bool ExtractCabinetMembers(std::unique_ptr<CabSource> source, const std::u16string& folder, MemberFiles files,
                           const std::function<bool(const ExtractedMember&)>& on_member, CabDamage* damage) {
  // Validation only borrows the source; ownership passes to the reader afterwards.
  if (!source || !CCabReader::ValidateCabinet(*source)) return false;
  CCabReader reader;
  if (!reader.OpenCabinet(std::move(source))) return false;
  std::set<std::u16string> used;
  for (bool first = true; reader.BeginMember(first); first = false) {
    ExtractedMember member;
    const std::u16string file_name =
        files == MemberFiles::kKeep ? DistinctFileName(reader.memberFileName(), &used) : reader.memberFileName();
    member.result = reader.WriteMember(folder, file_name);
    member.index = reader.memberIndex();
    member.name = reader.memberName();
    member.path = reader.memberPath();
    member.info = reader.memberInfo();
    const bool go_on = on_member(member);
    // Deletion comes before the stop check, so the last file is removed even when the callback
    // ends the run.
    if (files == MemberFiles::kDeleteAfterCallback && !member.path.empty()) RemoveFile(member.path);
    if (!go_on) break;
  }
  if (damage != nullptr) *damage = reader.damage();
  reader.CloseCabinet();
  return true;
}

}  // namespace halvex::cab
