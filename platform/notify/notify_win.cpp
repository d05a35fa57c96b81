// The watcher thread behind SHChangeNotifyRegister: one overlapped directory
// watch per folder on one completion port, fed to a CChangeTracker.
#include "platform/notify/notify.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/storage/storage.h"
#include "shared/text/utf.h"

namespace {

// Turns directory changes into window messages. Each registration has a thread that runs the loop
// on its own completion port and keeps a CWatchHost and a CChangeTracker on its stack. The tracker
// asks the host to open watches and list folders, completions reach it through Completed, and its
// notices come back through Deliver as posted heap records. Host and tracker belong to that thread
// and need no lock, while g_lock guards the registration list and the unwatched folders. To end a
// registration, kStopKey is posted and the thread is waited for before its handles are closed.
constexpr ULONG_PTR kStopKey = 0;
constexpr DWORD kWatchBufferBytes = 32 * 1024;
// The size and last-write bits make a file that is still being written produce modified records,
// and these keep a created file from counting as quiet.
constexpr DWORD kWatchFilter =
    FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;

// The system writes into overlapped and buffer while a read is pending, so a Watch must keep its
// address. It is held by unique_ptr so that map changes do not move it.
struct Watch {
  HANDLE folder = INVALID_HANDLE_VALUE;
  OVERLAPPED overlapped = {};
  alignas(DWORD) uint8_t buffer[kWatchBufferBytes];
};

std::wstring Wide(const std::u16string& text) { return std::wstring(AsWide(text.c_str()), text.size()); }

// The changes in a watch's buffer; every record is checked against the
// bytes the watch filled.
std::vector<notify::RawChange> ParseChanges(const uint8_t* buffer, DWORD bytes) {
  std::vector<notify::RawChange> changes;
  constexpr DWORD kHeader = 3 * sizeof(DWORD);
  DWORD offset = 0;
  // A record is a 12-byte header (distance to the next record, action, name length in bytes) and
  // then the name without a terminator. For "a.exe" the length is 10, so the record ends at byte
  // 22 and the next one starts at 24, aligned to a DWORD.
  while (offset + kHeader <= bytes) {
    DWORD next = 0, action = 0, length = 0;
    std::memcpy(&next, buffer + offset, sizeof next);
    std::memcpy(&action, buffer + offset + 4, sizeof action);
    std::memcpy(&length, buffer + offset + 8, sizeof length);
    // The loop condition keeps the subtraction from wrapping. With 22 bytes filled and offset 0, a
    // length of 10 just fits and 12 ends the walk; records parsed before that are kept.
    if (length % 2 != 0 || length > bytes - offset - kHeader) break;
    std::u16string name(length / 2, u'\0');
    std::memcpy(&name[0], buffer + offset + kHeader, length);
    // The action number is cast as it stands, so notify::Action has to number its values like the
    // FILE_ACTION_ codes 1 to 5. A record with another code is skipped and the walk goes on.
    if (action >= 1 && action <= 5 && !name.empty())
      changes.push_back({static_cast<notify::Action>(action), std::move(name)});
    if (next == 0 || next > bytes - offset) break;
    offset += next;
  }
  return changes;
}

uint64_t NowMs() { return GetTickCount64(); }

// The tracker's host: watches on the completion port, listings, the card
// list, and records posted to the registered window.
class CWatchHost : public notify::TrackerHost {
 public:
  CWatchHost(HANDLE port, HWND window, DWORD mask) : port_(port), window_(window), mask_(mask) {}
  ~CWatchHost() override { CloseAll(); }

  uint32_t StartWatch(const std::u16string& folder) override {
    auto watch = std::make_unique<Watch>();
    // Backup semantics are what lets CreateFileW open a folder. Sharing delete access as well lets
    // other programs rename or delete the folder while it is watched.
    watch->folder = CreateFileW(Wide(folder).c_str(), FILE_LIST_DIRECTORY,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (watch->folder == INVALID_HANDLE_VALUE) return 0;
    // The id is also the completion key by which Completed finds the watch. It is not handed out
    // again after a stop, so a late completion cannot be taken for a newer watch's.
    const uint32_t id = next_id_++;
    // The folder must be tied to the port before the first read, or that read's completion would
    // not arrive there.
    if (!CreateIoCompletionPort(watch->folder, port_, id, 0) || !Arm(*watch)) {
      CloseHandle(watch->folder);
      return 0;
    }
    watches_[id] = std::move(watch);
    return id;
  }

  void StopWatch(uint32_t id) override {
    auto found = watches_.find(id);
    if (found == watches_.end()) return;
    // CancelIo reaches just the reads issued by the calling thread, so a watch has to be stopped
    // on the watcher thread, which also arms it.
    CancelIo(found->second->folder);
    CloseHandle(found->second->folder);
    // The buffer stays until the cancelled read has completed (or the end).
    closed_.push_back(std::move(found->second));
    watches_.erase(found);
  }

  bool ListFolder(const std::u16string& folder, std::vector<notify::FolderEntry>* entries) override {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((Wide(folder) + L"*").c_str(), &data);
    // ERROR_FILE_NOT_FOUND means the folder is there but holds nothing, as with an empty drive
    // root, which has no "." entry. That is a successful, empty listing; other errors report
    // failure.
    if (find == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
      if (!wcscmp(data.cFileName, L".") || !wcscmp(data.cFileName, L"..")) continue;
      entries->push_back({std::u16string(AsU16(data.cFileName)), (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return true;
  }

  bool IsFolder(const std::u16string& path) override {
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  }

  std::vector<std::u16string> ReadCards() override { return StorageCardNames(); }

  void Deliver(const notify::Notice& notice) override {
    // The mask is applied here, after the tracker has done its work, so unwanted events still keep
    // its picture of the tree current.
    if (!(mask_ & notice.event)) return;
    // Record and strings share one block, so a single free releases them. "D:\a" renamed to "D:\b"
    // needs 5 + 5 units with terminators. Without a second path, units2 is 0 and dwItem2 keeps
    // calloc's zero.
    const size_t units1 = notice.item1.size() + 1, units2 = notice.item2.empty() ? 0 : notice.item2.size() + 1;
    const size_t bytes = sizeof(FILECHANGENOTIFY) + (units1 + units2) * sizeof(wchar_t);
    auto* record = static_cast<FILECHANGENOTIFY*>(std::calloc(1, bytes));
    if (!record) return;
    auto* text = reinterpret_cast<wchar_t*>(record + 1);
    std::memcpy(text, notice.item1.c_str(), units1 * sizeof(wchar_t));
    record->dwRefCount = 1;
    record->fci.cbSize = sizeof(FILECHANGEINFO);
    record->fci.wEventId = static_cast<LONG>(notice.event);
    record->fci.dwItem1 = reinterpret_cast<DWORD_PTR>(text);
    if (units2) {
      std::memcpy(text + units1, notice.item2.c_str(), units2 * sizeof(wchar_t));
      record->fci.dwItem2 = reinterpret_cast<DWORD_PTR>(text + units1);
    }
    // A successful post hands the record to the receiver; a failed one leaves it to be freed here.
    // Posting does not wait for the window's thread, which may itself be waiting for this thread
    // in SHChangeNotifyDeregister.
    if (!PostMessageW(window_, WM_FILECHANGEINFO, 0, reinterpret_cast<LPARAM>(record))) std::free(record);
  }

  // One completion of the port: the changes of a watch, then its next read.
  void Completed(notify::CChangeTracker& tracker, uint32_t id, BOOL ok, DWORD bytes) {
    auto found = watches_.find(id);
    if (found == watches_.end()) return;  // the cancelled read of a stopped watch
    Watch& watch = *found->second;
    std::vector<notify::RawChange> changes;
    // A successful completion with zero bytes means that more changed than the buffer could hold.
    // The details are gone, so the tracker is told to find the differences itself.
    const bool lost = !ok || bytes == 0;
    if (!lost) changes = ParseChanges(watch.buffer, bytes);
    // The order matters: the buffer is parsed first because arming gives it back to the system,
    // and armed before the tracker runs so that changes made during its work are caught.
    const bool armed = Arm(watch);
    if (lost)
      tracker.OnLost(id, NowMs());
    else
      tracker.OnChanges(id, changes, NowMs());
    // A folder that can no longer be read is gone; its parent reports it.
    if (!armed && watches_.count(id)) StopWatch(id);
  }

 private:
  static bool Arm(Watch& watch) {
    // The structure still holds the last read's status and must be cleared before it is used
    // again. No read is pending at this point.
    watch.overlapped = OVERLAPPED{};
    DWORD unused = 0;
    return ReadDirectoryChangesW(watch.folder, watch.buffer, kWatchBufferBytes, FALSE, kWatchFilter, &unused,
                                 &watch.overlapped, nullptr) != FALSE;
  }

  void CloseAll() {
    for (auto& watch : watches_) {
      CancelIo(watch.second->folder);
      CloseHandle(watch.second->folder);
    }
    watches_.clear();
    closed_.clear();
  }

  HANDLE port_;
  HWND window_;
  DWORD mask_;
  // Starts at 1 because 0 is both kStopKey and StartWatch's sign of failure.
  uint32_t next_id_ = 1;
  std::unordered_map<uint32_t, std::unique_ptr<Watch>> watches_;
  std::vector<std::unique_ptr<Watch>> closed_;
};

// Everything the thread reads is set before it starts; watching goes the other way, written before
// ready is signalled and read after. The object stays on the heap, so the thread's pointer holds
// when the owner moves into g_registrations.
struct Registration {
  HWND window = nullptr;
  DWORD mask = 0;
  bool recursive = true;
  std::u16string root;
  std::vector<std::u16string> unwatched;
  HANDLE port = nullptr;
  HANDLE thread = nullptr;
  HANDLE ready = nullptr;
  bool watching = false;
};

std::mutex g_lock;
std::vector<std::unique_ptr<Registration>> g_registrations;
std::vector<std::u16string> g_unwatched;  // guarded by g_lock

DWORD WINAPI WatcherThread(void* parameter) {
  auto* registration = static_cast<Registration*>(parameter);
  // Declared before the tracker, which refers to it and so must be destroyed first.
  CWatchHost host(registration->port, registration->window, registration->mask);
  notify::CChangeTracker tracker(host, kCreatedSettleMs);
  wchar_t card_list[MAX_PATH];
  const DWORD n = GetFullPathNameW(kStorageCardListPath, MAX_PATH, card_list, nullptr);
  const std::u16string card_path = n > 0 && n < MAX_PATH ? std::u16string(AsU16(card_list)) : u"";
  // Must come before Start, which already places the watches.
  for (const std::u16string& folder : registration->unwatched) tracker.LeaveUnwatchedBelow(folder);
  registration->watching = tracker.Start(registration->root, card_path, registration->recursive);
  SetEvent(registration->ready);
  if (!registration->watching) return 0;
  DWORD wait = INFINITE;
  for (;;) {
    DWORD bytes = 0;
    ULONG_PTR key = 0;
    OVERLAPPED* overlapped = nullptr;
    const BOOL ok = GetQueuedCompletionStatus(registration->port, &bytes, &key, &overlapped, wait);
    // A failed read returns FALSE with its OVERLAPPED set, the stop packet returns TRUE with none,
    // and a timeout has neither and falls through to DeliverSettled.
    if (overlapped || ok) {
      if (key == kStopKey) break;
      host.Completed(tracker, static_cast<uint32_t>(key), ok, bytes);
    }
    const uint32_t next = tracker.DeliverSettled(NowMs());
    // DeliverSettled returns the milliseconds until the next created file may be due, for example
    // 150 right after a creation, or UINT32_MAX when none is waiting.
    wait = next == UINT32_MAX ? INFINITE : next;
  }
  tracker.Stop();
  return 0;
}

// A folder as a full path ending in a separator ("D:\" for "\"); empty
// when it has none.
std::u16string FullFolder(const wchar_t* folder) {
  wchar_t full[MAX_PATH];
  const DWORD n = GetFullPathNameW(folder, MAX_PATH, full, nullptr);
  // Leaves room for the separator: at most 258 characters, one "\" and the terminator fill the 260
  // of MAX_PATH. When the buffer is too small, n is the size needed, which is refused here too.
  if (n == 0 || n >= MAX_PATH - 1) return u"";
  std::u16string root(AsU16(full));
  if (root.back() != u'\\') root += u'\\';
  return root;
}

// The watched folder: the whole device when the entry names none.
std::u16string WatchRoot(const SHCHANGENOTIFYENTRY* entry) {
  return FullFolder(entry && entry->pszWatchDir ? entry->pszWatchDir : L"\\");
}

// Handles may be null when setup stopped halfway. Call it after the thread has ended or if it was
// not started, since the thread uses the port and the event.
void Release(Registration& registration) {
  if (registration.thread) CloseHandle(registration.thread);
  if (registration.ready) CloseHandle(registration.ready);
  if (registration.port) CloseHandle(registration.port);
}

}  // namespace

BOOL SHChangeNotifyRegister(HWND window, const SHCHANGENOTIFYENTRY* entry) {
  if (!IsWindow(window) || !entry) return FALSE;
  // Held until the tree is watched, so two calls for one window cannot both pass the check below.
  // WatcherThread works on its own copy of the unwatched folders and does not take this lock.
  std::lock_guard<std::mutex> hold(g_lock);
  for (const auto& existing : g_registrations)
    if (existing->window == window) return FALSE;
  auto registration = std::make_unique<Registration>();
  registration->window = window;
  registration->mask = entry->dwEventMask;
  registration->recursive = entry->fRecursive != FALSE;
  registration->root = WatchRoot(entry);
  registration->unwatched = g_unwatched;
  registration->port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
  registration->ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (registration->root.empty() || !registration->port || !registration->ready) {
    Release(*registration);
    return FALSE;
  }
  registration->thread = CreateThread(nullptr, 0, WatcherThread, registration.get(), 0, nullptr);
  if (!registration->thread) {
    Release(*registration);
    return FALSE;
  }
  WaitForSingleObject(registration->ready, INFINITE);
  if (!registration->watching) {
    // The thread has signalled but may still be destroying its host, so its end is awaited before
    // the handles close.
    WaitForSingleObject(registration->thread, INFINITE);
    Release(*registration);
    return FALSE;
  }
  g_registrations.push_back(std::move(registration));
  return TRUE;
}

BOOL SHChangeNotifyDeregister(HWND window) {
  // Taken out of the list under the lock but waited for outside it, so other windows can register
  // meanwhile. A second call for this window finds nothing and returns FALSE.
  std::unique_ptr<Registration> registration;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    for (auto it = g_registrations.begin(); it != g_registrations.end(); ++it) {
      if ((*it)->window != window) continue;
      registration = std::move(*it);
      g_registrations.erase(it);
      break;
    }
  }
  if (!registration) return FALSE;
  // The packet queues behind completions already on the port, so those are still handled before
  // the thread stops.
  PostQueuedCompletionStatus(registration->port, 0, kStopKey, nullptr);
  WaitForSingleObject(registration->thread, INFINITE);
  Release(*registration);
  return TRUE;
}

void SHChangeNotifyLeaveUnwatchedBelow(const wchar_t* folder) {
  const std::u16string full = folder ? FullFolder(folder) : u"";
  if (full.empty()) return;
  std::lock_guard<std::mutex> hold(g_lock);
  for (const std::u16string& known : g_unwatched)
    if (notify::SamePath(known, full)) return;
  g_unwatched.push_back(full);
}

void SHChangeNotifyFree(FILECHANGENOTIFY* record) {
  if (!record) return;
  // Deliver sets the count to 1, so one call frees a record as received; a receiver that raised it
  // needs one call per count.
  if (record->dwRefCount > 1) {
    --record->dwRefCount;
    return;
  }
  std::free(record);
}
