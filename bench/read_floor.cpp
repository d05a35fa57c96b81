// halvex-read-floor PATH...: the floor of the scan-throughput benchmark.
// Walks the paths as halvex-scan does and only opens each file, reads its
// first 2,048 bytes and closes it.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/halvex-scan/path_walk.h"

namespace {

class CReadVisitor : public CPathVisitor {
 public:
  void VisitFile(const std::string& path) override {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return;
    ++files_;
    if (read(fd, buffer_, sizeof buffer_) > 0) ++read_;
    close(fd);
  }
  void ReportError(const std::string&, const std::string&) override {}
  size_t files() const { return files_; }

 private:
  unsigned char buffer_[2048];
  size_t files_ = 0;
  size_t read_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: halvex-read-floor PATH...\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  CReadVisitor visitor;
  WalkPaths(std::vector<std::string>(argv + 1, argv + argc), visitor);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  printf("Scanned files: %zu\nTime: %.3f sec\n", visitor.files(), seconds);
  return 0;
}
