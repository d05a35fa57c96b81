/*
 * Acquires volume, session and database in that order and releases them in reverse, also before a
 * new mount.
 */
#include "shared/virusdb/store_mount.h"

#include "shared/virusdb/store_schema.h"

namespace virusdb {

bool CStoreMount::Mount(const char16_t* path, uint32_t flags) {
  Close();
  if (!volume_.Mount(path, flags)) return false;
  session_.Reset(CeCreateSession(volume_.get()));
  return true;
}

CEHANDLE CStoreMount::OpenDatabase(const char16_t* name, CEPROPID prop) {
  // Closed first, so a failed open cannot return the former handle.
  database_.Reset();
  if (ready()) database_.Reset(OpenSortedDatabase(session_.get(), volume_.get(), name, prop));
  return database_.get();
}

void CStoreMount::Close() {
  database_.Reset();
  session_.Reset();
  volume_.Unmount();
}

}  // namespace virusdb
