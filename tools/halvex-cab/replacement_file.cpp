/*
 * Builds an output file under a temporary name and puts it in place with one rename. Begin
 * resolves both paths, refuses the input as destination and opens the temporary file; Write
 * appends to it; Commit must come last, and Write fails after it. An object destroyed without a
 * successful Commit deletes its temporary file.
 */
#include "tools/halvex-cab/replacement_file.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <vector>

namespace halvexcab {
namespace fs = std::filesystem;

std::unique_ptr<ReplacementFile> ReplacementFile::Begin(const std::string& destination, const std::string& input,
                                                        std::string* why) {
  std::error_code ec;
  const fs::path target = fs::weakly_canonical(destination, ec);
  if (ec) {
    *why = "cannot be resolved";
    return nullptr;
  }
  const fs::path source = fs::weakly_canonical(input, ec);
  // Comparing paths misses hard links; equivalent finds those, as it compares the files
  // themselves.
  if (!ec && (target == source || fs::equivalent(target, source, ec))) {
    *why = "is the input cabinet";
    return nullptr;
  }
  // The same folder keeps the rename within one file system. For /d/out.cab the pattern is
  // /d/.out.cab.XXXXXX.
  const std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  std::vector<char> temp(pattern.begin(), pattern.end());
  temp.push_back('\0');
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    *why = "cannot be created";
    return nullptr;
  }
  // The file keeps the destination's mode, or takes the usual one for a new file.
  struct stat existing;
  mode_t mode = 0;
  if (stat(target.c_str(), &existing) == 0) {
    mode = existing.st_mode & 07777;
  } else {
    // The mask can be read only by setting it, so it is put back at once. With mask 022 a new file
    // gets 0644.
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  fchmod(fd, mode);
  FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    close(fd);
    unlink(temp.data());
    *why = "cannot be created";
    return nullptr;
  }
  return std::unique_ptr<ReplacementFile>(new ReplacementFile(file, temp.data(), target.string()));
}

ReplacementFile::~ReplacementFile() {
  if (file_ != nullptr) std::fclose(file_);
  if (!committed_) unlink(temp_.c_str());
}

bool ReplacementFile::Write(const uint8_t* data, size_t n) {
  return file_ != nullptr && (n == 0 || std::fwrite(data, 1, n, file_) == n);
}

bool ReplacementFile::Commit() {
  if (file_ == nullptr) return false;
  // The data must reach the disk before the rename makes them visible.
  const bool flushed = std::fflush(file_) == 0 && fsync(fileno(file_)) == 0;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!flushed || !closed) return false;
  committed_ = std::rename(temp_.c_str(), destination_.c_str()) == 0;
  return committed_;
}

}  // namespace halvexcab
