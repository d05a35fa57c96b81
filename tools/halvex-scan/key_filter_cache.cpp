#include "tools/halvex-scan/key_filter_cache.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shared/bytes/bytes.h"
#include "shared/text/utf.h"
#include "tools/halvex-scan/descriptor.h"

namespace {

constexpr char kMagic[8] = {'H', 'x', 'K', 'e', 'y', 'F', 'l', 't'};
constexpr uint32_t kLayoutVersion = 1;
// Keys whose bits tell whether the filter still hashes keys as it did.
constexpr uint32_t kProbeKeys[2] = {0x00000001u, 0xDEADBEEFu};
constexpr size_t kBitBytes = CKeyFilter::kWords * 8;
constexpr size_t kChecksumAt = CKeyFilterCache::kHeaderBytes - 8;
static_assert(kChecksumAt % 8 == 0 && CKeyFilter::kWords % 4 == 0, "the checksum takes whole words");

uint64_t GetLe64(const uint8_t* p) {
  return static_cast<uint64_t>(halvex::GetLe32(p)) | (static_cast<uint64_t>(halvex::GetLe32(p + 4)) << 32);
}
void PutLe64(uint8_t* p, uint64_t v) {
  halvex::PutLe32(p, static_cast<uint32_t>(v));
  halvex::PutLe32(p + 4, static_cast<uint32_t>(v >> 32));
}

// The fields of a header, in layout order, after magic, version and bits.
struct Header {
  uint64_t fingerprint = 0;
  uint64_t keys = 0;
  StoreIdentity identity;
};

uint64_t* IdentityField(FileIdentity& f, int i) {
  uint64_t* const fields[6] = {&f.present, &f.device, &f.inode, &f.size, &f.modified_ns, &f.changed_ns};
  return fields[i];
}

void WriteHeader(const Header& h, uint8_t* out) {
  memcpy(out, kMagic, sizeof kMagic);
  halvex::PutLe32(out + 8, kLayoutVersion);
  halvex::PutLe32(out + 12, CKeyFilter::kBits);
  PutLe64(out + 16, h.fingerprint);
  PutLe64(out + 24, h.keys);
  uint8_t* p = out + 32;
  StoreIdentity identity = h.identity;
  for (FileIdentity& f : identity.files)
    for (int i = 0; i < 6; ++i, p += 8) PutLe64(p, *IdentityField(f, i));
}

// False when the bytes are not a header of this layout.
bool ReadHeader(const uint8_t* in, Header* h) {
  if (memcmp(in, kMagic, sizeof kMagic) != 0 || halvex::GetLe32(in + 8) != kLayoutVersion ||
      halvex::GetLe32(in + 12) != static_cast<uint32_t>(CKeyFilter::kBits)) {
    return false;
  }
  h->fingerprint = GetLe64(in + 16);
  h->keys = GetLe64(in + 24);
  const uint8_t* p = in + 32;
  for (FileIdentity& f : h->identity.files)
    for (int i = 0; i < 6; ++i, p += 8) *IdentityField(f, i) = GetLe64(p);
  return true;
}

// Four independent multiply-mix lanes, so the 2 MiB take well under a
// millisecond. Every step is one-to-one in the word it takes, so a change
// of any one word always changes the sum.
class CChecksum {
 public:
  void Add(const uint64_t* words, size_t n) {  // n a multiple of 4
    for (size_t i = 0; i < n; i += 4)
      for (int l = 0; l < 4; ++l) lane_[l] = Mix(lane_[l], words[i + l]);
  }
  void AddBytes(const uint8_t* bytes, size_t n) {  // n a multiple of 8
    for (size_t i = 0; i < n; i += 8) lane_[0] = Mix(lane_[0], GetLe64(bytes + i));
  }
  uint64_t Value() const {
    uint64_t v = 0;
    for (const uint64_t l : lane_) v = Mix(v, l);
    return v;
  }

 private:
  static uint64_t Mix(uint64_t h, uint64_t w) {
    h = (h ^ w) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
  }
  uint64_t lane_[4] = {1, 2, 3, 4};
};

uint64_t Checksum(const uint8_t* header, const uint64_t* words) {
  CChecksum sum;
  sum.AddBytes(header, kChecksumAt);
  sum.Add(words, CKeyFilter::kWords);
  return sum.Value();
}

// Writes header and bits to a temporary file in path's folder and renames
// it to path.
bool WriteAtomically(const std::string& path, const uint8_t* header, const uint64_t* words) {
  std::string temporary = path + ".XXXXXX";
  CDescriptor fd(mkstemp(temporary.data()));
  if (fd.get() < 0) return false;
  const bool written = WriteFull(fd.get(), header, CKeyFilterCache::kHeaderBytes) &&
                       WriteFull(fd.get(), reinterpret_cast<const uint8_t*>(words), kBitBytes) && fd.Close() &&
                       rename(temporary.c_str(), path.c_str()) == 0;
  if (!written) unlink(temporary.c_str());
  return written;
}

// 64-bit FNV-1a: a file name for a store's full path.
uint64_t PathHash(const std::string& path) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (const char c : path) h = (h ^ static_cast<uint8_t>(c)) * 0x100000001B3ull;
  return h;
}

std::string FullPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// A kept filter decides which files are looked at, so only one that this
// user or the store's owner wrote, and that nobody else may change, is
// trusted.
bool Trusted(const struct stat& file, const std::string& volume) {
  if (file.st_mode & (S_IWGRP | S_IWOTH)) return false;
  if (file.st_uid == geteuid()) return true;
  struct stat store;
  return stat(volume.c_str(), &store) == 0 && file.st_uid == store.st_uid;
}

}  // namespace

CKeyFilterCache::CKeyFilterCache(const std::string& volume, const std::string& folder)
    : volume_(volume), folder_(folder), beside_(volume + ".keys") {
  if (!folder_.empty()) {
    char name[32];
    snprintf(name, sizeof name, "/%016llx.keys", static_cast<unsigned long long>(PathHash(FullPath(volume))));
    in_folder_ = folder_ + name;
  }
}

std::string CKeyFilterCache::UserFolder() {
  const char* cache = getenv("XDG_CACHE_HOME");
  if (cache && *cache == '/') return std::string(cache) + "/halvex-scan";
  const char* home = getenv("HOME");
  if (home && *home == '/') return std::string(home) + "/.cache/halvex-scan";
  return std::string();
}

uint64_t CKeyFilterCache::Fingerprint() {
  uint64_t f = 0;
  for (int i = 0; i < 2; ++i) f |= static_cast<uint64_t>(CKeyFilter::Bit(kProbeKeys[i])) << (32 * i);
  return f;
}

bool CKeyFilterCache::Load(CKeyFilter* filter, uint64_t* keys) const {
  StoreIdentity now;
  if (filter->ready() || !ReadStoreIdentity(volume_, &now)) return false;
  for (const std::string* path : {&beside_, &in_folder_}) {
    if (path->empty()) continue;
    CDescriptor fd(open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat st;
    if (fd.get() < 0 || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<uint64_t>(st.st_size) != kFileBytes || !Trusted(st, volume_)) {
      continue;
    }
    uint8_t header[kHeaderBytes];
    Header h;
    if (ReadFull(fd.get(), header, kHeaderBytes) != static_cast<ssize_t>(kHeaderBytes) || !ReadHeader(header, &h) ||
        h.fingerprint != Fingerprint() || h.identity != now) {
      continue;
    }
    uint64_t* const words = filter->bits_.get();
    if (ReadFull(fd.get(), reinterpret_cast<uint8_t*>(words), kBitBytes) == static_cast<ssize_t>(kBitBytes) &&
        Checksum(header, words) == GetLe64(header + kChecksumAt)) {
      filter->keys_ = h.keys;
      *keys = h.keys;
      filter->ready_.store(true, std::memory_order_release);
      return true;
    }
    memset(words, 0, kBitBytes);  // a damaged file's bits must not stay
  }
  return false;
}

bool CKeyFilterCache::BuildAndKeep(CKeyFilter* filter, uint64_t* keys) const {
  const uint64_t began = WallClockNs();
  StoreIdentity before;
  const bool known = ReadStoreIdentity(volume_, &before);
  if (!filter->Build(halvex::Utf8ToUtf16(volume_), keys)) return false;
  StoreIdentity after;
  if (known && !ChangedTooRecently(before, began) && ReadStoreIdentity(volume_, &after) && after == before) {
    Save(*filter, *keys, before);
  }
  return true;
}

bool CKeyFilterCache::Save(const CKeyFilter& filter, uint64_t keys, const StoreIdentity& identity) const {
  if (!filter.ready()) return false;
  uint8_t header[kHeaderBytes];
  Header h;
  h.fingerprint = Fingerprint();
  h.keys = keys;
  h.identity = identity;
  WriteHeader(h, header);
  PutLe64(header + kChecksumAt, Checksum(header, filter.bits_.get()));
  if (WriteAtomically(beside_, header, filter.bits_.get())) return true;
  if (in_folder_.empty()) return false;
  // The folder and the one above it, for the user alone.
  const size_t slash = folder_.rfind('/');
  if (slash != std::string::npos && slash > 0) mkdir(folder_.substr(0, slash).c_str(), 0700);
  mkdir(folder_.c_str(), 0700);
  return WriteAtomically(in_folder_, header, filter.bits_.get());
}
