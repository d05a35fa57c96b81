/*
 * Feeds a scan with files from a stack of pending paths. The Add methods list folders and push
 * what they find, while Next pops one path at a time, replacing a folder by its entries until a
 * file comes up.
 */
#include "app/scanning/walker/file_walker.h"

#include "platform/storage/storage.h"

namespace {

bool IsFolderEntry(const WIN32_FIND_DATAW& entry) { return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

// Matches exactly "." and "..", so a name such as ".cfg" is kept. Without this test a folder would
// be pushed again beneath itself.
bool IsDotEntry(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0));
}

// Calls visit(entry) for every entry of folder + "*.*" except "." and "..".
template <typename Visit>
void ListFolder(const std::wstring& folder, Visit visit) {
  WIN32_FIND_DATAW data;
  HANDLE find = StorageFindFirstFile((folder + L"*.*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (!IsDotEntry(data.cFileName)) visit(data);
  } while (StorageFindNextFile(find, &data));
  StorageFindClose(find);
}

}  // namespace

void CFileWalker::Push(const std::wstring& path, bool folder) {
  // Dropping an overlong folder also drops everything below it, since only a popped folder is
  // listed.
  if (path.size() > kMaxPath) return;
  if (items_.size() == items_.capacity()) items_.reserve(items_.empty() ? 1 : items_.size() * 2);
  items_.push_back({path, folder});
}

void CFileWalker::AddFolder(const std::wstring& folder) {
  ListFolder(folder, [&](const WIN32_FIND_DATAW& entry) { Push(folder + entry.cFileName, IsFolderEntry(entry)); });
}

void CFileWalker::AddWholeDevice() {
  // The root search stays open while each root folder is listed, so two searches are open at once
  // here.
  ListFolder(L"\\", [&](const WIN32_FIND_DATAW& entry) {
    const std::wstring path = std::wstring(L"\\") + entry.cFileName;
    if (IsFolderEntry(entry)) {
      AddFolder(path + L"\\");
    } else {
      Push(path, false);
    }
  });
}

void CFileWalker::AddStorageCards() {
  ListFolder(L"\\", [&](const WIN32_FIND_DATAW& entry) {
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_TEMPORARY) AddFolder(std::wstring(L"\\") + entry.cFileName + L"\\");
  });
}

bool CFileWalker::Next(std::wstring* path) {
  while (!items_.empty()) {
    // The entry is moved out and popped before AddFolder runs, because AddFolder pushes to the
    // same vector and may reallocate it.
    Pending top = std::move(items_.back());
    items_.pop_back();
    current_ = std::move(top.path);
    if (top.folder) {
      AddFolder(current_ + L"\\");
      continue;
    }
    *path = current_;
    return true;
  }
  return false;
}
