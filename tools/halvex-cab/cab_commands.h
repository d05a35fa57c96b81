// The subcommands of halvex-cab. Each returns the process exit status:
// 0 done, 1 a failure (said on stderr), 2 the file is not a cabinet.
#pragma once

#include <string>
#include <vector>

namespace halvexcab {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitNotCabinet = 2;

int ListMembers(const std::string& cabinet);
int ExtractMembers(const std::string& cabinet, const std::string& folder);
int ZeroMembers(const std::string& cabinet, const std::string& output, const std::vector<std::string>& numbers);

}  // namespace halvexcab
