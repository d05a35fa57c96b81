// Runs CCabReader over a cabinet held in memory and collects every member.
#pragma once

#include <string>
#include <vector>

#include "shared/cab/cab_reader.h"

namespace cabtest {

struct Extracted {
  halvex::cab::ExtractResult result;
  std::string bytes;
  halvex::cab::CabMemberInfo info;
  std::u16string name;
};

std::vector<Extracted> ExtractInMemory(const std::string& cabinet);

// Just the members' bytes.
std::vector<std::string> MemberBytes(const std::string& cabinet);

}  // namespace cabtest
