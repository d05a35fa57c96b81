/*
 * Keeps one watch per folder of a tree and turns the raw changes they report into notices for the
 * host. Start and AddTree fill folders_ (what is known by watch id) and watch_of_ (watch id by
 * path), which must change together; RemoveTree and MoveTree keep them in step. Folder notices go
 * out at once, while a new file sits in waiting_, indexed by waiting_at_, until it settles or is
 * renamed. Nothing here runs a timer, so the owner has to call DeliverSettled again after the time
 * it returns. Folder paths end in a backslash, entry paths do not.
 */
#include "platform/notify/change_tracker.h"

#include <algorithm>
#include <set>

namespace notify {

namespace {

char16_t Lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// Given folder paths with their closing backslash, "\a\" does not match "\ab\", so a sibling with
// a longer name is not taken for a child.
bool StartsWith(const std::u16string& text, const std::u16string& prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// "D:\a\b\" -> "D:\a\"; the root has no parent.
std::u16string ParentOf(const std::u16string& folder) {
  // Shorter paths would make size() - 2 below wrap around.
  if (folder.size() < 2) return u"";
  // The search starts before the closing backslash. For "D:\a\b\" (size 7) it starts at index 5
  // and finds the one at 4, so the first 5 characters are the parent.
  const size_t slash = folder.find_last_of(u'\\', folder.size() - 2);
  return slash == std::u16string::npos ? u"" : folder.substr(0, slash + 1);
}

// "D:\a\b\" -> "b".
std::u16string LeafOf(const std::u16string& folder) {
  const std::u16string parent = ParentOf(folder);
  return folder.substr(parent.size(), folder.size() - parent.size() - 1);
}

}  // namespace

bool SamePath(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

CChangeTracker::CChangeTracker(TrackerHost& host, uint32_t settle_ms) : host_(host), settle_ms_(settle_ms) {}

// Stop calls the host, so the host must outlive the tracker.
CChangeTracker::~CChangeTracker() { Stop(); }

// Nothing is reported for the first listing, so the time passed on is 0 and goes unused. If root
// gets no watch, it is not listed either, and folders_ stays empty, which is the false result.
bool CChangeTracker::Start(const std::u16string& root, const std::u16string& card_list, bool recursive) {
  Stop();
  root_ = root;
  recursive_ = recursive;
  card_list_ = card_list;
  cards_ = host_.ReadCards();
  AddTree(root, false, 0);
  return !folders_.empty();
}

// Files still waiting are dropped without a notice. The folders given to LeaveUnwatchedBelow stay
// in force for the next Start.
void CChangeTracker::Stop() {
  for (const auto& folder : folders_) host_.StopWatch(folder.first);
  folders_.clear();
  watch_of_.clear();
  waiting_.clear();
  waiting_at_.clear();
}

// Watches folder and everything below it. Each folder's watch starts before
// the folder is listed, so an entry made meanwhile is either listed or
// reported by the watch (or both, which Added tells apart).
void CChangeTracker::AddTree(const std::u16string& folder, bool report, uint64_t now_ms) {
  // A work list instead of recursion: ListInto adds the subfolders it finds, and the loop takes
  // the last one first.
  std::vector<std::u16string> pending{folder};
  while (!pending.empty()) {
    const std::u16string next = pending.back();
    pending.pop_back();
    // A folder can be reached both by a listing and by a watch report; the check keeps it from
    // getting a second watch.
    if (watch_of_.count(next) || LeftUnwatched(next)) continue;
    const uint32_t watch = host_.StartWatch(next);
    if (watch == 0) continue;
    // Must be filled in before ListInto, which looks the folder up by its watch.
    folders_[watch].path = next;
    watch_of_[next] = watch;
    // A card's files were there before it was inserted: not new files.
    ListInto(watch, report && !IsCardRoot(next), now_ms, &pending);
  }
}

void CChangeTracker::ListInto(uint32_t watch, bool report, uint64_t now_ms, std::vector<std::u16string>* new_folders) {
  auto found = folders_.find(watch);
  if (found == folders_.end()) return;
  Folder& folder = found->second;
  std::vector<FolderEntry> entries;
  // A failed listing leaves the known entries as they are; going on would report them as removed.
  if (!host_.ListFolder(folder.path, &entries)) return;
  std::set<std::u16string> present;
  for (const FolderEntry& entry : entries) {
    present.insert(entry.name);
    // On a relisting, known names are skipped, so just the difference is reported.
    if (folder.entries.count(entry.name)) continue;
    EntryAppeared(folder, entry.name, report ? Known::kListed : Known::kExisting, entry.folder, now_ms, new_folders);
  }
  if (!report) return;
  // Relisting after lost changes: what is gone was removed meanwhile.
  std::vector<std::u16string> gone;
  // Names are collected first because Removed erases from the map this loop walks.
  for (const auto& entry : folder.entries)
    if (!present.count(entry.first)) gone.push_back(entry.first);
  for (const std::u16string& name : gone) Removed(watch, name);
}

void CChangeTracker::EntryAppeared(Folder& folder, const std::u16string& name, Known known, bool is_folder,
                                   uint64_t now_ms, std::vector<std::u16string>* new_folders) {
  // Entries that are not reported are recorded too, so that a later removal knows whether the name
  // was a folder.
  folder.entries[name] = Entry{known, is_folder};
  const std::u16string path = folder.path + name;
  if (is_folder) {
    if (known != Known::kExisting) Deliver(kEventFolderCreated, path);
    if (known != Known::kExisting && folder.path == root_) CardFolderCame(name);
    // Handed back to the caller rather than watched here, so the folder's own notice precedes
    // those for its contents.
    if (recursive_) new_folders->push_back(path + u"\\");
  } else if (known != Known::kExisting) {
    WaitForWriter(path, now_ms);
  }
  if (SamePath(path, card_list_)) cards_changed_ = true;
}

void CChangeTracker::OnChanges(uint32_t watch, const std::vector<RawChange>& changes, uint64_t now_ms) {
  for (size_t i = 0; i < changes.size(); ++i) {
    // Also keeps folders_[watch] below from creating an empty folder for an unknown id.
    if (!folders_.count(watch)) break;  // the folder itself went
    const RawChange& change = changes[i];
    const std::u16string path = folders_[watch].path + change.name;
    if (SamePath(path, card_list_)) cards_changed_ = true;
    switch (change.action) {
      case Action::kAdded:
        Added(watch, change.name, now_ms);
        break;
      case Action::kRemoved:
        Removed(watch, change.name);
        break;
      case Action::kModified:
        Modified(path, now_ms);
        break;
      case Action::kRenamedOld:
        // The new name follows in the same report; alone, the entry left.
        if (i + 1 < changes.size() && changes[i + 1].action == Action::kRenamedNew) {
          // A list written beside and renamed over the old one.
          if (SamePath(folders_[watch].path + changes[i + 1].name, card_list_)) cards_changed_ = true;
          Renamed(watch, change.name, changes[i + 1].name, now_ms);
          // Skips the second half of the pair, which would otherwise be handled as a new entry.
          ++i;
        } else {
          Removed(watch, change.name);
        }
        break;
      case Action::kRenamedNew:  // moved in from outside the watched folder
        Added(watch, change.name, now_ms);
        break;
    }
  }
  // Done once after the batch, so several changes to the list cost one comparison.
  if (cards_changed_) CheckCards();
}

// A listing shows names but not rewritten contents, so a lost change to the card list would go
// unnoticed; the cards are therefore compared in any case.
void CChangeTracker::OnLost(uint32_t watch, uint64_t now_ms) {
  std::vector<std::u16string> new_folders;
  ListInto(watch, true, now_ms, &new_folders);
  for (const std::u16string& folder : new_folders) AddTree(folder, true, now_ms);
  CheckCards();
}

void CChangeTracker::Added(uint32_t watch, const std::u16string& name, uint64_t now_ms) {
  Folder& folder = folders_[watch];
  auto known = folder.entries.find(name);
  // Just one report is dropped per listed entry: once marked kSeen, a further one counts as a new
  // creation. A kExisting entry falls through, so a file made between the start of the watch and
  // the first listing is still reported.
  if (known != folder.entries.end() && known->second.known == Known::kListed) {
    known->second.known = Known::kSeen;  // the listing reported it already
    return;
  }
  const std::u16string path = folder.path + name;
  const bool is_folder = host_.IsFolder(path);
  std::vector<std::u16string> new_folders;
  EntryAppeared(folder, name, Known::kSeen, is_folder, now_ms, &new_folders);
  for (const std::u16string& sub : new_folders) AddTree(sub, true, now_ms);
}

void CChangeTracker::Removed(uint32_t watch, const std::u16string& name) {
  Folder& folder = folders_[watch];
  const std::u16string path = folder.path + name;
  auto known = folder.entries.find(name);
  // Without a record of the entry, a watch on that path shows that it was a folder. The host
  // cannot be asked, as the path is gone.
  const bool is_folder = known != folder.entries.end() ? known->second.folder : watch_of_.count(path + u"\\") > 0;
  if (known != folder.entries.end()) folder.entries.erase(known);
  if (is_folder) {
    // Watches and waiting files below go silently; one notice for the top folder stands for the
    // whole tree.
    RemoveTree(path + u"\\");
    Deliver(kEventFolderRemoved, path);
    if (folder.path == root_) CardFolderGone(name);
    return;
  }
  // A file that went before its writer settled was never reported.
  auto waiting = waiting_at_.find(path);
  if (waiting != waiting_at_.end()) {
    waiting_.erase(waiting->second);
    waiting_at_.erase(waiting);
    return;
  }
  Deliver(kEventDeleted, path);
}

void CChangeTracker::Renamed(uint32_t watch, const std::u16string& old_name, const std::u16string& new_name,
                             uint64_t now_ms) {
  Folder& folder = folders_[watch];
  const std::u16string old_path = folder.path + old_name;
  const std::u16string new_path = folder.path + new_name;
  auto known = folder.entries.find(old_name);
  // Asks about the new path, since the old one no longer exists.
  const bool is_folder = known != folder.entries.end() ? known->second.folder : host_.IsFolder(new_path);
  if (known != folder.entries.end()) folder.entries.erase(known);
  folder.entries[new_name] = Entry{Known::kSeen, is_folder};
  if (is_folder) {
    MoveTree(old_path + u"\\", new_path + u"\\");
    Deliver(kEventFolderRenamed, old_path, new_path);
    return;
  }
  // The creation comes first, whether or not its writer is done.
  DeliverWaiting(old_path);
  Deliver(kEventRenamed, old_path, new_path);
  (void)now_ms;
}

// Restarts the quiet time of a waiting file. With a settle time of 500, a file created at 1000 is
// due at 1500; a write at 1400 moves that to 1900. Writes to files that are not waiting give no
// notice.
void CChangeTracker::Modified(const std::u16string& path, uint64_t now_ms) {
  auto waiting = waiting_at_.find(path);
  if (waiting == waiting_at_.end()) return;
  waiting->second->due = now_ms + settle_ms_;
}

void CChangeTracker::RemoveTree(const std::u16string& folder) {
  // The map is sorted, so the folder and its descendants lie side by side from lower_bound on, and
  // the first path without the prefix ends the run.
  for (auto it = watch_of_.lower_bound(folder); it != watch_of_.end() && StartsWith(it->first, folder);) {
    host_.StopWatch(it->second);
    folders_.erase(it->second);
    it = watch_of_.erase(it);
  }
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    if (StartsWith(it->path, folder)) {
      // The index goes first, because its key is read from the list node erased next.
      waiting_at_.erase(it->path);
      it = waiting_.erase(it);
    } else {
      ++it;
    }
  }
}

// The watches follow a renamed folder; only the paths they stand for change.
void CChangeTracker::MoveTree(const std::u16string& from, const std::u16string& to) {
  std::vector<std::pair<std::u16string, uint32_t>> moved;
  for (auto it = watch_of_.lower_bound(from); it != watch_of_.end() && StartsWith(it->first, from);) {
    // Moving "\a\" to "\b\" turns "\a\c\" into "\b\" plus "c\", with the same watch id.
    moved.emplace_back(to + it->first.substr(from.size()), it->second);
    it = watch_of_.erase(it);
  }
  for (const auto& entry : moved) {
    watch_of_[entry.first] = entry.second;
    folders_[entry.second].path = entry.first;
  }
  for (Waiting& waiting : waiting_) {
    if (!StartsWith(waiting.path, from)) continue;
    // Erased while waiting.path still holds the old key.
    waiting_at_.erase(waiting.path);
    waiting.path = to + waiting.path.substr(from.size());
  }
  // Puts back the index entries of moved files; for the others it stores the same iterator again.
  for (auto it = waiting_.begin(); it != waiting_.end(); ++it) waiting_at_[it->path] = it;
}

void CChangeTracker::WaitForWriter(const std::u16string& path, uint64_t now_ms) {
  if (waiting_at_.count(path)) return;
  waiting_.push_back(Waiting{path, now_ms + settle_ms_});
  // List iterators stay valid while other elements come and go, which is what lets the map hold
  // them.
  waiting_at_[path] = std::prev(waiting_.end());
}

bool CChangeTracker::DeliverWaiting(const std::u16string& path) {
  auto waiting = waiting_at_.find(path);
  if (waiting == waiting_at_.end()) return false;
  waiting_.erase(waiting->second);
  waiting_at_.erase(waiting);
  Deliver(kEventCreated, path);
  return true;
}

uint32_t CChangeTracker::DeliverSettled(uint64_t now_ms) {
  uint64_t next = UINT64_MAX;
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    if (it->due <= now_ms) {
      // Copied, because erasing the node destroys the string that Deliver still needs.
      const std::u16string path = it->path;
      waiting_at_.erase(path);
      it = waiting_.erase(it);
      Deliver(kEventCreated, path);
    } else {
      next = std::min(next, it->due);
      ++it;
    }
  }
  // What remains is due later than now_ms, so the subtraction cannot wrap. With files due at 1500
  // and 1900, a call at 1600 delivers the first and returns 300. The cap keeps a long wait
  // distinct from UINT32_MAX, which means none.
  return next == UINT64_MAX ? UINT32_MAX : static_cast<uint32_t>(std::min<uint64_t>(next - now_ms, UINT32_MAX - 1));
}

bool CChangeTracker::IsCardRoot(const std::u16string& folder) {
  if (ParentOf(folder) != root_) return false;
  const std::u16string leaf = LeafOf(folder);
  // Reads the host's list afresh, as cards_ may lag behind it until CheckCards runs.
  for (const std::u16string& card : host_.ReadCards())
    if (SamePath(card, leaf)) return true;
  return false;
}

bool CChangeTracker::LeftUnwatched(const std::u16string& folder) const {
  // The longer-than test leaves the named folder itself watched; only paths below it match.
  for (const std::u16string& top : unwatched_)
    if (folder.size() > top.size() && SamePath(folder.substr(0, top.size()), top)) return true;
  return false;
}

// Removals are delivered before additions, so swapping one card for another gives a removed
// notice, then an added one. A card in both lists gives none.
void CChangeTracker::CheckCards() {
  cards_changed_ = false;
  const std::vector<std::u16string> now = host_.ReadCards();
  auto contains = [](const std::vector<std::u16string>& list, const std::u16string& name) {
    return std::any_of(list.begin(), list.end(), [&](const std::u16string& c) { return SamePath(c, name); });
  };
  for (const std::u16string& card : cards_)
    if (!contains(now, card)) Deliver(kEventDriveRemoved, root_ + card);
  for (const std::u16string& card : now)
    if (!contains(cards_, card)) Deliver(kEventDriveAdded, root_ + card);
  cards_ = now;
}

// Taking the name out of cards_ lets CardFolderCame announce the card again when its folder
// returns, even if the card list reads the same as before.
void CChangeTracker::CardFolderGone(const std::u16string& name) {
  for (auto it = cards_.begin(); it != cards_.end(); ++it) {
    if (!SamePath(*it, name)) continue;
    // Copied before the erase, which invalidates the iterator.
    const std::u16string card = *it;
    cards_.erase(it);
    Deliver(kEventDriveRemoved, root_ + card);
    return;
  }
}

void CChangeTracker::CardFolderCame(const std::u16string& name) {
  // A card already in cards_ has been announced, so its folder adds no second notice. A name the
  // host does not list is an ordinary folder; should the list name it later, CheckCards announces
  // it.
  for (const std::u16string& card : cards_)
    if (SamePath(card, name)) return;
  for (const std::u16string& card : host_.ReadCards()) {
    if (!SamePath(card, name)) continue;
    cards_.push_back(card);
    Deliver(kEventDriveAdded, root_ + card);
    return;
  }
}

void CChangeTracker::Deliver(uint32_t event, const std::u16string& item1, const std::u16string& item2) {
  host_.Deliver(Notice{event, item1, item2});
}

}  // namespace notify
