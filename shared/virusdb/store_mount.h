// One mount of a store volume: the volume, a session on it and at most one
// open database on a descending sort order, as the definition store, the
// log, the import and the listings hold them while they work. Whichever way
// the holder leaves, the database is closed first, then the session, then
// the volume is unmounted.
#pragma once

#include <cstdint>

#include "platform/cedb/cedb.h"
#include "platform/cedb/cedb_scoped.h"

namespace virusdb {

class CStoreMount {
 public:
  CStoreMount() = default;
  CStoreMount(const CStoreMount&) = delete;
  CStoreMount& operator=(const CStoreMount&) = delete;

  // Mounts the volume file (flags as CeMountDBVolEx) and creates a session,
  // after releasing what this object held. False when the volume does not
  // mount; a session that could not be made leaves ready() false.
  bool Mount(const char16_t* path, uint32_t flags);
  // Opens the database name on the descending order of prop, closing the
  // database opened before; the handle (owned here) or CE_INVALID_HANDLE.
  CEHANDLE OpenDatabase(const char16_t* name, CEPROPID prop);
  void Close();

  bool ready() const { return volume_.mounted() && session_.valid(); }
  CEGUID* volume() { return volume_.get(); }
  CEHANDLE session() const { return session_.get(); }
  CEHANDLE database() const { return database_.get(); }

 private:
  // In this order, so that the members go database first.
  ScopedCeVolume volume_;
  ScopedCeHandle session_;
  ScopedCeHandle database_;
};

}  // namespace virusdb
