/*
 * Scans one path at a time and turns the result into report lines and counts. Visit drops files
 * that are not selected, sends cabinets to ScanCabinet and passes the rest to Tell, which reports
 * and counts detections and errors. The callers of Tell raise scanned themselves, so a cabinet
 * counts once however many members it has.
 */
#include "tools/halvex-scan/scan_worker.h"

#include <string.h>
#include <unistd.h>

#include "shared/cab/cab_extract_all.h"
#include "shared/text/utf.h"
#include "shared/virusdb/store_schema.h"
#include "tools/halvex-scan/cabinet_source.h"

std::unique_ptr<CScanWorker> CScanWorker::Open(const std::string& volume, bool all_files,
                                               const std::string& members_folder, const CKeyFilter* filter) {
  std::unique_ptr<CScanWorker> worker(new CScanWorker(all_files, members_folder, filter));
  // The store is opened after scanner_ was given db_, so nothing may be scanned until this
  // succeeds.
  if (worker->db_.OpenForReading(halvex::Utf8ToUtf16(volume).c_str()) != kVirusDBOpened) return nullptr;
  return worker;
}

CScanWorker::CScanWorker(bool all_files, const std::string& members_folder, const CKeyFilter* filter)
    : scanner_(db_, all_files, !members_folder.empty(), filter), members_folder_(members_folder) {}

void CScanWorker::Visit(const char* path, CScanReport& report, ScanCounts& counts) {
  char16_t name[virusdb::kNameUnits];
  int error = 0;
  const FileScanResult result = scanner_.Scan(path, name, &error);
  if (result == FileScanResult::kNotSelected) return;
  if (result == FileScanResult::kCabinet) {
    ScanCabinet(path, report, counts);
    return;
  }
  if (Tell(path, result, name, error, report, counts)) ++counts.scanned;
}

// name is read only for kFound and error only for kUnreadable, so the one that does not apply may
// be left unset.
bool CScanWorker::Tell(const std::string& shown, FileScanResult result, const char16_t* name, int error,
                       CScanReport& report, ScanCounts& counts) {
  if (result == FileScanResult::kUnreadable) {
    ++counts.errors;
    report.Error(shown, strerror(error));
    return false;
  }
  if (result == FileScanResult::kFound) {
    ++counts.found;
    report.Found(shown, halvex::Utf16ToUtf8(name));
  }
  return true;
}

// A cabinet read through its descriptor, so its path keeps its own bytes;
// it counts as one scanned file. One that does not validate is scanned as
// one file.
void CScanWorker::ScanCabinet(const char* path, CScanReport& report, ScanCounts& counts) {
  const int fd = scanner_.TakeCabinet();
  char16_t name[virusdb::kNameUnits];
  int error = 0;
  const std::string cabinet = path;
  const bool extracted = halvex::cab::ExtractCabinetMembers(
      std::make_unique<CDescriptorCabSource>(fd), halvex::Utf8ToUtf16(members_folder_ + "/"),
      halvex::cab::MemberFiles::kDeleteAfterCallback, [&](const halvex::cab::ExtractedMember& member) {
        if (member.path.empty()) return true;
        const FileScanResult result = scanner_.ScanMember(halvex::Utf16ToUtf8(member.path).c_str(), name, &error);
        // The result is dropped here: an extracted cabinet with two detected members out of three
        // adds 2 to found but 1 to scanned.
        Tell(cabinet + ">>" + halvex::Utf16ToUtf8(member.name), result, name, error, report, counts);
        return true;
      });
  // The scan as one file runs only when extraction gave false; if the cabinet is then unreadable,
  // scanned is not raised.
  if (extracted || Tell(cabinet, scanner_.ScanOpenFile(fd, name, &error), name, error, report, counts)) {
    ++counts.scanned;
  }
  // Closed last, because the scan as one file reads the same descriptor.
  close(fd);
}
