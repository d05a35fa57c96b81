/*
 * Lists, extracts and zeroes the members of a cabinet, turning the results of the shared cabinet
 * code into messages on stderr and an exit status. Listing and zeroing first read the header and
 * file table through one helper, while extraction leaves the whole walk to the shared extractor
 * and gathers failures in a callback. Zeroing marks members in a table parallel to the file table,
 * has the cabinet rebuilt into a temporary output, and commits that output only after the rebuild
 * succeeded. Members are counted from 0 inside and from 1 in arguments and messages.
 */
#include "tools/halvex-cab/cab_commands.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "shared/cab/cab_extract_all.h"
#include "shared/cab/cab_repair.h"
#include "shared/text/utf.h"
#include "tools/halvex-cab/replacement_file.h"

namespace halvexcab {
namespace {

using namespace halvex::cab;

// Indexed by the numeric value of RepairResult, so the order here must follow that enum. A new
// result needs its text at the same place.
const char* const kResultTexts[] = {
    "repaired",
    "the cabinet cannot be read",
    "the member table does not match the cabinet",
    "infected bytes lie in a folder compressed with a method that cannot be re-encoded",
    "a re-encoded block does not fit its data area",
    "a block to rewrite overlaps the cabinet's tables",
    "the output cannot be written",
    "a block to rewrite is damaged, or an infected member lies in no readable folder",
};

// Opens a cabinet and reads its header and file table, or says why not.
int OpenTable(const std::string& path, std::unique_ptr<CabSource>* source, CabHeader* header,
              std::vector<CabFileEntry>* entries) {
  *source = OpenFileSource(halvex::Utf8ToUtf16(path));
  if (*source == nullptr || ReadHeader(**source, header) != HeaderStatus::kOk) {
    std::fprintf(stderr, "halvex-cab: %s: not a cabinet\n", path.c_str());
    return kExitNotCabinet;
  }
  // On a damaged table the entries read so far stay in the vector. ListMembers prints them, and
  // the message gives their number.
  if (!ReadFileTable(**source, *header, entries)) {
    std::fprintf(stderr, "halvex-cab: %s: the file table is damaged after %zu members\n", path.c_str(),
                 entries->size());
    return kExitFailed;
  }
  return kExitOk;
}

// Turns a member number counted from 1 into an index from 0, and leaves index alone on failure.
// With 3 members, "3" gives 2, while "0", "4" and "2x" are refused.
bool ParseMemberNumber(const std::string& text, size_t count, size_t* index) {
  char* end = nullptr;
  const unsigned long n = std::strtoul(text.c_str(), &end, 10);
  // The empty text needs its own check, since strtoul stops at its terminator just as it does
  // after a good number.
  if (text.empty() || *end != '\0' || n == 0 || n > count) return false;
  *index = n - 1;
  return true;
}

}  // namespace

int ListMembers(const std::string& cabinet) {
  std::unique_ptr<CabSource> source;
  CabHeader header;
  std::vector<CabFileEntry> entries;
  const int status = OpenTable(cabinet, &source, &header, &entries);
  // Runs whatever the status is, so a cabinet with a damaged table still lists the members before
  // the damage. If the file is not a cabinet, there are no entries to print.
  for (const CabFileEntry& entry : entries) {
    std::printf("%u %s\n", entry.cbFile, halvex::Utf16ToUtf8(entry.name).c_str());
  }
  return status;
}

int ExtractMembers(const std::string& cabinet, const std::string& folder) {
  const std::u16string path = halvex::Utf8ToUtf16(cabinet);
  if (!CCabReader::IsCabinet(path)) {
    std::fprintf(stderr, "halvex-cab: %s: not a cabinet\n", cabinet.c_str());
    return kExitNotCabinet;
  }
  std::u16string out = halvex::Utf8ToUtf16(folder);
  if (out.empty() || (out.back() != u'/' && out.back() != u'\\')) out += u'/';
  int status = kExitOk;
  CabDamage damage;
  uint32_t extracted = 0;
  // The callback returns true even for a member that failed. The failure is kept in status, and a
  // later good member does not reset it.
  const bool valid = ExtractCabinetMembers(path, out, MemberFiles::kKeep, [&](const ExtractedMember& m) {
    // Counts incomplete and unwritable members too, so that the message about a damaged file table
    // can say how many members came before the damage.
    ++extracted;
    const std::string name = halvex::Utf16ToUtf8(m.name);
    if (m.result == ExtractResult::kShort) {
      std::fprintf(stderr, "halvex-cab: %s: member %u (%s) is incomplete\n", cabinet.c_str(), m.index + 1, name.c_str());
      status = kExitFailed;
    } else if (m.result == ExtractResult::kNotCreated) {
      std::fprintf(stderr, "halvex-cab: %s: member %u (%s) cannot be written\n", cabinet.c_str(), m.index + 1,
                   name.c_str());
      status = kExitFailed;
    }
    return true;
  }, &damage);
  if (!valid) {
    std::fprintf(stderr, "halvex-cab: %s: no folder of the cabinet can be read\n", cabinet.c_str());
    return kExitFailed;
  }
  if (damage.fileTable) {
    std::fprintf(stderr, "halvex-cab: %s: the file table is damaged after %u members\n", cabinet.c_str(), extracted);
  }
  if (damage.folders != 0) {
    std::fprintf(stderr, "halvex-cab: %s: %u folder(s) damaged\n", cabinet.c_str(), damage.folders);
  }
  if (damage.bound) {
    std::fprintf(stderr, "halvex-cab: %s: the members' data go past the bound of one cabinet\n", cabinet.c_str());
  }
  // Damage to the cabinet fails the command even when each reported member was written whole.
  return damage.any() ? kExitFailed : status;
}

int ZeroMembers(const std::string& cabinet, const std::string& output, const std::vector<std::string>& numbers) {
  std::unique_ptr<CabSource> source;
  CabHeader header;
  std::vector<CabFileEntry> entries;
  const int status = OpenTable(cabinet, &source, &header, &entries);
  // A partly read table is enough for listing but not here: the rebuild needs an entry for every
  // member of the cabinet.
  if (status != kExitOk) return status;
  std::vector<CabMemberInfo> members(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) members[i].size = entries[i].cbFile;
  for (const std::string& number : numbers) {
    size_t index = 0;
    // All numbers are checked before the output is begun, so a wrong one creates no temporary
    // file. A number given twice just sets the same mark again.
    if (!ParseMemberNumber(number, members.size(), &index)) {
      std::fprintf(stderr, "halvex-cab: %s: no member %s (it has %zu)\n", cabinet.c_str(), number.c_str(),
                   members.size());
      return kExitFailed;
    }
    members[index].infected = 1;
  }
  std::string why;
  auto sink = ReplacementFile::Begin(output, cabinet, &why);
  if (sink == nullptr) {
    std::fprintf(stderr, "halvex-cab: %s: %s\n", output.c_str(), why.c_str());
    return kExitFailed;
  }
  CCabRepair repair;
  RepairOutcome outcome = repair.Rebuild(*source, members.data(), members.size(), *sink);
  // Commit runs only after a full rebuild. On every other path the sink's destructor removes the
  // temporary file and the destination stays as it was.
  if (outcome.result == RepairResult::kRepaired && !sink->Commit()) outcome.result = RepairResult::kOutputFailed;
  if (outcome.result != RepairResult::kRepaired) {
    std::fprintf(stderr, "halvex-cab: %s: not rewritten: %s", cabinet.c_str(),
                 kResultTexts[static_cast<int>(outcome.result)]);
    if (outcome.uncleanedMember != kNoMemberIndex) std::fprintf(stderr, " (member %u)", outcome.uncleanedMember + 1);
    std::fprintf(stderr, "\n");
    return kExitFailed;
  }
  std::printf("%u blocks rewritten%s\n", outcome.blocksRewritten, outcome.newLayout ? ", the cabinet laid out anew" : "");
  return kExitOk;
}

}  // namespace halvexcab
