// One file of a desktop scan, by the path's own bytes: opened once, its
// first block read once for the file-type rule, the cabinet test and the
// key, and the rest read in large chunks only when the key is in the store.
// Unlike the handset's matcher, a file that cannot be opened or read is not
// taken for clean: the scan reports it as an error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "shared/virusdb/crc16.h"
#include "shared/virusdb/signature_rules.h"
#include "tools/halvex-scan/check_crc.h"
#include "tools/halvex-scan/descriptor.h"

class CKeyFilter;
class CVirusDB;

enum class FileScanResult {
  kNotSelected,  // the file-type rule leaves it out; not counted
  kClean,
  kFound,        // name holds the detection name
  kCabinet,      // selected, and a cabinet to be scanned member by member
  kUnreadable,   // error holds the errno of the failed open or read
};

class CFileScanner {
 public:
  // all_files: every file is selected (otherwise names ending in exe or
  // dll, and cabinets). cabinets: a cabinet is given back as kCabinet, its
  // descriptor still open, instead of being scanned as one file. filter
  // (may be null; it must outlive the scanner): once it is ready, whether
  // the store has a block's key is asked of it instead of the store.
  CFileScanner(CVirusDB& db, bool all_files, bool cabinets, const CKeyFilter* filter = nullptr);
  ~CFileScanner();
  CFileScanner(const CFileScanner&) = delete;
  CFileScanner& operator=(const CFileScanner&) = delete;

  // A file met by the walk, under the file-type rule.
  FileScanResult Scan(const char* path, char16_t* name, int* error);
  // A cabinet's member: always selected, never taken as a cabinet.
  FileScanResult ScanMember(const char* path, char16_t* name, int* error);
  // After kCabinet: the open descriptor, now the caller's to close.
  int TakeCabinet();
  // An open file from its start, as one file (a cabinet that did not
  // validate).
  FileScanResult ScanOpenFile(int fd, char16_t* name, int* error);

 private:
  FileScanResult ScanPath(const char* path, bool apply_rules, char16_t* name, int* error);
  FileScanResult Match(int fd, size_t head_bytes, char16_t* name, int* error);
  bool CheckValue(int fd, uint16_t* check, int* error);

  CVirusDB& db_;
  const CKeyFilter* filter_;
  bool all_files_;
  bool cabinets_;
  CDescriptor cabinet_fd_{-1};
  CCrc16 crc_;               // the key's
  CCheckValueCrc check_crc_;  // the check value's
  std::unique_ptr<uint8_t[]> chunk_;  // the first block, then the rest in chunks
};
