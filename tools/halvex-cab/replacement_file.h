// The output of halvex-cab zero: written into a temporary file beside the
// destination (links resolved) and renamed over it only once it is whole,
// so that a failed rewrite leaves the destination as it was.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "shared/cab/cab_io.h"

namespace halvexcab {

class ReplacementFile : public halvex::cab::CabSink {
 public:
  ~ReplacementFile() override;

  // Null, with why set, when destination is the input file itself (after
  // resolving links) or the temporary file cannot be created.
  static std::unique_ptr<ReplacementFile> Begin(const std::string& destination, const std::string& input,
                                                std::string* why);

  bool Write(const uint8_t* data, size_t n) override;
  // Closes the temporary file and renames it over the destination.
  bool Commit();

 private:
  ReplacementFile(FILE* file, std::string temp, std::string destination)
      : file_(file), temp_(std::move(temp)), destination_(std::move(destination)) {}

  FILE* file_;
  std::string temp_;
  std::string destination_;
  bool committed_ = false;
};

}  // namespace halvexcab
