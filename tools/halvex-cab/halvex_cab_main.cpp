// halvex-cab: the scanner's cabinet reader and rewrite on the command line.
//   halvex-cab list CAB             one line per member: size, a blank, name
//   halvex-cab extract CAB DIR      every member into DIR, by the reader's rules;
//                                   exit 1 when anything in CAB is damaged
//   halvex-cab zero CAB OUT N...    CAB rewritten into OUT with members N... zeroed;
//                                   OUT (never CAB itself) is replaced only when whole
#include <cstdio>
#include <string>
#include <vector>

#include "tools/halvex-cab/cab_commands.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: halvex-cab list CAB\n"
               "       halvex-cab extract CAB DIR\n"
               "       halvex-cab zero CAB OUT N...   (members numbered from 1 in file-table order)\n");
  return halvexcab::kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "list") return halvexcab::ListMembers(args[1]);
  if (args.size() == 3 && args[0] == "extract") return halvexcab::ExtractMembers(args[1], args[2]);
  if (args.size() >= 3 && args[0] == "zero") {
    return halvexcab::ZeroMembers(args[1], args[2], std::vector<std::string>(args.begin() + 3, args.end()));
  }
  return Usage();
}
