/*
 * Decides whether one file matches the definition store. A request passes the type filter, then
 * the store is opened if need be, and then the file is scanned whole or, as a cabinet, unpacked
 * one member at a time into a private folder. Store, reader and work buffer belong to the caller's
 * CheckWorker and are used without a lock, so a worker must serve one thread at a time.
 */
#include "app/scanning/monitor/file_check.h"

#include <windows.h>

#include <atomic>

#include "app/scanning/monitor/check_rules.h"
#include "shared/text/utf.h"

namespace monitor {

namespace {

using halvex::cab::CCabReader;
using halvex::cab::ExtractResult;

const wchar_t* W(const std::u16string& text) { return AsWide(text.c_str()); }

bool OpenStore(CheckWorker& worker, const CheckPlaces& places) {
  if (!worker.store.is_open()) worker.store.Open(places.store.c_str());
  return worker.store.is_open();
}

// Each cabinet check extracts into a folder of its own, so two cabinets
// with members of the same name never meet.
std::u16string NewMemberFolder(const std::u16string& temp_folder) {
  // Shared by the check threads, hence atomic. With process id 1234 the first two folders are
  // M1234-1 and M1234-2.
  static std::atomic<uint32_t> next{0};
  const std::u16string folder = temp_folder + u"M" +
                                halvex::Utf8ToUtf16(std::to_string(GetCurrentProcessId()) + "-" +
                                                    std::to_string(++next)) +
                                u"\\";
  // CreateDirectoryW makes one level at a time, so the parent comes first; that it exists already
  // is no error here.
  CreateDirectoryW(W(temp_folder), nullptr);
  CreateDirectoryW(W(folder), nullptr);
  return folder;
}

void RemoveMemberFolder(const std::u16string& folder) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((std::wstring(W(folder)) + L"*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((std::wstring(W(folder)) + data.cFileName).c_str());
    } while (FindNextFileW(find, &data));
    // The search handle is closed before the folder is removed, since an open one can keep the
    // folder in use.
    FindClose(find);
  }
  RemoveDirectoryW(W(folder));
}

// Members in file-table order; the first infected one ends the search.
bool CheckCabinetMembers(CheckWorker& worker, const CheckPlaces& places, const std::u16string& path, char16_t* name) {
  CCabReader& reader = worker.reader;
  // A cabinet that the reader cannot open is still scanned, as one plain file.
  if (!reader.OpenCabinet(path)) return worker.store.ScanFile(path.c_str(), worker.work.data(), name);
  const std::u16string folder = NewMemberFolder(places.tempFolder);
  const uint32_t members = reader.header().cFiles;
  bool matched = false;
  for (uint32_t i = 0; i < members && !matched; ++i) {
    const ExtractResult result = i == 0 ? reader.ExtractFirst(folder) : reader.ExtractNext(folder);
    if (result == ExtractResult::kNoMember) break;
    // A short member is scanned with what was written; after any other failure just this member is
    // skipped.
    if (result != ExtractResult::kWritten && result != ExtractResult::kShort) continue;
    matched = worker.store.ScanFile(reader.memberPath().c_str(), worker.work.data(), name);
    DeleteFileW(W(reader.memberPath()));
  }
  reader.CloseCabinet();
  RemoveMemberFolder(folder);
  return matched;
}

}  // namespace

bool CheckFile(CheckWorker& worker, const CheckPlaces& places, const CheckRequest& request, char16_t* name) {
  const std::u16string& path = request.path;
  const bool by_name = MonitorSelectsByName(request.monitorTypes, path);
  // Asked even when the name was selected, because the answer also decides how the file is
  // scanned.
  const bool cabinet = CCabReader::IsCabinet(path);
  if (!by_name && !cabinet) return false;
  if (!OpenStore(worker, places)) return false;  // every check is clean without a store
  if (cabinet && request.archives == 301 && CCabReader::ValidateCabinet(path))
    return CheckCabinetMembers(worker, places, path, name);
  return worker.store.ScanFile(path.c_str(), worker.work.data(), name);
}

}  // namespace monitor
