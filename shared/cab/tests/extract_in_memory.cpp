/*
 * Opens a cabinet from memory, walks its members with one ExtractFirst and then ExtractNext until
 * the reader reports no member, and gives each a fresh sink. MemberBytes keeps only the contents.
 */
#include "shared/cab/tests/extract_in_memory.h"

#include <memory>

namespace cabtest {

using namespace halvex::cab;

std::vector<Extracted> ExtractInMemory(const std::string& cabinet) {
  auto source = std::make_unique<MemorySource>(reinterpret_cast<const uint8_t*>(cabinet.data()), cabinet.size());
  CCabReader reader;
  std::vector<Extracted> members;
  // A cabinet that does not open gives an empty list, just as one without members does.
  if (!reader.OpenCabinet(std::move(source))) return members;
  for (uint32_t i = 0;; ++i) {
    MemorySink sink;
    const ExtractResult result = i == 0 ? reader.ExtractFirst(sink) : reader.ExtractNext(sink);
    if (result == ExtractResult::kNoMember) break;
    // A member that fails is still listed, with its result.
    members.push_back({result, std::string(sink.bytes().begin(), sink.bytes().end()), reader.memberInfo(),
                       reader.memberName()});
  }
  return members;
}

std::vector<std::string> MemberBytes(const std::string& cabinet) {
  std::vector<std::string> out;
  for (const Extracted& member : ExtractInMemory(cabinet)) out.push_back(member.bytes);
  return out;
}

}  // namespace cabtest
