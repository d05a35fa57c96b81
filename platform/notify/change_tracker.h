// CChangeTracker: what the device's file-change service knows of the folders
// it watches, and how the raw changes of one folder's watch become the
// notifications a registered window receives.
//
// A directory watch on this platform sees the entries of its own folder
// only, so every folder has a watch of its own, started as the folder
// appears. A watch started after a folder appeared cannot see what was made
// in it before, so a new folder is listed right after its watch starts and
// what the listing finds is reported as created; when the watch then also
// reports one of those entries, the second report is dropped. A watch that
// lost changes (its buffer overflowed) is made good by listing its folder
// again against what is known of it.
//
// A card's drive events come from the card list and from its folder in the
// root: a card taken out and put back at once changes the list twice
// before either change is read, but its folder still goes and comes.
//
// A created file is reported once its writer has been quiet for the settle
// time (no further change to it), so that a check reads the whole file and
// not the first bytes a writer has put down.
//
// Portable: the watches, listings and delivery are the host's.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace notify {

// Notification events (the handset shell's event bits).
enum : uint32_t {
  kEventRenamed = 0x00000001,        // item 1 the old path, item 2 the new one
  kEventCreated = 0x00000002,        // item 1 the new file
  kEventDeleted = 0x00000004,        // item 1 the file
  kEventFolderCreated = 0x00000008,  // item 1 the new folder
  kEventFolderRemoved = 0x00000010,  // item 1 the folder
  kEventDriveRemoved = 0x00000080,   // item 1 the card's folder
  kEventDriveAdded = 0x00000100,     // item 1 the card's folder
  kEventFolderRenamed = 0x00020000,  // item 1 the old path, item 2 the new one
};

// What one folder's watch reports (the platform's FILE_ACTION_* values).
enum class Action : uint32_t { kAdded = 1, kRemoved = 2, kModified = 3, kRenamedOld = 4, kRenamedNew = 5 };

struct RawChange {
  Action action;
  std::u16string name;  // entry name inside the watched folder
};

struct Notice {
  uint32_t event = 0;
  std::u16string item1;
  std::u16string item2;
};

struct FolderEntry {
  std::u16string name;
  bool folder = false;
};

class TrackerHost {
 public:
  virtual ~TrackerHost() = default;
  // Starts watching a folder (its path ends in a separator); a watch id
  // above 0, or 0 when the folder cannot be watched.
  virtual uint32_t StartWatch(const std::u16string& folder) = 0;
  virtual void StopWatch(uint32_t watch) = 0;
  // The folder's entries, "." and ".." left out; false when it cannot be listed.
  virtual bool ListFolder(const std::u16string& folder, std::vector<FolderEntry>* entries) = 0;
  virtual bool IsFolder(const std::u16string& path) = 0;
  // The names of the inserted storage cards (folders of the root).
  virtual std::vector<std::u16string> ReadCards() = 0;
  virtual void Deliver(const Notice& notice) = 0;
};

class CChangeTracker {
 public:
  CChangeTracker(TrackerHost& host, uint32_t settle_ms);
  ~CChangeTracker();
  CChangeTracker(const CChangeTracker&) = delete;
  CChangeTracker& operator=(const CChangeTracker&) = delete;

  // Watches root (ending in a separator) and every folder below it; what
  // exists now is not reported. card_list is the path of the card list
  // file, whose changes raise the drive events. Without recursive only root
  // itself is watched. False when root cannot be watched.
  bool Start(const std::u16string& root, const std::u16string& card_list, bool recursive = true);
  // Folders below folder (ending in a separator) get no watch; folder
  // itself is watched as any other. Takes effect for folders watched after.
  void LeaveUnwatchedBelow(const std::u16string& folder) { unwatched_.push_back(folder); }
  void Stop();

  void OnChanges(uint32_t watch, const std::vector<RawChange>& changes, uint64_t now_ms);
  // The watch lost changes: its folder is listed again.
  void OnLost(uint32_t watch, uint64_t now_ms);
  // Reports the created files whose writers are quiet; the milliseconds
  // until the next one is due, or UINT32_MAX when none waits.
  uint32_t DeliverSettled(uint64_t now_ms);

  size_t watchCount() const { return folders_.size(); }
  size_t waitingCount() const { return waiting_.size(); }

 private:
  enum class Known : uint8_t {
    kExisting,  // there when its folder was first listed (not reported)
    kListed,    // reported from a listing; the watch may still report it
    kSeen,      // reported from the watch
  };
  struct Entry {
    Known known;
    bool folder;
  };
  struct Folder {
    std::u16string path;
    std::unordered_map<std::u16string, Entry> entries;
  };
  struct Waiting {
    std::u16string path;
    uint64_t due;
  };

  void AddTree(const std::u16string& folder, bool report, uint64_t now_ms);
  void ListInto(uint32_t watch, bool report, uint64_t now_ms, std::vector<std::u16string>* new_folders);
  void EntryAppeared(Folder& folder, const std::u16string& name, Known known, bool is_folder, uint64_t now_ms,
                     std::vector<std::u16string>* new_folders);
  void Added(uint32_t watch, const std::u16string& name, uint64_t now_ms);
  void Removed(uint32_t watch, const std::u16string& name);
  void Renamed(uint32_t watch, const std::u16string& old_name, const std::u16string& new_name, uint64_t now_ms);
  void Modified(const std::u16string& path, uint64_t now_ms);
  void RemoveTree(const std::u16string& folder);
  void MoveTree(const std::u16string& from, const std::u16string& to);
  void WaitForWriter(const std::u16string& path, uint64_t now_ms);
  bool DeliverWaiting(const std::u16string& path);
  bool IsCardRoot(const std::u16string& folder);
  bool LeftUnwatched(const std::u16string& folder) const;
  void CheckCards();
  void CardFolderGone(const std::u16string& name);
  void CardFolderCame(const std::u16string& name);
  void Deliver(uint32_t event, const std::u16string& item1, const std::u16string& item2 = u"");

  TrackerHost& host_;
  const uint32_t settle_ms_;
  std::u16string root_;
  std::u16string card_list_;
  bool recursive_ = true;
  std::vector<std::u16string> unwatched_;
  std::vector<std::u16string> cards_;
  bool cards_changed_ = false;
  std::unordered_map<uint32_t, Folder> folders_;  // by watch id
  std::map<std::u16string, uint32_t> watch_of_;   // folder path -> watch id
  std::list<Waiting> waiting_;                    // created files, in the order they appeared
  std::unordered_map<std::u16string, std::list<Waiting>::iterator> waiting_at_;
};

// Case-insensitive comparison of ASCII letters (the device's names).
bool SamePath(const std::u16string& a, const std::u16string& b);

}  // namespace notify
