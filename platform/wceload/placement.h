// Placing an installation's parts while recording each one, and taking
// away what a record lists (a removal, or the undoing of a failed
// installation).
#pragma once

#include <string>

#include "platform/wceload/install_record.h"
#include "platform/wceload/package_description.h"

namespace halvex::wceload {

std::wstring Wide(const std::u16string& text);

// Makes every missing level of folder, recording the ones it made.
bool MakeFolders(const std::wstring& folder, InstallRecord* record);
// Creates the key (recording the topmost level it created).
bool MakeKey(HKEY root, const std::wstring& path, InstallRecord* record);
bool SetValue(const PackageRegistryValue& value, InstallRecord* record);
// Loads a placed COM server and calls its DllRegisterServer.
bool RegisterServer(const std::wstring& path, InstallRecord* record);

HKEY RootKey(RegistryRoot root);
// Deletes a folder with everything in it.
void DeleteFolderTree(const std::wstring& folder);
bool IsFolderEmptyOrMissing(const std::wstring& folder);

// Takes away everything the record lists, newest first.
void Undo(const InstallRecord& record);

}  // namespace halvex::wceload
