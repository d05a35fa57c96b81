#include "tools/halvex-scan/file_scan.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "shared/file_types/file_type_rule.h"
#include "shared/virusdb/virus_db.h"
#include "tools/halvex-scan/descriptor.h"
#include "tools/halvex-scan/key_filter.h"

namespace {

using virusdb::kBlockBytes;
using virusdb::kBlockUnits;

// Read after a key hit: many blocks per system call.
constexpr size_t kChunkBytes = 64 * kBlockBytes;

// The name's last three bytes are "exe" or "dll", case ignored: the
// file-type rule on the path's own bytes (a name that ends in any other
// character, in any encoding, has a byte of its own there).
bool HasExecutableSuffixBytes(const char* path) {
  const size_t n = strlen(path);
  if (n < 3) return false;
  char last[3];
  for (int i = 0; i < 3; ++i) {
    const char c = path[n - 3 + i];
    last[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return memcmp(last, "exe", 3) == 0 || memcmp(last, "dll", 3) == 0;
}

}  // namespace

CFileScanner::CFileScanner(CVirusDB& db, bool all_files, bool cabinets, const CKeyFilter* filter)
    : db_(db), filter_(filter), all_files_(all_files), cabinets_(cabinets), chunk_(new uint8_t[kChunkBytes]) {}

CFileScanner::~CFileScanner() = default;

int CFileScanner::TakeCabinet() { return cabinet_fd_.Release(); }

FileScanResult CFileScanner::Scan(const char* path, char16_t* name, int* error) {
  return ScanPath(path, true, name, error);
}

FileScanResult CFileScanner::ScanMember(const char* path, char16_t* name, int* error) {
  return ScanPath(path, false, name, error);
}

FileScanResult CFileScanner::ScanPath(const char* path, bool apply_rules, char16_t* name, int* error) {
  // Non-blocking, so that a named pipe given by mistake cannot hang a scan.
  CDescriptor fd(open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) {
    *error = errno;
    return FileScanResult::kUnreadable;
  }
  const ssize_t head = ReadFull(fd.get(), chunk_.get(), kBlockBytes);
  if (head < 0) {
    *error = errno;
    return FileScanResult::kUnreadable;
  }
  if (apply_rules) {
    const bool cabinet = HasCabinetMagic(chunk_.get(), static_cast<size_t>(head));
    if (!all_files_ && !cabinet && !HasExecutableSuffixBytes(path)) return FileScanResult::kNotSelected;
    if (cabinet && cabinets_) {
      cabinet_fd_.Reset(fd.Release());
      return FileScanResult::kCabinet;
    }
  }
  return Match(fd.get(), static_cast<size_t>(head), name, error);
}

FileScanResult CFileScanner::ScanOpenFile(int fd, char16_t* name, int* error) {
  const ssize_t head = lseek(fd, 0, SEEK_SET) == 0 ? ReadFull(fd, chunk_.get(), kBlockBytes) : -1;
  if (head < 0) {
    *error = errno;
    return FileScanResult::kUnreadable;
  }
  return Match(fd, static_cast<size_t>(head), name, error);
}

// The two stages on a file whose first head_bytes are in the chunk buffer.
FileScanResult CFileScanner::Match(int fd, size_t head_bytes, char16_t* name, int* error) {
  if (head_bytes < kBlockBytes) return FileScanResult::kClean;  // short files never match
  const uint32_t key = virusdb::SignatureKey(crc_, chunk_.get(), kBlockUnits);
  // A ready filter tells for a block's key whether the store has it; the
  // store's own seek does until then.
  const bool known = filter_ && filter_->ready() ? filter_->MayHold(key) : db_.KeyExists(key);
  if (!known) return FileScanResult::kClean;
  uint16_t check = 0;
  if (!CheckValue(fd, &check, error)) return FileScanResult::kUnreadable;
  return db_.LookUp(key, check, name) ? FileScanResult::kFound : FileScanResult::kClean;
}

// The check value with the first block in the chunk buffer: the first half
// of every full block, then of a last block of 2m or 2m + 1 bytes its first
// m bytes, read a chunk of many blocks at a time.
bool CFileScanner::CheckValue(int fd, uint16_t* check, int* error) {
  check_crc_.Reset();
  check_crc_.Update(chunk_.get(), kBlockUnits);
  for (;;) {
    const ssize_t n = ReadFull(fd, chunk_.get(), kChunkBytes);
    if (n < 0) {
      *error = errno;
      return false;
    }
    const size_t got = static_cast<size_t>(n);
    for (size_t block = 0; block < got; block += kBlockBytes) {
      const size_t in_block = got - block < kBlockBytes ? got - block : kBlockBytes;
      check_crc_.Update(chunk_.get() + block, in_block / 2);
    }
    if (got < kChunkBytes) break;
  }
  *check = check_crc_.Value();
  return true;
}
