// The handset's message store, as its callers use it: a session with its
// table of message stores, stores with their folder tree under the IPM
// subtree, folders with hierarchy and contents tables, messages with their
// properties and recipients.
//
// The store lives in one SQLite file in the device (MapiStoreFile); every
// session is a connection of its own, so several processes may use the store
// at once and each sees the others' changes at its next call. Changes are
// written through at once: CreateMessage makes the message, SetProps,
// ModifyRecipients, CopyMessages and the deletions commit before they return.
//
// The interfaces keep the names, argument order and results of the platform
// MAPI and carry only the operations that this system calls.
#pragma once

#include <cstdint>

#include "platform/mapi/mapi_types.h"

// ---- property tags ----------------------------------------------------------

enum : ULONG {
  PT_I2 = 0x0002,
  PT_LONG = 0x0003,
  PT_ERROR = 0x000A,
  PT_BOOLEAN = 0x000B,
  PT_I8 = 0x0014,
  PT_UNICODE = 0x001F,
  PT_SYSTIME = 0x0040,
  PT_BINARY = 0x0102,
};
constexpr ULONG PROP_TYPE(ULONG tag) { return tag & 0xFFFF; }
constexpr ULONG PROP_ID(ULONG tag) { return tag >> 16; }
constexpr ULONG PROP_TAG(ULONG type, ULONG id) { return (id << 16) | type; }

enum : ULONG {
  PR_MESSAGE_CLASS_W = 0x001A001F,
  PR_SUBJECT_W = 0x0037001F,
  PR_RECIPIENT_TYPE = 0x0C150003,
  PR_SENDER_NAME_W = 0x0C1A001F,
  PR_SENDER_EMAIL_ADDRESS_W = 0x0C1F001F,
  PR_MESSAGE_DELIVERY_TIME = 0x0E060040,
  PR_MESSAGE_FLAGS = 0x0E070003,
  PR_PARENT_ENTRYID = 0x0E090102,
  PR_ENTRYID = 0x0FFF0102,
  PR_ROWID = 0x30000003,
  PR_DISPLAY_NAME_W = 0x3001001F,
  PR_ADDRTYPE_W = 0x3002001F,
  PR_EMAIL_ADDRESS_W = 0x3003001F,
  PR_LAST_MODIFICATION_TIME = 0x30080040,
  PR_CONTENT_COUNT = 0x36020003,
  PR_CONTENT_UNREAD = 0x36030003,
  PR_IPM_SUBTREE_ENTRYID = 0x35E00102,
};

// ---- flags and codes ----------------------------------------------------------

enum : ULONG {
  MAPI_MODIFY = 0x00000001,
  MAPI_BEST_ACCESS = 0x00000010,
  MAPI_UNICODE = 0x80000000,
  OPEN_IF_EXISTS = 0x00000001,
  MESSAGE_MOVE = 0x00000001,
  DEL_MESSAGES = 0x00000001,
  DEL_FOLDERS = 0x00000004,
  MODRECIP_ADD = 0x00000002,
  MAPI_TO = 1,
  TABLE_SORT_ASCEND = 0,
  TABLE_SORT_DESCEND = 1,
  FOLDER_GENERIC = 1,
  MSGFLAG_READ = 0x01,
  MSGFLAG_UNSENT = 0x08,
  MSGFLAG_FROMME = 0x20,
};

// Object types that OpenEntry reports.
enum : ULONG {
  MAPI_STORE = 1,
  MAPI_FOLDER = 3,
  MAPI_MESSAGE = 5,
};

constexpr HRESULT MAPI_E_NO_SUPPORT = static_cast<HRESULT>(0x80040102);
constexpr HRESULT MAPI_E_INVALID_ENTRYID = static_cast<HRESULT>(0x80040107);
constexpr HRESULT MAPI_E_NOT_FOUND = static_cast<HRESULT>(0x8004010F);
constexpr HRESULT MAPI_E_BAD_VALUE = static_cast<HRESULT>(0x80040301);
constexpr HRESULT MAPI_E_INVALID_TYPE = static_cast<HRESULT>(0x80040302);
constexpr HRESULT MAPI_E_NOT_INITIALIZED = static_cast<HRESULT>(0x80040605);
constexpr HRESULT MAPI_E_COLLISION = static_cast<HRESULT>(0x80040604);
constexpr HRESULT MAPI_E_HAS_FOLDERS = static_cast<HRESULT>(0x80040609);
constexpr HRESULT MAPI_E_HAS_MESSAGES = static_cast<HRESULT>(0x8004060A);
constexpr HRESULT MAPI_E_CALL_FAILED = E_FAIL;
constexpr HRESULT MAPI_E_NOT_ENOUGH_MEMORY = E_OUTOFMEMORY;
constexpr HRESULT MAPI_E_INVALID_PARAMETER = E_INVALIDARG;
constexpr HRESULT MAPI_E_INTERFACE_NOT_SUPPORTED = E_NOINTERFACE;
constexpr HRESULT MAPI_W_ERRORS_RETURNED = static_cast<HRESULT>(0x00040380);

// ---- values -----------------------------------------------------------------------

struct SBinary {
  ULONG cb;
  BYTE* lpb;
};

union PV {
  int16_t i;
  LONG l;
  ULONG ul;
  uint16_t b;
  FILETIME ft;
  WCHAR* lpszW;
  SBinary bin;
  SCODE err;
  int64_t li;
};

struct SPropValue {
  ULONG ulPropTag;
  ULONG dwAlignPad;
  PV Value;
};
typedef SPropValue* LPSPropValue;

// A counted list of property tags; MakeTagArray below builds one in place.
struct SPropTagArray {
  ULONG cValues;
  ULONG aulPropTag[1];
};
typedef SPropTagArray* LPSPropTagArray;

template <ULONG N>
struct SizedSPropTagArray {
  ULONG cValues;
  ULONG aulPropTag[N];
  operator LPSPropTagArray() { return reinterpret_cast<LPSPropTagArray>(this); }
};

struct SPropProblemArray;
typedef SPropProblemArray* LPSPropProblemArray;

struct SRow {
  ULONG ulAdrEntryPad;
  ULONG cValues;
  LPSPropValue lpProps;
};

struct SRowSet {
  ULONG cRows;
  SRow aRow[1];
};
typedef SRowSet* LPSRowSet;

struct ENTRYID {
  BYTE abFlags[4];
  BYTE ab[1];
};
typedef ENTRYID* LPENTRYID;

struct SBinaryArray {
  ULONG cValues;
  SBinary* lpbin;
};
typedef SBinaryArray ENTRYLIST;
typedef ENTRYLIST* LPENTRYLIST;

struct ADRENTRY {
  ULONG ulReserved1;
  ULONG cValues;
  LPSPropValue rgPropVals;
};

struct ADRLIST {
  ULONG cEntries;
  ADRENTRY aEntries[1];
};
typedef ADRLIST* LPADRLIST;

struct SSortOrder {
  ULONG ulPropTag;
  ULONG ulOrder;
};

struct SSortOrderSet {
  ULONG cSorts;
  ULONG cCategories;
  ULONG cExpanded;
  SSortOrder aSort[1];
};
typedef SSortOrderSet* LPSSortOrderSet;

typedef const IID* LPCIID;
struct IMAPIProgress;

// ---- interfaces ---------------------------------------------------------------

struct IMAPITable : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetColumns(LPSPropTagArray columns, ULONG flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE SortTable(LPSSortOrderSet sort, ULONG flags) = 0;
  // Reads up to rowCount rows from the cursor on and moves it past them; no
  // rows (cRows 0) at the end. Free the set with FreeProws.
  virtual HRESULT STDMETHODCALLTYPE QueryRows(LONG rowCount, ULONG flags, LPSRowSet* rows) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRowCount(ULONG flags, ULONG* count) = 0;
};

struct IMAPIProp : IUnknown {
  // Reads the tagged properties into one buffer (free with MAPIFreeBuffer).
  // A missing property comes back as PT_ERROR with MAPI_E_NOT_FOUND and the
  // call answers MAPI_W_ERRORS_RETURNED.
  virtual HRESULT STDMETHODCALLTYPE GetProps(LPSPropTagArray tags, ULONG flags, ULONG* count,
                                             LPSPropValue* props) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetProps(ULONG count, LPSPropValue props, LPSPropProblemArray* problems) = 0;
};

struct IMessage;
struct IMAPIFolder;

struct IMAPIContainer : IMAPIProp {
  virtual HRESULT STDMETHODCALLTYPE GetContentsTable(ULONG flags, IMAPITable** table) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetHierarchyTable(ULONG flags, IMAPITable** table) = 0;
  virtual HRESULT STDMETHODCALLTYPE OpenEntry(ULONG cbEntryID, LPENTRYID entryID, LPCIID iface, ULONG flags,
                                              ULONG* objType, LPUNKNOWN* object) = 0;
};

struct IMAPIFolder : IMAPIContainer {
  virtual HRESULT STDMETHODCALLTYPE CreateMessage(LPCIID iface, ULONG flags, IMessage** message) = 0;
  // destFolder is an IMAPIFolder of the same store.
  virtual HRESULT STDMETHODCALLTYPE CopyMessages(LPENTRYLIST messages, LPCIID iface, void* destFolder,
                                                 ULONG_PTR uiParam, IMAPIProgress* progress, ULONG flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE DeleteMessages(LPENTRYLIST messages, ULONG_PTR uiParam,
                                                   IMAPIProgress* progress, ULONG flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateFolder(ULONG folderType, const WCHAR* name, const WCHAR* comment,
                                                 LPCIID iface, ULONG flags, IMAPIFolder** folder) = 0;
  virtual HRESULT STDMETHODCALLTYPE DeleteFolder(ULONG cbEntryID, LPENTRYID entryID, ULONG_PTR uiParam,
                                                 IMAPIProgress* progress, ULONG flags) = 0;
  // Deletes the folder's messages and subfolders; the folder stays.
  virtual HRESULT STDMETHODCALLTYPE EmptyFolder(ULONG_PTR uiParam, IMAPIProgress* progress, ULONG flags) = 0;
};

struct IMessage : IMAPIProp {
  virtual HRESULT STDMETHODCALLTYPE GetRecipientTable(ULONG flags, IMAPITable** table) = 0;
  virtual HRESULT STDMETHODCALLTYPE ModifyRecipients(ULONG flags, LPADRLIST recipients) = 0;
};

struct IMsgStore : IMAPIProp {
  virtual HRESULT STDMETHODCALLTYPE OpenEntry(ULONG cbEntryID, LPENTRYID entryID, LPCIID iface, ULONG flags,
                                              ULONG* objType, LPUNKNOWN* object) = 0;
};

struct IMAPISession : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetMsgStoresTable(ULONG flags, IMAPITable** table) = 0;
  virtual HRESULT STDMETHODCALLTYPE OpenEntry(ULONG cbEntryID, LPENTRYID entryID, LPCIID iface, ULONG flags,
                                              ULONG* objType, LPUNKNOWN* object) = 0;
  virtual HRESULT STDMETHODCALLTYPE Logoff(ULONG_PTR uiParam, ULONG flags, ULONG reserved) = 0;
};

// ---- functions ----------------------------------------------------------------------

HRESULT MAPIInitialize(void* init);
void MAPIUninitialize();
// Opens a session on the device's store file (made with the standard stores
// when it is missing). Needs MAPIInitialize first.
HRESULT MAPILogonEx(ULONG_PTR uiParam, const WCHAR* profile, const WCHAR* password, ULONG flags,
                    IMAPISession** session);

// MAPI buffers come from the process heap, so a buffer handed across a
// module boundary (the inbox service and its rule libraries) frees alike.
HRESULT MAPIAllocateBuffer(ULONG size, void** buffer);
ULONG MAPIFreeBuffer(void* buffer);
void FreeProws(LPSRowSet rows);

// Asks the messaging application to show a message; the store records the
// request (MapiDisplayRequests).
HRESULT MailDisplayMessage(LPENTRYID entryID, ULONG cbEntryID);
