// halvex-scan: the desktop scanner on the handset's matcher and store.
//
//   halvex-scan [--store VOLUME | --script FILE] [--all-files]
//               [--extract-cabinets] [--threads N] [--service-ini FILE] PATH...
//
// Prints "PATH: NAME FOUND" per detection and a summary; exit status 0
// when nothing was found, 1 when something was, 2 on an error. The lines
// come in walk order whatever the number of threads.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "shared/service_settings/portable_file.h"
#include "shared/text/utf.h"
#include "tools/halvex-defs/store_build.h"
#include "tools/halvex-defs/tool_settings.h"
#include "tools/halvex-scan/key_filter.h"
#include "tools/halvex-scan/key_filter_cache.h"
#include "tools/halvex-scan/ordered_pool.h"
#include "tools/halvex-scan/path_walk.h"
#include "tools/halvex-scan/scan_report.h"
#include "tools/halvex-scan/scan_worker.h"

namespace {

constexpr int kClean = 0;
constexpr int kFound = 1;
constexpr int kError = 2;
constexpr size_t kMaxThreads = 256;

const char kUsage[] =
    "usage: halvex-scan (--store VOLUME | --script FILE) [--all-files] [--extract-cabinets]\n"
    "                   [--threads N] [--service-ini FILE] PATH...\n"
    "  --store VOLUME      scan against an existing definition store (HalvexDB.cdb)\n"
    "  --script FILE       build a temporary store from a definition script first\n"
    "  --all-files         scan every file (default: names ending in exe or dll, and cabinets)\n"
    "  --extract-cabinets  scan the members of cabinets one by one (a detection prints\n"
    "                      as CAB>>MEMBER: NAME FOUND)\n"
    "  --threads N         scan on N threads (default: one per core)\n"
    "  --service-ini FILE  scrambling byte of the script (default: the built-in one)\n";

struct Options {
  std::string store;
  std::string script;
  std::string service_ini;
  bool all_files = false;
  bool extract_cabinets = false;
  size_t threads = 0;  // 0: one per core
  std::vector<std::string> paths;
};

int Fail(const std::string& message) {
  fprintf(stderr, "halvex-scan: %s\n", message.c_str());
  return kError;
}

bool ParseOptions(int argc, char** argv, Options* o, std::string* error) {
  std::string threads = "default";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    std::string* value = a == "--store" ? &o->store : a == "--script" ? &o->script
                         : a == "--service-ini" ? &o->service_ini : a == "--threads" ? &threads : nullptr;
    if (value) {
      if (i + 1 >= argc) {
        *error = a + " needs a value";
        return false;
      }
      *value = argv[++i];
    } else if (a == "--all-files") {
      o->all_files = true;
    } else if (a == "--extract-cabinets") {
      o->extract_cabinets = true;
    } else if (a == "--") {
      for (++i; i < argc; ++i) o->paths.push_back(argv[i]);
    } else if (a.size() > 1 && a[0] == '-') {
      *error = "unknown option " + a;
      return false;
    } else {
      o->paths.push_back(a);
    }
  }
  if (threads != "default") {
    char* end = nullptr;
    const unsigned long n = strtoul(threads.c_str(), &end, 10);
    if (threads.empty() || *end || n < 1 || n > kMaxThreads || threads[0] == '-') {
      *error = "--threads takes a number from 1 to " + std::to_string(kMaxThreads);
      return false;
    }
    o->threads = n;
  }
  if (o->store.empty() == o->script.empty()) {
    *error = "give either --store VOLUME or --script FILE";
    return false;
  }
  if (o->paths.empty()) {
    *error = "nothing to scan: give at least one PATH";
    return false;
  }
  return true;
}

// A folder of our own under TMPDIR, removed with its contents at the end.
class CTemporaryFolder {
 public:
  ~CTemporaryFolder() {
    if (!folder_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(folder_, ec);
    }
  }
  bool Make(std::string* error) {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/halvex-scan-XXXXXX";
    if (!mkdtemp(pattern.data())) {
      *error = "cannot make a temporary folder";
      return false;
    }
    folder_ = pattern;
    return true;
  }
  const std::string& path() const { return folder_; }

 private:
  std::string folder_;
};

// A store built from a script in a temporary folder, removed at the end.
class CTemporaryStore {
 public:
  bool Build(const std::string& script, uint8_t mask, std::string* error) {
    if (!folder_.Make(error)) return false;
    volume_ = folder_.path() + "/HalvexDB.cdb";
    if (halvex::FileSizeU16(halvex::Utf8ToUtf16(script).c_str()) < 0) {
      *error = script + ": cannot open the script";
      return false;
    }
    return BuildStoreFile(script, volume_, mask, error);
  }
  const std::string& volume() const { return volume_; }

 private:
  CTemporaryFolder folder_;
  std::string volume_;
};

// One worker per thread, each with its own store connection and folder
// for cabinet members (members_root/wN).
bool MakeWorkers(const std::string& volume, const Options& options, const std::string& members_root,
                 const CKeyFilter* filter, std::vector<std::unique_ptr<CPathWorker>>* workers, std::string* error) {
  size_t threads = options.threads;
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  for (size_t i = 0; i < threads; ++i) {
    std::string members;
    if (!members_root.empty()) {
      members = members_root + "/w" + std::to_string(i);
      if (mkdir(members.c_str(), 0700) != 0) {
        *error = "cannot make a folder for cabinet members";
        return false;
      }
    }
    std::unique_ptr<CScanWorker> worker = CScanWorker::Open(volume, options.all_files, members, filter);
    if (!worker) {
      *error = volume + ": not a definition store";
      return false;
    }
    workers->push_back(std::move(worker));
  }
  return true;
}

void PrintSummary(size_t known, const PathWalkCounts& walk, const ScanCounts& scan, double seconds) {
  const size_t errors = walk.errors + scan.errors;
  printf("\n----------- SCAN SUMMARY -----------\n");
  printf("Known viruses: %zu\n", known);
  printf("Scanned directories: %zu\n", walk.folders);
  printf("Scanned files: %zu\n", scan.scanned);
  printf("Infected files: %zu\n", scan.found);
  if (errors) printf("Total errors: %zu\n", errors);
  const long whole = static_cast<long>(seconds);
  printf("Time: %.3f sec (%ld m %ld s)\n", seconds, whole / 60, whole % 60);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
    fputs(kUsage, stdout);
    return kClean;
  }
  if (!ParseOptions(argc, argv, &options, &error)) {
    Fail(error);
    fputs(kUsage, stderr);
    return kError;
  }
  const auto start = std::chrono::steady_clock::now();
  CTemporaryStore temporary;
  std::string volume = options.store;
  if (!options.script.empty()) {
    uint8_t mask = 0;
    if (!LoadScrambleKey(options.service_ini, &mask, &error) || !temporary.Build(options.script, mask, &error)) {
      return Fail(error);
    }
    volume = temporary.volume();
  }
  // Unlike the handset, the scanner never creates a store where none is.
  if (halvex::FileSizeU16(halvex::Utf8ToUtf16(volume).c_str()) <= 0) return Fail(volume + ": no definition store");
  CTemporaryFolder members;
  if (options.extract_cabinets && !members.Make(&error)) return Fail(error);
  CKeyFilter filter;
  std::vector<std::unique_ptr<CPathWorker>> workers;
  if (!MakeWorkers(volume, options, members.path(), &filter, &workers, &error)) return Fail(error);

  // The key filter, and with it the summary's count, takes a pass over the
  // whole key index: it is built beside the scan, not before the first file,
  // and kept for the next run of an unchanged store, which reads it before
  // the first file instead (a store made from a script is gone after the
  // run: nothing is kept of it).
  uint64_t count = 0;
  const CKeyFilterCache cache(volume, CKeyFilterCache::UserFolder());
  const bool keep = options.script.empty();
  std::thread filling;
  if (!keep || !cache.Load(&filter, &count)) {
    filling = std::thread([&] {
      if (keep) {
        cache.BuildAndKeep(&filter, &count);
      } else {
        filter.Build(halvex::Utf8ToUtf16(volume), &count);
      }
    });
  }
  CPrintedReport report;
  COrderedPool pool(std::move(workers), report);
  const PathWalkCounts walk = WalkPaths(options.paths, pool);
  const ScanCounts scan = pool.Finish();
  if (filling.joinable()) filling.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  PrintSummary(static_cast<size_t>(count), walk, scan, seconds);
  if (walk.errors || scan.errors) return kError;
  return scan.found ? kFound : kClean;
}
