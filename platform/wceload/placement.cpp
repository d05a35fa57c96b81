/*
 * Carries out the single steps of an installation and takes them back. MakeFolders, MakeKey,
 * SetValue and RegisterServer each change the device and append what they did to the caller's
 * InstallRecord, even when a later step fails. Undo walks the record's lists backwards, so
 * contents go before the folder or key that holds them. It reports no result and carries on past
 * anything it cannot remove.
 */
#include "platform/wceload/placement.h"

#include <cwchar>

#include "shared/text/utf.h"

namespace halvex::wceload {
namespace {

using ServerEntry = HRESULT(STDAPICALLTYPE*)();

// Loads the library just for one call and frees it again. A library that does not load, a missing
// export and a failing HRESULT all give false.
bool CallServerEntry(const std::wstring& path, const char* entry) {
  HMODULE module = LoadLibraryW(path.c_str());
  if (!module) return false;
  auto call = reinterpret_cast<ServerEntry>(reinterpret_cast<void*>(GetProcAddress(module, entry)));
  const bool ok = call && SUCCEEDED(call());
  FreeLibrary(module);
  return ok;
}

bool KeyExists(HKEY root, const std::wstring& path) {
  HKEY key;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

}  // namespace

// Works depth first, because RemoveDirectoryW only removes an empty folder. Failures are not
// reported; an entry that cannot be deleted leaves its parent folders standing.
void DeleteFolderTree(const std::wstring& folder) {
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      // Following these two entries would recurse into the same folder or climb to its parent.
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        DeleteFolderTree(path);
      } else {
        // DeleteFileW refuses a read-only file, so the attributes are reset first.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(find, &entry));
    FindClose(find);
  }
  RemoveDirectoryW(folder.c_str());
}

std::wstring Wide(const std::u16string& text) { return std::wstring(AsWide(text.c_str()), text.size()); }

HKEY RootKey(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::kLocalMachine:
      return HKEY_LOCAL_MACHINE;
    case RegistryRoot::kClassesRoot:
      return HKEY_CLASSES_ROOT;
    case RegistryRoot::kCurrentUser:
      break;
  }
  return HKEY_CURRENT_USER;
}

// A search that cannot start counts as missing and gives true. Otherwise the loop stops at the
// first entry other than "." and "..".
bool IsFolderEmptyOrMissing(const std::wstring& folder) {
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return true;
  bool empty = true;
  do {
    if (wcscmp(entry.cFileName, L".") != 0 && wcscmp(entry.cFileName, L"..") != 0) empty = false;
  } while (empty && FindNextFileW(find, &entry));
  FindClose(find);
  return empty;
}

// The search starts at index 1 to skip the leading backslash. "\Program Files\App" gives the
// levels "\Program Files" and then, when find returns npos, the whole path. Parents are recorded
// before children, and on failure the levels already made stay in the record for Undo.
bool MakeFolders(const std::wstring& folder, InstallRecord* record) {
  for (size_t at = folder.find(L'\\', 1);; at = folder.find(L'\\', at + 1)) {
    const std::wstring level = folder.substr(0, at);
    const DWORD attributes = GetFileAttributesW(level.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      if (!CreateDirectoryW(level.c_str(), nullptr)) return false;
      // Only folders made here are recorded, so Undo leaves existing ones alone.
      record->folders.push_back(level);
    } else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      // A file is in the way of the folder.
      return false;
    }
    if (at == std::wstring::npos) return true;
  }
}

// Looks for the first missing level, then creates the whole path in one call. If only "Software"
// exists, "Software\A\B" is created and "Software\A" recorded; deleting that level later takes "B"
// with it. When all levels exist, nothing is recorded.
bool MakeKey(HKEY root, const std::wstring& path, InstallRecord* record) {
  for (size_t at = path.find(L'\\');; at = path.find(L'\\', at + 1)) {
    const std::wstring level = path.substr(0, at);
    if (!KeyExists(root, level)) {
      HKEY key;
      if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
      RegCloseKey(key);
      // An empty value name marks the entry as a key rather than a value.
      record->registry.push_back({root, level, L""});
      return true;
    }
    if (at == std::wstring::npos) return true;
  }
}

// The key is recorded before the value, so Undo, going backwards, removes the value first.
bool SetValue(const PackageRegistryValue& value, InstallRecord* record) {
  const HKEY root = RootKey(value.root);
  const std::wstring path = Wide(value.key);
  if (!MakeKey(root, path, record)) return false;
  HKEY key;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_WRITE, &key) != ERROR_SUCCESS) return false;
  const std::wstring name = Wide(value.name);
  LONG result;
  if (value.is_number) {
    const DWORD number = value.number;
    result = RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  } else {
    const std::wstring text = Wide(value.text);
    // The size of a REG_SZ is in bytes and includes the terminating null: "abc" takes 4 units, 8
    // bytes.
    result = RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  }
  RegCloseKey(key);
  if (result != ERROR_SUCCESS) return false;
  // The default value is recorded as "@", because an empty name would make Undo delete the whole
  // key.
  record->registry.push_back({root, path, name.empty() ? std::wstring(L"@") : name});
  return true;
}

// The file must already be in place. Only a successful registration is recorded, so Undo calls
// DllUnregisterServer just for those.
bool RegisterServer(const std::wstring& path, InstallRecord* record) {
  if (!CallServerEntry(path, "DllRegisterServer")) return false;
  record->registered.push_back(path);
  return true;
}

void Undo(const InstallRecord& record) {
  // Servers come first: unregistering loads the library, which must still be on the device.
  for (auto it = record.registered.rbegin(); it != record.registered.rend(); ++it)
    CallServerEntry(*it, "DllUnregisterServer");
  for (auto it = record.files.rbegin(); it != record.files.rend(); ++it) DeleteFileW(it->c_str());
  for (auto it = record.registry.rbegin(); it != record.registry.rend(); ++it) {
    if (it->value.empty()) {
      RegDeleteTreeW(it->root, it->path.c_str());
      RegDeleteKeyW(it->root, it->path.c_str());
    } else {
      // A null name addresses the key's default value.
      RegDeleteKeyValueW(it->root, it->path.c_str(), it->value == L"@" ? nullptr : it->value.c_str());
    }
  }
  // What the program made in its own folder goes with it.
  if (record.owns_install_dir && !record.install_dir.empty()) DeleteFolderTree(record.install_dir);
  // Other folders the installer made go only when nothing else is in them.
  for (auto it = record.folders.rbegin(); it != record.folders.rend(); ++it) RemoveDirectoryW(it->c_str());
}

}  // namespace halvex::wceload
