// The handset's connection manager (cellcore's connmgr.h), read from the
// device's registry.
//
// Registry layout, all under HKEY_LOCAL_MACHINE\Comm\ConnMgr, modelled on a
// Windows Mobile handset:
//
//   Destinations\<description>            one key per destination network
//       "DestId"       REG_SZ  "{GUID}"   the network's GUID
//       ConnMgrEnumDestinations lists them in the registry's key order.
//
//   Connections\<NNNN>                    one key per connection; the
//       four decimal digits give the order of the detailed status
//       "Description"  REG_SZ             e.g. "Internet GPRS"
//       "Type"         REG_DWORD          CM_CONNTYPE_* (1 = cellular)
//       "Subtype"      REG_DWORD          CM_CONNSUBTYPE_CELLULAR_* (2 = GPRS)
//       "DestId"       REG_SZ  "{GUID}"   the network it connects to
//       "SrcId"        REG_SZ  "{GUID}"   optional: the network it starts from
//       "Params"       REG_DWORD          optional: the detailed status's
//                                         parameter flags; by default the
//                                         flags of the fields present
//       "Flags", "Secure", "Status"  REG_DWORD, optional (0, 0, connected)
//
//   Providers\{EF097F4C-DC4B-4c98-8FF6-AEF805DC0E8E}\<description>
//       the HTTP proxy provider: one key per proxy connection
//       "Proxy"        REG_SZ             "host:port"
//       "SrcId"        REG_SZ  "{GUID}"   the network the proxy serves
//       "DestId"       REG_SZ  "{GUID}"   the network it leads to
//       Each key is also a detailed status record of type CM_CONNTYPE_PROXY,
//       subtype CM_CONNSUBTYPE_PROXY_HTTP, listed after the connections in
//       key order.
//
// A value of the wrong type or a GUID that does not parse makes that field
// absent (its parameter flag clear); nothing else is assumed.
#pragma once

#include <windows.h>

#define CONNMGR_REGISTRY_ROOT L"Comm\\ConnMgr"
#define CONNMGR_DESTINATIONS_KEY L"Comm\\ConnMgr\\Destinations"
#define CONNMGR_CONNECTIONS_KEY L"Comm\\ConnMgr\\Connections"
#define CONNMGR_HTTP_PROXY_PROVIDER_KEY L"Comm\\ConnMgr\\Providers\\{EF097F4C-DC4B-4c98-8FF6-AEF805DC0E8E}"

#define CONNMGR_MAX_DESC 128

// Connection types and subtypes.
#define CM_CONNTYPE_UNKNOWN 0
#define CM_CONNTYPE_CELLULAR 1
#define CM_CONNTYPE_NIC 2
#define CM_CONNTYPE_BLUETOOTH 3
#define CM_CONNTYPE_UNIMODEM 4
#define CM_CONNTYPE_VPN 5
#define CM_CONNTYPE_PROXY 6
#define CM_CONNTYPE_PC 7

#define CM_CONNSUBTYPE_CELLULAR_UNKNOWN 0
#define CM_CONNSUBTYPE_CELLULAR_CSD 1
#define CM_CONNSUBTYPE_CELLULAR_GPRS 2
#define CM_CONNSUBTYPE_CELLULAR_1XRTT 3
#define CM_CONNSUBTYPE_CELLULAR_1XEVDO 4
#define CM_CONNSUBTYPE_CELLULAR_1XEVDV 5
#define CM_CONNSUBTYPE_CELLULAR_EDGE 6
#define CM_CONNSUBTYPE_CELLULAR_UMTS 7
#define CM_CONNSUBTYPE_CELLULAR_VOICE 8
#define CM_CONNSUBTYPE_CELLULAR_PTT 9
#define CM_CONNSUBTYPE_CELLULAR_HSDPA 10

#define CM_CONNSUBTYPE_PROXY_NULL 1
#define CM_CONNSUBTYPE_PROXY_HTTP 2

// Parameter flags of a detailed status record: which fields are valid.
#define CONNMGRDETAILEDSTATUS_PARAM_TYPE 0x00000001
#define CONNMGRDETAILEDSTATUS_PARAM_SUBTYPE 0x00000002
#define CONNMGRDETAILEDSTATUS_PARAM_DESTNET 0x00000004
#define CONNMGRDETAILEDSTATUS_PARAM_SOURCENET 0x00000008
#define CONNMGRDETAILEDSTATUS_PARAM_FLAGS 0x00000010
#define CONNMGRDETAILEDSTATUS_PARAM_SECURE 0x00000020
#define CONNMGRDETAILEDSTATUS_PARAM_DESCRIPTION 0x00000040
#define CONNMGRDETAILEDSTATUS_PARAM_ADAPTERNAME 0x00000080
#define CONNMGRDETAILEDSTATUS_PARAM_CONNSTATUS 0x00000100

#define CONNMGRDETAILEDSTATUS_VERSION 1

// Connection states.
#define CONNMGR_STATUS_UNKNOWN 0x00
#define CONNMGR_STATUS_CONNECTED 0x10
#define CONNMGR_STATUS_DISCONNECTED 0x20
#define CONNMGR_STATUS_CONNECTIONFAILED 0x21
#define CONNMGR_STATUS_NOPATHTODESTINATION 0x28

// The answer of ConnMgrQueryDetailedStatus to a buffer that is too small.
#define CONNMGR_E_INSUFFICIENT_BUFFER ((HRESULT)0x8007007AL)

// One record of the detailed status; the records and their texts lie in
// the caller's buffer, linked by pNext (null after the last).
struct CONNMGR_CONNECTION_DETAILED_STATUS {
  CONNMGR_CONNECTION_DETAILED_STATUS* pNext;
  DWORD dwVer;
  DWORD dwParams;
  DWORD dwType;
  DWORD dwSubtype;
  DWORD dwFlags;
  DWORD dwSecure;
  GUID guidDestNet;
  GUID guidSourceNet;
  WCHAR* szDescription;
  WCHAR* szAdapterName;
  DWORD dwConnectionStatus;
  SYSTEMTIME LastConnectTime;
  DWORD dwSignalQuality;
  void* pIPAddr;
};

struct CONNMGR_DESTINATION_INFO {
  GUID guid;
  WCHAR szDescription[CONNMGR_MAX_DESC];
  BOOL fSecure;
};

#define CONNMGR_PARAM_GUIDDESTNET 0x1
#define CONNMGR_FLAG_PROXY_HTTP 0x1
#define CONNMGR_PRIORITY_USERINTERACTIVE 0x08000

struct CONNMGR_CONNECTIONINFO {
  DWORD cbSize;
  DWORD dwParams;
  DWORD dwFlags;
  DWORD dwPriority;
  BOOL bExclusive;
  BOOL bDisabled;
  GUID guidDestNet;
  HWND hWnd;
  UINT uMsg;
  LPARAM lParam;
  ULONG ulMaxCost;
  ULONG ulMinRcvBw;
  ULONG ulMaxConnLatency;
};

// Fills `info` with destination `index` (0, 1, 2, ...); E_FAIL past the last.
HRESULT ConnMgrEnumDestinations(int index, CONNMGR_DESTINATION_INFO* info);

// The detailed status of every connection. With no buffer, or one smaller
// than needed, answers CONNMGR_E_INSUFFICIENT_BUFFER and sets *size to the
// bytes needed; with a large enough buffer fills it and answers S_OK. With
// no connections at all: S_OK and *size 0. E_POINTER without `size`.
HRESULT ConnMgrQueryDetailedStatus(CONNMGR_CONNECTION_DETAILED_STATUS* buffer, DWORD* size);

// The destination network a URL goes to: a host without a dot is on the
// "Work" network when the device has one; everything else goes to "The
// Internet". *index is the destination's index for ConnMgrEnumDestinations.
// E_FAIL when the device has no such destination.
HRESULT ConnMgrMapURL(const WCHAR* url, GUID* guid, DWORD* index);

// Attaches to the destination network of `info` (CONNMGR_PARAM_GUIDDESTNET
// must be set): succeeds with status CONNMGR_STATUS_CONNECTED when a
// connection to that network exists on the device, otherwise E_FAIL with
// CONNMGR_STATUS_NOPATHTODESTINATION. No data leaves the machine: the
// emulated radio is always up. The handle is freed by
// ConnMgrReleaseConnection.
HRESULT ConnMgrEstablishConnectionSync(const CONNMGR_CONNECTIONINFO* info, HANDLE* connection, DWORD timeout,
                                       DWORD* status);
HRESULT ConnMgrConnectionStatus(HANDLE connection, DWORD* status);
HRESULT ConnMgrReleaseConnection(HANDLE connection, LONG cache);

// The well-known destination networks of a handset.
extern const GUID IID_DestNetInternet;    // {436EF144-B4FB-4863-A041-8F905A62C572}
extern const GUID IID_DestNetWAP;         // {7022E968-5A97-4051-BC1C-C578E2FBA5D9}
extern const GUID IID_DestNetSecureWAP;   // {F28D1F74-72BE-4394-A4A7-4E296219390C}
extern const GUID IID_DestNetCorp;        // {A1182988-0D73-439e-87AD-2A5B369F808B} ("Work")
