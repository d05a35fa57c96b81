// The handset shell's file-change notifications: a window registers for
// the changes under a folder (or the whole device) and receives each one
// as WM_FILECHANGEINFO with lParam a FILECHANGENOTIFY record, which it
// frees with SHChangeNotifyFree.
//
// Behind the three calls runs one watcher thread per registration: a
// directory watch on every folder of the tree (added as folders appear, see
// change_tracker.h) and the card list of the storage layer, whose changes
// raise the drive-added and drive-removed events. Paths are full paths of
// the watched tree ("D:\My Documents\a.exe"); a card's drive event names
// its folder ("D:\Storage Card").
#pragma once

#include <windows.h>

#include "platform/notify/change_tracker.h"

constexpr UINT WM_FILECHANGEINFO = 0x8101;

// Event bits, as change_tracker.h defines them.
constexpr DWORD kShcneRenameItem = notify::kEventRenamed;
constexpr DWORD kShcneCreate = notify::kEventCreated;
constexpr DWORD kShcneDelete = notify::kEventDeleted;
constexpr DWORD kShcneMkDir = notify::kEventFolderCreated;
constexpr DWORD kShcneRmDir = notify::kEventFolderRemoved;
constexpr DWORD kShcneDriveRemoved = notify::kEventDriveRemoved;
constexpr DWORD kShcneDriveAdd = notify::kEventDriveAdded;
constexpr DWORD kShcneRenameFolder = notify::kEventFolderRenamed;
constexpr DWORD kShcneAllEvents = 0x7FFFFFFF;

struct SHCHANGENOTIFYENTRY {
  DWORD dwEventMask;    // the events wanted
  LPWSTR pszWatchDir;   // null: the whole device
  BOOL fRecursive;      // the folders below it too
};

struct FILECHANGEINFO {
  DWORD cbSize;
  LONG wEventId;        // one event bit
  ULONG uFlags;
  DWORD_PTR dwItem1;    // const wchar_t*: a path, or 0
  DWORD_PTR dwItem2;    // const wchar_t*: the second path of a rename, or 0
  DWORD dwAttributes;
  FILETIME ftModified;
  ULONG nFileSize;
};

struct FILECHANGENOTIFY {
  DWORD dwRefCount;
  FILECHANGEINFO fci;
};

// Registers window for the changes the entry names; the current ones are
// not reported. Returns once every folder of the tree is watched. FALSE
// when the window is already registered or the folder cannot be watched.
BOOL SHChangeNotifyRegister(HWND window, const SHCHANGENOTIFYENTRY* entry);
// Ends the window's registration; no record is posted after it returns
// (records already posted stay the receiver's to free).
BOOL SHChangeNotifyDeregister(HWND window);
// Frees a record received with WM_FILECHANGEINFO.
void SHChangeNotifyFree(FILECHANGENOTIFY* record);

// Folders below folder get no watch in registrations made after this call
// (folder itself is watched). A watched folder cannot be removed on this
// platform until its watch ends (the emulator removes a folder when its last
// handle closes), so a program that makes and removes folders of its own
// for a moment, and ignores what happens in them, leaves them unwatched.
// Naming a folder again changes nothing.
void SHChangeNotifyLeaveUnwatchedBelow(const wchar_t* folder);

// How long a created file's writer must be quiet before it is reported.
constexpr DWORD kCreatedSettleMs = 150;
