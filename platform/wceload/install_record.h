// What the installer placed for one application, kept in
// \Windows\AppMgr\<AppName>\install.txt beside a copy of the package's
// setup library, so that the removal takes away exactly that. The same
// record drives the undoing of a failed installation.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace halvex::wceload {

struct RecordedKey {
  HKEY root;
  std::wstring path;
  std::wstring value;  // empty for a whole key the installer created
};

struct InstallRecord {
  std::wstring app_name;
  std::wstring install_dir;
  bool owns_install_dir = false;       // it was missing or empty before
  bool has_setup_library = false;
  std::vector<std::wstring> folders;   // made by the installer, in order
  std::vector<std::wstring> files;     // placed files and shortcuts
  std::vector<std::wstring> registered;  // COM servers registered
  std::vector<RecordedKey> registry;   // created keys and written values
};

// \Windows\AppMgr\<name> (no trailing separator).
std::wstring RecordFolder(const std::wstring& app_name);

bool WriteRecord(const InstallRecord& record);
// False when the application is not installed or its record is damaged.
bool ReadRecord(const std::wstring& app_name, InstallRecord* record);

// Registry roots by their short names (HKCU, HKLM, HKCR).
const wchar_t* RootName(HKEY root);
HKEY RootByName(const std::wstring& name);

}  // namespace halvex::wceload
