#include "tools/halvex-scan/store_identity.h"

#include <sys/stat.h>
#include <time.h>

namespace {

constexpr uint64_t kNsPerSecond = 1000000000ull;
// File times come from a clock a few milliseconds behind the wall clock.
constexpr uint64_t kFineMarginNs = 100000000ull;
// A file system that keeps whole seconds (or even ones) may give a change
// made up to two seconds later the same time.
constexpr uint64_t kCoarseMarginNs = 3 * kNsPerSecond;

const char* const kLogSuffixes[StoreIdentity::kFiles] = {"", "-wal", "-journal"};

uint64_t Ns(const struct timespec& t) {
  return static_cast<uint64_t>(t.tv_sec) * kNsPerSecond + static_cast<uint64_t>(t.tv_nsec);
}

// False when path cannot be looked at for another reason than being missing.
bool ReadFileIdentity(const std::string& path, bool log_file, FileIdentity* id) {
  *id = FileIdentity{};
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return log_file;
  if (!S_ISREG(st.st_mode)) return false;
  if (log_file && st.st_size == 0) return true;
  id->present = 1;
  id->device = static_cast<uint64_t>(st.st_dev);
  id->inode = static_cast<uint64_t>(st.st_ino);
  id->size = static_cast<uint64_t>(st.st_size);
  id->modified_ns = Ns(st.st_mtim);
  id->changed_ns = Ns(st.st_ctim);
  return true;
}

}  // namespace

bool FileIdentity::operator==(const FileIdentity& o) const {
  return present == o.present && device == o.device && inode == o.inode && size == o.size &&
         modified_ns == o.modified_ns && changed_ns == o.changed_ns;
}

bool StoreIdentity::operator==(const StoreIdentity& o) const {
  for (int i = 0; i < kFiles; ++i)
    if (files[i] != o.files[i]) return false;
  return true;
}

bool ReadStoreIdentity(const std::string& volume, StoreIdentity* identity) {
  for (int i = 0; i < StoreIdentity::kFiles; ++i) {
    if (!ReadFileIdentity(volume + kLogSuffixes[i], i > 0, &identity->files[i])) return false;
  }
  return identity->files[0].present != 0;
}

uint64_t WallClockNs() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return Ns(now);
}

bool ChangedTooRecently(const StoreIdentity& identity, uint64_t read_began_ns) {
  for (const FileIdentity& f : identity.files) {
    if (!f.present) continue;
    for (const uint64_t t : {f.modified_ns, f.changed_ns}) {
      const uint64_t margin = t % kNsPerSecond == 0 ? kCoarseMarginNs : kFineMarginNs;
      if (t + margin >= read_began_ns) return true;
    }
  }
  return false;
}
