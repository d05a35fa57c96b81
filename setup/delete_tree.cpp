/*
 * Empties a folder depth first, calling itself for sub-folders, and then removes it. The search
 * handle is closed before the removal, because an open search can keep the folder in use.
 */
#include "setup/delete_tree.h"

#include <windows.h>

#include <cwchar>

namespace halvex::setup {

bool DeleteTree(const std::wstring& folder) {
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW((folder + L"\\*.*").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      // These names stand for the folder itself and its parent; following them would recurse out
      // of the tree.
      if (wcscmp(entry.cFileName, L".") == 0 || wcscmp(entry.cFileName, L"..") == 0) continue;
      const std::wstring path = folder + L"\\" + entry.cFileName;
      if (entry.dwFileAttributes == FILE_ATTRIBUTE_DIRECTORY)
        DeleteTree(path);
      else
        DeleteFileW(path.c_str());
    } while (FindNextFileW(find, &entry));
    FindClose(find);
  }
  return RemoveDirectoryW(folder.c_str()) != 0;
}

}  // namespace halvex::setup
