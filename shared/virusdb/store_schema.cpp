/*
 * Builds a one-property descending order and opens databases on it, so their records run from the
 * highest value down.
 */
#include "shared/virusdb/store_schema.h"

namespace virusdb {

SORTORDERSPECEX DescendingSortOn(CEPROPID prop) {
  SORTORDERSPECEX sort = {};
  sort.wVersion = 2;
  sort.wNumProps = 1;
  sort.wKeyFlags = 0;
  sort.rgPropID[0] = prop;
  sort.rgdwFlags[0] = CEDB_SORT_DESCENDING;
  return sort;
}

CEHANDLE OpenSortedDatabase(CEHANDLE session, CEGUID* volume, const char16_t* name, CEPROPID prop) {
  if (session == CE_INVALID_HANDLE) return CE_INVALID_HANDLE;
  const SORTORDERSPECEX sort = DescendingSortOn(prop);
  // An object id of 0 makes the open go by name.
  CEOID oid = 0;
  return CeOpenDatabaseInSession(session, volume, &oid, name, &sort, 0, nullptr);
}

}  // namespace virusdb
