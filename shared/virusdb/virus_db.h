// The definition store object: one mounted "HalvexDB.cdb" volume with
// "HalvexVirusDescription" open on its property-0 descending sort order,
// and the signature matcher's state (CRC engine and current file).
//
// One object serves one call at a time. The shared object of the main
// program is kept apart between the scan thread and the incoming-message
// check with CSharedStoreLock (shared_store_lock.h); the real-time monitor
// uses an object of its own per check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/cedb/cedb.h"
#include "shared/virusdb/block_file.h"
#include "shared/virusdb/crc16.h"
#include "shared/virusdb/store_mount.h"

enum : int {
  kVirusDBOpened = 0,
  kVirusDBFailed = 300,
};

class CVirusDB {
 public:
  CVirusDB() = default;
  ~CVirusDB() { Close(); }
  CVirusDB(const CVirusDB&) = delete;
  CVirusDB& operator=(const CVirusDB&) = delete;

#ifdef _WIN32
  // Opens program folder + "HalvexDB.cdb".
  int Open();
#endif
  // Mounts the volume at path (creating an empty one when there is none)
  // and opens the signature database: 0, or 300 when either fails.
  int Open(const char16_t* volume_path);

  // The same for a volume that exists, mounted to be read only (a tool's
  // scan): nothing is created or written, and a read-only file serves.
  int OpenForReading(const char16_t* volume_path);

  // Releases everything; harmless when nothing is open.
  void Close();

  bool KeyExists(uint32_t key);

  // True when a record with this key has this check value (every record of
  // the key is compared); name (at least 64 units) then holds its
  // description, cut to 63 units.
  bool LookUp(uint32_t key, uint16_t check, char16_t* name);

  // True when the file at path matches a signature; work holds at least
  // 2,048 bytes, name at least 64 units. Files shorter than 2,048 bytes,
  // unreadable files and a store that did not open give false.
  bool ScanFile(const char16_t* path, void* work, char16_t* name);
#ifndef _WIN32
  // The same for a path in the file system's own bytes.
  bool ScanFileNative(const char* path, void* work, char16_t* name);
#endif

  // True when a text of 1 to 1,023 code units matches a signature.
  bool ScanText(size_t length, const char16_t* text, char16_t* name);

  bool is_open() const { return store_.database() != CE_INVALID_HANDLE; }

 private:
  int Mount(const char16_t* volume_path, uint32_t flags);
  bool ScanCurrentFile(uint8_t* work, char16_t* name);

  CBlockFile current_file_;
  virusdb::CStoreMount store_;
  CCrc16 crc_;
};
