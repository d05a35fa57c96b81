// The Windows CE property database, as the definition store and the event
// log use it, on SQLite.
//
// One volume is one file. A volume holds named databases; a database holds
// records; a record is a list of typed property values. A database is opened
// on one of its sort orders, and seeks and positions follow that order
// (records with equal values by record id in the order's direction: in a
// descending order the later written comes first).
//
// Every mount is an SQLite connection of its own, so two mounts of one file,
// in one process or in two, behave alike: a record written through one is
// seen by the next seek of the other. Every write is one SQLite transaction
// (or part of an explicit write batch), so a writer killed mid-write loses
// only the write it had not finished.
//
// The functions keep the names and argument order of the CE database API so
// that the callers read like handset code; types are portable (char16_t
// texts, opaque handles) so that the layer builds natively and for Windows.
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint32_t CEOID;
typedef uint32_t CEPROPID;

// A mounted volume. The first member is a process-local mount number;
// the rest is kept for the shape of the platform type.
struct CEGUID {
  uint32_t Data1;
  uint32_t Data2;
  uint32_t Data3;
  uint32_t Data4;
};

struct CeHandleObject;
typedef CeHandleObject* CEHANDLE;
#define CE_INVALID_HANDLE (static_cast<CEHANDLE>(nullptr))

// Property types (low word of a property id).
enum : uint16_t {
  CEVT_I2 = 2,
  CEVT_I4 = 3,
  CEVT_UI2 = 18,
  CEVT_UI4 = 19,
  CEVT_LPWSTR = 31,
};
inline uint16_t TypeFromPropId(CEPROPID id) { return static_cast<uint16_t>(id & 0xFFFF); }
inline uint16_t IdFromPropId(CEPROPID id) { return static_cast<uint16_t>(id >> 16); }

union CEVALUNION {
  int16_t iVal;
  uint16_t uiVal;
  int32_t lVal;
  uint32_t ulVal;
  char16_t* lpwstr;
};

struct CEPROPVAL {
  CEPROPID propid;
  uint16_t wLenData;
  uint16_t wFlags;
  CEVALUNION val;
};

// Mount flags (the CreateFile dispositions the platform uses), and a bit of
// this layer's own for a mount that only reads.
enum : uint32_t {
  CEDB_OPEN_EXISTING = 3,
  CEDB_OPEN_ALWAYS = 4,
  CEDB_OPEN_READ_ONLY = 0x10000,  // with OPEN_EXISTING; also mounts a file that cannot be written
};

// Sort flags.
enum : uint32_t {
  CEDB_SORT_DESCENDING = 0x00000001,
};

// Seek types.
enum : uint32_t {
  CEDB_SEEK_CEOID = 0x00000001,
  CEDB_SEEK_BEGINNING = 0x00000002,
  CEDB_SEEK_END = 0x00000004,
  CEDB_SEEK_CURRENT = 0x00000008,
  CEDB_SEEK_VALUEFIRSTEQUAL = 0x00000020,
};

// Read flags.
enum : uint32_t {
  CEDB_ALLOWREALLOC = 0x00000001,
};

#define CEDB_MAXSORTPROP 3
#define CEDB_MAXSORTORDER 4
#define CEDB_MAXDBASENAMELEN 32

struct SORTORDERSPECEX {
  uint16_t wVersion;  // 2
  uint16_t wNumProps;  // only 1 is supported
  uint16_t wKeyFlags;
  uint16_t wReserved;
  CEPROPID rgPropID[CEDB_MAXSORTPROP];
  uint32_t rgdwFlags[CEDB_MAXSORTPROP];
};

enum : uint32_t {
  CEDB_VALIDNAME = 0x0001,
  CEDB_VALIDTYPE = 0x0002,
  CEDB_VALIDSORTSPEC = 0x0004,
};

struct CEDBASEINFOEX {
  uint16_t wVersion;  // 2
  uint16_t wNumSortOrder;
  uint32_t dwFlags;  // CEDB_VALID*
  char16_t szDbaseName[CEDB_MAXDBASENAMELEN];
  uint32_t dwDbaseType;
  SORTORDERSPECEX rgSortSpecs[CEDB_MAXSORTORDER];
};

// Error of the last failed call on this thread (CE_ERROR_*).
enum : uint32_t {
  CE_ERROR_SUCCESS = 0,
  CE_ERROR_FILE_NOT_FOUND = 2,
  CE_ERROR_INVALID_HANDLE = 6,
  CE_ERROR_NOT_ENOUGH_MEMORY = 8,
  CE_ERROR_BAD_FORMAT = 11,
  CE_ERROR_INVALID_PARAMETER = 87,
  CE_ERROR_ALREADY_EXISTS = 183,
  CE_ERROR_NO_MORE_ITEMS = 259,
  CE_ERROR_DISK_FULL = 112,
  CE_ERROR_INTERNAL = 1359,
};
uint32_t CeGetLastError();

// Mounts the volume file at path. OPEN_EXISTING fails for a missing or empty
// file; both fail for a file that is not a volume. OPEN_EXISTING |
// OPEN_READ_ONLY never writes the file: its writes fail, and a volume on a
// read-only file or file system mounts all the same.
bool CeMountDBVolEx(CEGUID* volume, const char16_t* path, const void* reserved, uint32_t flags);
bool CeUnmountDBVol(CEGUID* volume);

// Lets the seeks and reads of this mount share one read transaction for up
// to window_ms (0, the default: every seek sees the latest writes). A scan
// that looks up many keys pays SQLite's locking once per window instead of
// once per lookup; writes of other mounts show within the window.
bool CeSetReadWindow(CEGUID* volume, uint32_t window_ms);

CEHANDLE CeCreateSession(CEGUID* volume);

// Creates a database; returns its object id, or 0 (also when the name exists).
CEOID CeCreateDatabaseWithProps(CEGUID* volume, const CEDBASEINFOEX* info, uint32_t cPropDesc,
                                const void* prgPropDesc);

// Opens a database by name (when name is set) or by *oid. sort must name one
// of the database's sort orders (or be null for its first one). *oid
// receives the database's id.
CEHANDLE CeOpenDatabaseInSession(CEHANDLE session, CEGUID* volume, CEOID* oid, const char16_t* name,
                                 const SORTORDERSPECEX* sort, uint32_t flags, const void* notify);

// Moves the current position. value: for BEGINNING/CURRENT/END an offset in
// records (BEGINNING from the first, END back from the last), for CEOID a
// record id, for VALUEFIRSTEQUAL a CEPROPVAL* on the open sort property.
// Returns the record's id or 0; *index (when not null) receives its position.
CEOID CeSeekDatabaseEx(CEHANDLE db, uint32_t type, uintptr_t value, uint16_t valueCount, uint32_t* index);
CEOID CeSeekDatabase(CEHANDLE db, uint32_t type, uintptr_t value, uint32_t* index);

// The layer's own call, for a reader that keeps its own summary of a sort
// order (a scanner's filter of the keys a store holds): one pass over the
// open sort order's index, handing visit the value of every record, in no
// promised order, without reading the records. Numeric sort orders only;
// false when db is no open database or its order is on a text. The
// position does not move.
bool CeReadSortValues(CEHANDLE db, void (*visit)(void* context, uint32_t value), void* context);

// Reads all properties of the current record (propIds must be null) into a
// buffer that the layer allocates (flags CEDB_ALLOWREALLOC, *buffer null) and
// the caller frees with CeFreeRecordBuffer. The buffer holds *propCount
// CEPROPVAL followed by their texts. Returns the record's id or 0. The
// position does not move.
CEOID CeReadRecordPropsEx(CEHANDLE db, uint32_t flags, uint16_t* propCount, const CEPROPID* propIds,
                          uint8_t** buffer, uint32_t* bufferSize, void* heap);
void CeFreeRecordBuffer(void* buffer);

// Writes a new record (oid 0) and returns its id, or 0.
CEOID CeWriteRecordProps(CEHANDLE db, CEOID oid, uint16_t propCount, const CEPROPVAL* values);

bool CeDeleteRecord(CEHANDLE db, CEOID oid);

// Write batches: the writes between begin and end on this session's volume
// are one transaction; end with commit false drops them all.
bool CeBeginWriteBatch(CEHANDLE session);
bool CeEndWriteBatch(CEHANDLE session, bool commit);

bool CeCloseHandle(CEHANDLE handle);
