// halvex-scan: the desktop scanner on the handset's matcher and store.
//
//   halvex-scan [--store VOLUME | --script FILE] [--all-files]
//               [--extract-cabinets] [--service-ini FILE] PATH...
//
// Prints "PATH: NAME FOUND" per detection and a summary; exit status 0
// when nothing was found, 1 when something was, 2 on an error.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <filesystem>
#include <string>
#include <vector>

#include "app/scanning/cab/cab_extract_all.h"
#include "shared/service_settings/portable_file.h"
#include "shared/text/utf.h"
#include "shared/virusdb/signature_rules.h"
#include "shared/virusdb/store_schema.h"
#include "shared/virusdb/store_listing.h"
#include "shared/virusdb/virus_db.h"
#include "tools/halvex-defs/store_build.h"
#include "tools/halvex-defs/tool_settings.h"
#include "tools/halvex-scan/cabinet_source.h"
#include "tools/halvex-scan/file_scan.h"
#include "tools/halvex-scan/path_walk.h"

namespace {

constexpr int kClean = 0;
constexpr int kFound = 1;
constexpr int kError = 2;

const char kUsage[] =
    "usage: halvex-scan (--store VOLUME | --script FILE) [--all-files] [--extract-cabinets]\n"
    "                   [--service-ini FILE] PATH...\n"
    "  --store VOLUME      scan against an existing definition store (HalvexDB.cdb)\n"
    "  --script FILE       build a temporary store from a definition script first\n"
    "  --all-files         scan every file (default: names ending in exe or dll, and cabinets)\n"
    "  --extract-cabinets  scan the members of cabinets one by one (a detection prints\n"
    "                      as CAB>>MEMBER: NAME FOUND)\n"
    "  --service-ini FILE  scrambling byte of the script (default: the built-in one)\n";

struct Options {
  std::string store;
  std::string script;
  std::string service_ini;
  bool all_files = false;
  bool extract_cabinets = false;
  std::vector<std::string> paths;
};

int Fail(const std::string& message) {
  fprintf(stderr, "halvex-scan: %s\n", message.c_str());
  return kError;
}

bool ParseOptions(int argc, char** argv, Options* o, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    std::string* value = a == "--store" ? &o->store : a == "--script" ? &o->script
                         : a == "--service-ini" ? &o->service_ini : nullptr;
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

class CScanVisitor : public CPathVisitor {
 public:
  // members_folder: where cabinet members are extracted one at a time
  // (empty: cabinets are scanned as one file).
  CScanVisitor(CVirusDB& db, bool all_files, std::string members_folder)
      : scanner_(db, all_files, !members_folder.empty()), members_folder_(std::move(members_folder)) {}

  void VisitFile(const std::string& path) override {
    char16_t name[virusdb::kNameUnits];
    int error = 0;
    const FileScanResult result = scanner_.Scan(path.c_str(), name, &error);
    if (result == FileScanResult::kNotSelected) return;
    if (result == FileScanResult::kCabinet) {
      ++scanned_;
      ScanCabinetMembers(path);
      return;
    }
    if (Tell(path, result, name, error)) ++scanned_;
  }
  void ReportError(const std::string& path, const std::string& what) override {
    fflush(stdout);
    fprintf(stderr, "%s: %s ERROR\n", path.c_str(), what.c_str());
  }

  size_t scanned() const { return scanned_; }
  size_t found() const { return found_; }
  size_t errors() const { return errors_; }

 private:
  // Prints and counts a detection or a file that could not be read (an
  // error, not a scanned file); shown is the path or CABINET>>MEMBER.
  // False when the file could not be read.
  bool Tell(const std::string& shown, FileScanResult result, const char16_t* name, int error) {
    if (result == FileScanResult::kUnreadable) {
      ++errors_;
      ReportError(shown, strerror(error));
      return false;
    }
    if (result == FileScanResult::kFound) {
      ++found_;
      printf("%s: %s FOUND\n", shown.c_str(), halvex::Utf16ToUtf8(name).c_str());
    }
    return true;
  }

  // A cabinet read through its descriptor, so its path keeps its own bytes;
  // one that does not validate is scanned as one file.
  void ScanCabinetMembers(const std::string& path) {
    const int fd = scanner_.TakeCabinet();
    char16_t name[virusdb::kNameUnits];
    int error = 0;
    const bool extracted = halvex::cab::ExtractCabinetMembers(
        std::make_unique<CDescriptorCabSource>(fd), halvex::Utf8ToUtf16(members_folder_ + "/"),
        halvex::cab::MemberFiles::kDeleteAfterCallback, [&](const halvex::cab::ExtractedMember& member) {
          if (member.path.empty()) return true;
          const FileScanResult result = scanner_.ScanMember(halvex::Utf16ToUtf8(member.path).c_str(), name, &error);
          Tell(path + ">>" + halvex::Utf16ToUtf8(member.name), result, name, error);
          return true;
        });
    if (!extracted && !Tell(path, scanner_.ScanOpenFile(fd, name, &error), name, error)) --scanned_;
    close(fd);
  }

  CFileScanner scanner_;
  std::string members_folder_;
  size_t scanned_ = 0;
  size_t found_ = 0;
  size_t errors_ = 0;
};

void PrintSummary(size_t known, const PathWalkCounts& walk, const CScanVisitor& scan, double seconds) {
  const size_t errors = walk.errors + scan.errors();
  printf("\n----------- SCAN SUMMARY -----------\n");
  printf("Known viruses: %zu\n", known);
  printf("Scanned directories: %zu\n", walk.folders);
  printf("Scanned files: %zu\n", scan.scanned());
  printf("Infected files: %zu\n", scan.found());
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
  CVirusDB db;
  if (db.OpenForReading(halvex::Utf8ToUtf16(volume).c_str()) != kVirusDBOpened) {
    return Fail(volume + ": not a definition store");
  }
  const long long count = virusdb::CountSignatures(halvex::Utf8ToUtf16(volume));
  const size_t known = count > 0 ? static_cast<size_t>(count) : 0;

  CTemporaryFolder members;
  if (options.extract_cabinets && !members.Make(&error)) return Fail(error);
  CScanVisitor visitor(db, options.all_files, members.path());
  const PathWalkCounts walk = WalkPaths(options.paths, visitor);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  PrintSummary(known, walk, visitor, seconds);
  if (walk.errors || visitor.errors()) return kError;
  return visitor.found() ? kFound : kClean;
}
