// CFileWalker: the pending paths of a scan, walked depth-first and
// last-in first-out. A folder's entries are listed only when the folder is
// popped, so memory grows with the folders on the current path, not with
// the whole tree.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class CFileWalker {
 public:
  // Longest path handled, NUL excluded (the handset's path buffers hold 256
  // units). Longer entries cannot be opened there and are not pushed.
  static constexpr size_t kMaxPath = 255;

  CFileWalker() = default;
  CFileWalker(const CFileWalker&) = delete;
  CFileWalker& operator=(const CFileWalker&) = delete;

  // Pushes folder + name for every entry of folder (which ends in "\"),
  // files and folders alike, in listing order.
  void AddFolder(const std::wstring& folder);
  // The whole device: every root entry, storage cards included.
  void AddWholeDevice();
  // Every storage card: each root entry that is a card's mount point.
  void AddStorageCards();
  // The next file to examine; false when nothing is left.
  bool Next(std::wstring* path);

  size_t pending() const { return items_.size(); }

 private:
  // A pending path and whether its listing entry was a folder (kept from
  // the listing, so a popped path costs no second look at the file system).
  struct Pending {
    std::wstring path;
    bool folder;
  };
  void Push(const std::wstring& path, bool folder);

  std::vector<Pending> items_;  // grows by doubling, popped from the back
  std::wstring current_;
};
