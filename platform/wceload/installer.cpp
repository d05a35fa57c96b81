#include "platform/wceload/installer.h"

#include <map>
#include <memory>

#include "shared/cab/cab_extract_all.h"
#include "platform/aygshell/shortcuts.h"
#include "platform/storage/storage.h"
#include "platform/wceload/install_record.h"
#include "platform/wceload/package_description.h"
#include "platform/wceload/placement.h"
#include "platform/wceload/setup_library.h"
#include "shared/text/utf.h"

namespace halvex::wceload {
namespace {

constexpr char16_t kDescriptionMember[] = u"_setup.xml";
constexpr DWORD kMaxDescriptionBytes = 1 << 20;

// The cabinet unpacked into a folder of its own under \Temp, removed again
// when the object goes.
class Staging {
 public:
  ~Staging() {
    if (!folder_.empty()) DeleteFolderTree(folder_);
  }

  bool Unpack(const std::wstring& cabinet, std::wstring* message) {
    CreateDirectoryW(L"\\Temp", nullptr);
    folder_ = L"\\Temp\\wceload-" + std::to_wstring(GetCurrentProcessId());
    if (!CreateDirectoryW(folder_.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      *message = L"The installer cannot unpack the package (no room in \\Temp).";
      return false;
    }
    bool damaged = false;
    const std::u16string cab(AsU16(cabinet.c_str()), cabinet.size());
    const std::u16string into = std::u16string(AsU16(folder_.c_str()), folder_.size()) + u"\\";
    const bool read = cab::ExtractCabinetMembers(cab, into, cab::MemberFiles::kKeep,
                                                 [&](const cab::ExtractedMember& member) {
      const bool empty = member.result == cab::ExtractResult::kEmpty;
      if ((member.result != cab::ExtractResult::kWritten && !empty) || members_.count(member.name)) {
        damaged = true;
        return false;
      }
      members_[member.name] = empty ? std::u16string() : member.path;
      return true;
    });
    if (!read || damaged) {
      *message = read ? L"The package is damaged: a member cannot be read whole."
                      : L"The file is not an installation package (no readable cabinet).";
      return false;
    }
    return true;
  }

  bool Has(const std::u16string& member) const { return members_.count(member) != 0; }
  // The unpacked file of a member; empty for a member of size 0.
  std::wstring Path(const std::u16string& member) const {
    auto it = members_.find(member);
    return it == members_.end() ? std::wstring() : Wide(it->second);
  }

 private:
  std::wstring folder_;
  std::map<std::u16string, std::u16string> members_;
};

bool ReadDescription(const Staging& staging, std::string* text) {
  if (!staging.Has(kDescriptionMember)) return false;
  HANDLE file = CreateFileW(staging.Path(kDescriptionMember).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  text->resize(kMaxDescriptionBytes + 1);
  DWORD read = 0;
  const bool ok = ReadFile(file, &(*text)[0], static_cast<DWORD>(text->size()), &read, nullptr) &&
                  read <= kMaxDescriptionBytes;
  CloseHandle(file);
  text->resize(read);
  return ok;
}

bool StartsWithFolder(const std::wstring& path, const std::wstring& folder) {
  return path.size() > folder.size() && _wcsnicmp(path.c_str(), folder.c_str(), folder.size()) == 0 &&
         path[folder.size()] == L'\\';
}

// Everything that can be checked before anything is placed.
bool CheckPackage(const PackageDescription& d, const Staging& staging, std::wstring* message) {
  if (!d.setup_dll.empty() && !staging.Has(d.setup_dll)) {
    *message = L"The package is damaged: its setup library " + Wide(d.setup_dll) + L" is missing.";
    return false;
  }
  const std::wstring install_dir = Wide(d.install_dir);
  for (const PackageFile& file : d.files) {
    if (!staging.Has(file.source)) {
      *message = L"The package is damaged: the member " + Wide(file.source) + L" is missing.";
      return false;
    }
    const std::wstring target = Wide(file.folder) + L"\\" + Wide(file.name);
    if (!StartsWithFolder(target, install_dir) && GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
      *message = L"The installation would replace " + target + L", which belongs to the handset; nothing was installed.";
      return false;
    }
  }
  return true;
}

bool CopyMember(const Staging& staging, const std::u16string& member, const std::wstring& target) {
  const std::wstring source = staging.Path(member);
  if (!source.empty()) return CopyFileW(source.c_str(), target.c_str(), FALSE) != 0;
  HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// Places folders, files, registry values, registrations and shortcuts,
// recording each; false at the first part that cannot be placed.
bool Place(const PackageDescription& d, const Staging& staging, InstallRecord* record, std::wstring* failed) {
  for (const std::u16string& folder : d.folders) {
    if (!MakeFolders(Wide(folder), record)) return *failed = Wide(folder), false;
  }
  for (const PackageFile& file : d.files) {
    const std::wstring target = Wide(file.folder) + L"\\" + Wide(file.name);
    if (!CopyMember(staging, file.source, target)) return *failed = target, false;
    record->files.push_back(target);
  }
  for (const PackageRegistryKey& key : d.keys) {
    if (!MakeKey(RootKey(key.root), Wide(key.key), record)) return *failed = Wide(key.key), false;
  }
  for (const PackageRegistryValue& value : d.values) {
    if (!SetValue(value, record)) return *failed = Wide(value.key) + L"\\" + Wide(value.name), false;
  }
  for (const PackageFile& file : d.files) {
    const std::wstring target = Wide(file.folder) + L"\\" + Wide(file.name);
    if (file.self_register && !RegisterServer(target, record)) return *failed = target + L" (registration)", false;
  }
  for (const PackageShortcut& shortcut : d.shortcuts) {
    const std::wstring target = Wide(shortcut.folder) + L"\\" + Wide(shortcut.name);
    if (!SHCreateShortcut(target.c_str(), Wide(shortcut.target).c_str())) return *failed = target, false;
    record->files.push_back(target);
  }
  return true;
}

void RemoveRecordFolder(const std::wstring& app_name) {
  const std::wstring folder = RecordFolder(app_name);
  DeleteFileW((folder + L"\\install.txt").c_str());
  DeleteFileW((folder + L"\\setup.dll").c_str());
  RemoveDirectoryW(folder.c_str());
}

bool IsStorageCard(const std::wstring& location) {
  const DWORD attributes = StorageGetFileAttributes(location.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         (attributes & FILE_ATTRIBUTE_TEMPORARY);
}

}  // namespace

Outcome InstallPackage(const InstallRequest& request, std::wstring* message) {
  if (!request.location.empty() && !IsStorageCard(request.location)) {
    *message = L"There is no storage card " + request.location + L".";
    return Outcome::kRefused;
  }
  Staging staging;
  if (!staging.Unpack(request.cabinet, message)) return Outcome::kRefused;
  std::string xml;
  if (!ReadDescription(staging, &xml)) {
    *message = L"The package has no installation description (_setup.xml).";
    return Outcome::kRefused;
  }
  PackageDescription d;
  std::string error;
  const std::u16string location(AsU16(request.location.c_str()), request.location.size());
  if (!ParsePackageDescription(xml, location, &d, &error)) {
    const std::u16string why = Utf8ToUtf16(error);
    *message = L"The package's description is damaged: " + Wide(why) + L".";
    return Outcome::kRefused;
  }
  if (!CheckPackage(d, staging, message)) return Outcome::kRefused;

  InstallRecord record;
  record.app_name = Wide(d.app_name);
  record.install_dir = Wide(d.install_dir);
  InstallRecord existing;
  if (ReadRecord(record.app_name, &existing)) {
    *message = record.app_name + L" is already installed; remove it first.";
    return Outcome::kRefused;
  }
  // The setup library stays in the record folder for the removal.
  const std::wstring record_folder = RecordFolder(record.app_name);
  InstallRecord scratch;
  if (!MakeFolders(record_folder, &scratch)) {
    *message = L"The installer cannot keep its record in " + record_folder + L".";
    return Outcome::kFailed;
  }
  SetupLibrary setup;
  if (!d.setup_dll.empty()) {
    const std::wstring kept = record_folder + L"\\setup.dll";
    if (!CopyMember(staging, d.setup_dll, kept) || !setup.Load(kept)) {
      RemoveRecordFolder(record.app_name);
      *message = L"The package's setup library does not load or lacks its hooks.";
      return Outcome::kRefused;
    }
    record.has_setup_library = true;
  }
  if (setup.InstallInit(request.parent, record.install_dir) != codeINSTALL_INIT_CONTINUE) {
    setup.Unload();
    RemoveRecordFolder(record.app_name);
    *message = L"The installation was cancelled.";
    return Outcome::kCancelled;
  }
  record.owns_install_dir = IsFolderEmptyOrMissing(record.install_dir);
  std::wstring failed;
  if (!Place(d, staging, &record, &failed) || !WriteRecord(record)) {
    Undo(record);
    setup.Unload();
    RemoveRecordFolder(record.app_name);
    *message = L"The installation failed at " + (failed.empty() ? record_folder : failed) +
               L"; nothing of it was left on the handset.";
    return Outcome::kFailed;
  }
  setup.InstallExit(request.parent, record.install_dir);
  *message = record.app_name + L" was installed in " + record.install_dir + L".";
  return Outcome::kDone;
}

Outcome RemoveApplication(const std::wstring& app_name, HWND parent, std::wstring* message) {
  InstallRecord record;
  if (!ReadRecord(app_name, &record)) {
    *message = app_name + L" is not installed.";
    return Outcome::kRefused;
  }
  SetupLibrary setup;
  if (record.has_setup_library && !setup.Load(RecordFolder(app_name) + L"\\setup.dll")) {
    *message = L"The setup library of " + app_name + L" does not load; nothing was removed.";
    return Outcome::kFailed;
  }
  if (setup.UninstallInit(parent, record.install_dir) != codeUNINSTALL_INIT_CONTINUE) {
    *message = L"The removal was cancelled.";
    return Outcome::kCancelled;
  }
  Undo(record);
  setup.UninstallExit(parent);
  setup.Unload();
  RemoveRecordFolder(app_name);
  *message = app_name + L" was removed.";
  return Outcome::kDone;
}

}  // namespace halvex::wceload
