// The layout of the definition store volume "HalvexDB.cdb": the signature
// database and the first record of the log database that shares it.
#pragma once

#include <cstdint>

#include "platform/cedb/cedb.h"

namespace virusdb {

constexpr char16_t kVolumeFileName[] = u"HalvexDB.cdb";
constexpr char16_t kScriptFileName[] = u"script.txt";
constexpr char16_t kSignatureDatabase[] = u"HalvexVirusDescription";
constexpr char16_t kLogDatabase[] = u"LogRecords";

// Signature record: key, check value, description, written in this order.
constexpr CEPROPID kPropKey = 0x00000013;          // id 0, CEVT_UI4
constexpr CEPROPID kPropCheck = 0x00010012;        // id 1, CEVT_UI2
constexpr CEPROPID kPropDescription = 0x0002001F;  // id 2, CEVT_LPWSTR
constexpr uint32_t kSignatureDatabaseType = 1;

// Log record properties (the log store owns the rest of their meaning).
constexpr CEPROPID kPropLogTime = 0x0000001F;  // id 0, text
constexpr CEPROPID kPropLogCode = 0x00010012;  // id 1, unsigned 16-bit
constexpr CEPROPID kPropLogText = 0x0002001F;  // id 2, text
constexpr uint32_t kLogDatabaseType = 0;

// Detection names fit buffers of this many units, NUL included.
constexpr size_t kNameUnits = 64;

// A one-property descending sort order, version 2.
SORTORDERSPECEX DescendingSortOn(CEPROPID prop);

// Opens a database of the session's volume on the descending sort order of
// prop; CE_INVALID_HANDLE when it is missing.
CEHANDLE OpenSortedDatabase(CEHANDLE session, CEGUID* volume, const char16_t* name, CEPROPID prop);

}  // namespace virusdb
