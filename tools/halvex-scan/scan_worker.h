// The scan of the files one thread is given: its own store connection and
// file scanner, and its own folder for the members of cabinets.
#pragma once

#include <memory>
#include <string>

#include "shared/virusdb/virus_db.h"
#include "tools/halvex-scan/file_scan.h"
#include "tools/halvex-scan/ordered_pool.h"

class CScanWorker : public CPathWorker {
 public:
  // members_folder: an existing folder where cabinet members are extracted
  // one at a time (empty: cabinets are scanned as one file). filter: shared
  // by the workers, may be null. Null when the store does not open.
  static std::unique_ptr<CScanWorker> Open(const std::string& volume, bool all_files,
                                           const std::string& members_folder, const CKeyFilter* filter);

  void Visit(const char* path, CScanReport& report, ScanCounts& counts) override;

 private:
  CScanWorker(bool all_files, const std::string& members_folder, const CKeyFilter* filter);
  // Reports a detection or an unreadable file; false for the latter.
  bool Tell(const std::string& shown, FileScanResult result, const char16_t* name, int error,
            CScanReport& report, ScanCounts& counts);
  void ScanCabinet(const char* path, CScanReport& report, ScanCounts& counts);

  CVirusDB db_;
  CFileScanner scanner_;
  std::string members_folder_;
};
