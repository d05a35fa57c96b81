// What a store's files look like from outside, to tell whether anything
// derived from the store is still true of it: the device, inode, size and
// change times of the store and of its log files (the -wal and -journal
// beside it). Any write to the store changes at least one of them. A log
// file that is missing or empty holds nothing of the store and counts as
// missing (a reader's own connection makes an empty -wal).
#pragma once

#include <cstdint>
#include <string>

struct FileIdentity {
  uint64_t present = 0;  // 1 when the file exists and is not empty
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  uint64_t modified_ns = 0;  // st_mtim, nanoseconds since the epoch
  uint64_t changed_ns = 0;   // st_ctim
  bool operator==(const FileIdentity& o) const;
  bool operator!=(const FileIdentity& o) const { return !(*this == o); }
};

struct StoreIdentity {
  static constexpr int kFiles = 3;  // the store, its -wal, its -journal
  FileIdentity files[kFiles];
  bool operator==(const StoreIdentity& o) const;
  bool operator!=(const StoreIdentity& o) const { return !(*this == o); }
};

// False when the store itself cannot be looked at (or is not a regular
// file); the log files are then not looked at either.
bool ReadStoreIdentity(const std::string& volume, StoreIdentity* identity);

// The wall clock in nanoseconds since the epoch, as file times count.
uint64_t WallClockNs();

// True when some file of the store was changed too shortly before
// read_began for a later change to be sure to give other times: file
// times are taken from a clock that runs a tick behind, and some file
// systems keep whole (or even) seconds only. What was derived from a store
// read then must not be kept.
bool ChangedTooRecently(const StoreIdentity& identity, uint64_t read_began_ns);
