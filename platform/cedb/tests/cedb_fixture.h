// Shared set-up of the CE database tests: a volume in a temporary folder
// with one database of (UI4 key, UI2 value, text) records.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cedb/cedb.h"
#include "testsupport/test_support.h"

namespace cedbtest {

constexpr CEPROPID kKey = 0x00000013;   // id 0, UI4
constexpr CEPROPID kCheck = 0x00010012; // id 1, UI2
constexpr CEPROPID kName = 0x0002001F;  // id 2, text
constexpr CEPROPID kStamp = 0x0000001F; // id 0, text

inline SORTORDERSPECEX SortOn(CEPROPID prop, uint32_t flags = CEDB_SORT_DESCENDING) {
  SORTORDERSPECEX s = {};
  s.wVersion = 2;
  s.wNumProps = 1;
  s.rgPropID[0] = prop;
  s.rgdwFlags[0] = flags;
  return s;
}

inline CEDBASEINFOEX DatabaseInfo(const char16_t* name, uint32_t type, std::vector<CEPROPID> sorts,
                                  uint32_t flags = CEDB_SORT_DESCENDING) {
  CEDBASEINFOEX info = {};
  info.wVersion = 2;
  info.dwFlags = CEDB_VALIDNAME | CEDB_VALIDTYPE | CEDB_VALIDSORTSPEC;
  for (size_t i = 0; name[i] && i + 1 < CEDB_MAXDBASENAMELEN; ++i) info.szDbaseName[i] = name[i];
  info.dwDbaseType = type;
  info.wNumSortOrder = static_cast<uint16_t>(sorts.size());
  for (size_t i = 0; i < sorts.size(); ++i) info.rgSortSpecs[i] = SortOn(sorts[i], flags);
  return info;
}

// An open database on a mounted volume; closes and unmounts when it goes.
struct OpenDb {
  CEGUID volume = {};
  CEHANDLE session = CE_INVALID_HANDLE;
  CEHANDLE db = CE_INVALID_HANDLE;
  bool mounted = false;

  OpenDb(const std::u16string& path, const char16_t* name, CEPROPID sort, uint32_t mount = CEDB_OPEN_ALWAYS,
         uint32_t sort_flags = CEDB_SORT_DESCENDING) {
    mounted = CeMountDBVolEx(&volume, path.c_str(), nullptr, mount);
    if (!mounted) return;
    session = CeCreateSession(&volume);
    SORTORDERSPECEX s = SortOn(sort, sort_flags);
    CEOID oid = 0;
    db = CeOpenDatabaseInSession(session, &volume, &oid, name, &s, 0, nullptr);
  }
  ~OpenDb() {
    if (db) CeCloseHandle(db);
    if (session) CeCloseHandle(session);
    if (mounted) CeUnmountDBVol(&volume);
  }
};

inline CEOID WriteSignature(CEHANDLE db, uint32_t key, uint16_t check, const std::u16string& name) {
  CEPROPVAL v[3] = {};
  v[0].propid = kKey;
  v[0].val.ulVal = key;
  v[1].propid = kCheck;
  v[1].val.uiVal = check;
  v[2].propid = kName;
  v[2].val.lpwstr = const_cast<char16_t*>(name.c_str());
  return CeWriteRecordProps(db, 0, 3, v);
}

struct Signature {
  uint32_t key = 0;
  uint16_t check = 0;
  std::u16string name;
  uint16_t props = 0;
};

// Reads the current record; false when there is none.
inline bool ReadSignature(CEHANDLE db, Signature* out) {
  uint8_t* buffer = nullptr;
  uint32_t size = 0;
  uint16_t count = 0;
  if (!CeReadRecordPropsEx(db, CEDB_ALLOWREALLOC, &count, nullptr, &buffer, &size, nullptr)) return false;
  const auto* v = reinterpret_cast<const CEPROPVAL*>(buffer);
  out->props = count;
  if (count >= 3) {
    out->key = v[0].val.ulVal;
    out->check = v[1].val.uiVal;
    out->name = v[2].val.lpwstr;
  }
  CeFreeRecordBuffer(buffer);
  return true;
}

// Makes a volume with "Sigs" (type 1, sorted on the key, descending).
inline bool MakeSignatureVolume(const std::u16string& path) {
  CEGUID volume = {};
  if (!CeMountDBVolEx(&volume, path.c_str(), nullptr, CEDB_OPEN_ALWAYS)) return false;
  CEDBASEINFOEX info = DatabaseInfo(u"Sigs", 1, {kKey, kCheck, kName});
  const CEOID oid = CeCreateDatabaseWithProps(&volume, &info, 0, nullptr);
  CeUnmountDBVol(&volume);
  return oid != 0;
}

}  // namespace cedbtest
