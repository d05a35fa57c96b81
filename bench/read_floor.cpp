// halvex-read-floor [--threads N] PATH...: the floor of the scan-throughput
// benchmarks. Walks the paths as halvex-scan does, hands the files to N
// workers as halvex-scan does (N = 1: on the walking thread) and only opens
// each file, reads its first 2,048 bytes and closes it.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tools/halvex-scan/ordered_pool.h"
#include "tools/halvex-scan/path_walk.h"
#include "tools/halvex-scan/scan_report.h"

namespace {

class CReadWorker : public CPathWorker {
 public:
  void Visit(const char* path, CScanReport&, ScanCounts& counts) override {
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return;
    ++counts.scanned;
    if (read(fd, buffer_, sizeof buffer_) < 0) ++counts.errors;
    close(fd);
  }

 private:
  unsigned char buffer_[2048];
};

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  long threads = 1;
  if (argc > 2 && strcmp(argv[1], "--threads") == 0) {
    threads = strtol(argv[2], nullptr, 10);
    first = 3;
  }
  if (first >= argc || threads < 1 || threads > 256) {
    fprintf(stderr, "usage: halvex-read-floor [--threads N] PATH...\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::unique_ptr<CPathWorker>> workers;
  for (long i = 0; i < threads; ++i) workers.push_back(std::make_unique<CReadWorker>());
  CPrintedReport report;
  COrderedPool pool(std::move(workers), report);
  WalkPaths(std::vector<std::string>(argv + first, argv + argc), pool);
  const ScanCounts counts = pool.Finish();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  printf("Scanned files: %zu\nTime: %.3f sec\n", counts.scanned, seconds);
  return 0;
}
