#include "tools/halvex-defs/store_build.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>

#include "shared/text/utf.h"
#include "shared/virusdb/definition_import.h"
#include "shared/virusdb/definition_script.h"
#include "shared/virusdb/store_listing.h"

namespace {

// The files SQLite keeps beside a volume while it is mounted.
const char* const kVolumeCompanions[] = {"", "-wal", "-shm", "-journal"};

void RemoveVolumeFiles(const std::string& path) {
  for (const char* suffix : kVolumeCompanions) unlink((path + suffix).c_str());
}

struct StorePath {
  std::string folder;  // with its trailing '/', or empty for the current folder
  std::string name;
};

StorePath SplitPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// A build's lock file is the prefix and six random characters; its work
// store is the lock file's name and kWorkSuffix.
std::string WorkFilePrefix(const StorePath& store) { return "." + store.name + ".building-"; }
constexpr char kWorkSuffix[] = ".cdb";

// A build holds an flock on its lock file for as long as it runs, so a lock
// file that can be locked belongs to a build that is gone: its work store
// goes with it.
void ClearAbandonedBuilds(const StorePath& store) {
  DIR* dir = opendir(store.folder.empty() ? "." : store.folder.c_str());
  if (!dir) return;
  const std::string prefix = WorkFilePrefix(store);
  while (const dirent* d = readdir(dir)) {
    const std::string name = d->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0 || name.find_first_of(".-", prefix.size()) != std::string::npos) {
      continue;
    }
    const std::string lock_path = store.folder + name;
    const int fd = open(lock_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      RemoveVolumeFiles(lock_path + kWorkSuffix);
      unlink(lock_path.c_str());
    }
    close(fd);
  }
  closedir(dir);
}

// The script's records as the import will see them: false when it cannot
// be read or ends before the records it announces.
bool CountScriptRecords(const std::string& script, uint8_t mask, long long* records, std::string* error) {
  std::u16string text;
  if (!virusdb::ReadScriptFile(halvex::Utf8ToUtf16(script).c_str(), mask, &text)) {
    *error = script + ": the script cannot be read (unreadable, or larger than a script may be)";
    return false;
  }
  virusdb::CDefinitionScriptReader reader(text);
  virusdb::DefinitionRecord record;
  uint32_t complete = 0;
  while (reader.Next(&record)) ++complete;
  if (complete < reader.count()) {
    *error = script + ": announces " + std::to_string(reader.count()) + " records, holds " +
             std::to_string(complete) + " complete ones";
    return false;
  }
  *records = complete;
  return true;
}

// Moves the built file to the store's path unless a file got there first.
bool MoveIntoPlace(const std::string& work, const std::string& store_path, std::string* error) {
  if (link(work.c_str(), store_path.c_str()) == 0) {
    unlink(work.c_str());
    return true;
  }
  if (errno == EEXIST) {
    *error = store_path + ": exists already";
    return false;
  }
  // File systems without hard links: the path was free when the build began.
  if (access(store_path.c_str(), F_OK) != 0 && rename(work.c_str(), store_path.c_str()) == 0) return true;
  *error = store_path + ": cannot move the built store into place: " + strerror(errno);
  return false;
}

// Builds into the locked work file at work; false with the reason.
bool BuildWorkFile(const std::string& script, const std::string& work, uint8_t mask, long long records,
                   std::string* error) {
  if (virusdb::BuildDefinitionStoreAt(halvex::Utf8ToUtf16(work), halvex::Utf8ToUtf16(script), mask) != kStoreBuilt) {
    *error = "cannot build a store from " + script;
    return false;
  }
  const long long written = virusdb::CountSignatures(halvex::Utf8ToUtf16(work));
  if (written != records) {
    *error = "the store holds " + std::to_string(written < 0 ? 0 : written) + " of the script's " +
             std::to_string(records) + " records";
    return false;
  }
  return true;
}

}  // namespace

bool BuildStoreFile(const std::string& script, const std::string& store_path, uint8_t mask, std::string* error) {
  long long records = 0;
  if (!CountScriptRecords(script, mask, &records, error)) return false;
  if (access(store_path.c_str(), F_OK) == 0) {
    *error = store_path + ": exists already";
    return false;
  }
  const StorePath store = SplitPath(store_path);
  ClearAbandonedBuilds(store);
  std::string lock_path = store.folder + WorkFilePrefix(store) + "XXXXXX";
  const int lock = mkostemp(lock_path.data(), O_CLOEXEC);
  if (lock < 0) {
    *error = store_path + ": cannot create a file beside it: " + strerror(errno);
    return false;
  }
  flock(lock, LOCK_EX);
  const std::string work = lock_path + kWorkSuffix;
  const bool built = BuildWorkFile(script, work, mask, records, error) && MoveIntoPlace(work, store_path, error);
  if (!built) RemoveVolumeFiles(work);
  unlink(lock_path.c_str());
  close(lock);
  return built;
}
