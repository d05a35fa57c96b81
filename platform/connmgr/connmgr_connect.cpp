// Attaching to a destination network and mapping a URL to one. The emulated
// radio is always up: a destination that a connection leads to is reached at
// once; no data is sent anywhere.
#include <mutex>
#include <set>
#include <string>

#include "platform/connmgr/connmgr.h"
#include "platform/connmgr/connmgr_registry.h"

const GUID IID_DestNetInternet = {0x436EF144, 0xB4FB, 0x4863, {0xA0, 0x41, 0x8F, 0x90, 0x5A, 0x62, 0xC5, 0x72}};
const GUID IID_DestNetWAP = {0x7022E968, 0x5A97, 0x4051, {0xBC, 0x1C, 0xC5, 0x78, 0xE2, 0xFB, 0xA5, 0xD9}};
const GUID IID_DestNetSecureWAP = {0xF28D1F74, 0x72BE, 0x4394, {0xA4, 0xA7, 0x4E, 0x29, 0x62, 0x19, 0x39, 0x0C}};
const GUID IID_DestNetCorp = {0xA1182988, 0x0D73, 0x439E, {0x87, 0xAD, 0x2A, 0x5B, 0x36, 0x9F, 0x80, 0x8B}};

namespace {

struct Connection {
  GUID destination;
};

// Guards the set of open handles. A handle is the address of a Connection and is valid exactly
// while it is in this set.
std::mutex g_connections_lock;
std::set<Connection*> g_connections;

// Reads the registry anew on each call, so a changed connection key counts at the next attempt to
// attach.
bool HasPathTo(const GUID& destination) {
  for (const connmgr::ConnectionRecord& r : connmgr::ReadConnectionRecords()) {
    // Proxy records carry a destination too, but a proxy alone is no path: a real connection must
    // lead to the network.
    if (r.type == CM_CONNTYPE_PROXY) continue;
    if ((r.params & CONNMGRDETAILEDSTATUS_PARAM_DESTNET) && IsEqualGUID(r.destination, destination)) return true;
  }
  return false;
}

// Compares the pointer only and never follows it, so a null, stale or foreign handle is simply not
// found.
bool IsOpen(Connection* c) {
  std::lock_guard<std::mutex> hold(g_connections_lock);
  return g_connections.count(c) != 0;
}

// The host part of a URL: after "scheme://" and "user@", before the port,
// path, query or fragment.
std::wstring HostOf(const std::wstring& url) {
  size_t start = url.find(L"://");
  start = start == std::wstring::npos ? 0 : start + 3;
  size_t end = url.find_first_of(L"/?#", start);
  std::wstring authority = url.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
  // In "u@srv:80" everything through the last '@' goes first, leaving "srv:80"; the cut at the
  // colon then leaves "srv". The other order would mistake the colon of "user:password@" for the
  // port's.
  const size_t at = authority.rfind(L'@');
  if (at != std::wstring::npos) authority.erase(0, at + 1);
  const size_t colon = authority.find(L':');
  if (colon != std::wstring::npos) authority.erase(colon);
  return authority;
}

}  // namespace

HRESULT ConnMgrMapURL(const WCHAR* url, GUID* guid, DWORD* index) {
  if (!url || !guid) return E_POINTER;
  const std::wstring host = HostOf(url);
  if (host.empty()) return E_INVALIDARG;
  const std::vector<connmgr::DestinationRecord> destinations = connmgr::ReadDestinationRecords();
  const bool intranet = host.find(L'.') == std::wstring::npos;
  // A host without a dot tries Work first and falls back to the Internet. For a dotted host both
  // entries are the Internet, so a second pass merely repeats a failed search.
  for (const GUID* wanted : {intranet ? &IID_DestNetCorp : &IID_DestNetInternet, &IID_DestNetInternet}) {
    for (size_t i = 0; i < destinations.size(); ++i) {
      if (!IsEqualGUID(destinations[i].guid, *wanted)) continue;
      *guid = destinations[i].guid;
      // The index counts the records ReadDestinationRecords returned, in their order, not the
      // registry keys.
      if (index) *index = static_cast<DWORD>(i);
      return S_OK;
    }
  }
  return E_FAIL;
}

// On success the caller owns the new handle and must give it to ConnMgrReleaseConnection. After
// the pointer check, each failure leaves *connection null.
HRESULT ConnMgrEstablishConnectionSync(const CONNMGR_CONNECTIONINFO* info, HANDLE* connection, DWORD timeout,
                                       DWORD* status) {
  if (!info || !connection) return E_POINTER;
  *connection = nullptr;
  if (info->cbSize != sizeof *info || !(info->dwParams & CONNMGR_PARAM_GUIDDESTNET)) return E_INVALIDARG;
  if (!HasPathTo(info->guidDestNet)) {
    if (status) *status = CONNMGR_STATUS_NOPATHTODESTINATION;
    return E_FAIL;
  }
  auto* c = new Connection{info->guidDestNet};
  {
    std::lock_guard<std::mutex> hold(g_connections_lock);
    g_connections.insert(c);
  }
  *connection = c;
  if (status) *status = CONNMGR_STATUS_CONNECTED;
  return S_OK;
}

HRESULT ConnMgrConnectionStatus(HANDLE connection, DWORD* status) {
  if (!status) return E_POINTER;
  if (!IsOpen(static_cast<Connection*>(connection))) return E_INVALIDARG;
  *status = CONNMGR_STATUS_CONNECTED;
  return S_OK;
}

HRESULT ConnMgrReleaseConnection(HANDLE connection, LONG cache) {
  auto* c = static_cast<Connection*>(connection);
  {
    std::lock_guard<std::mutex> hold(g_connections_lock);
    // Erasing under the lock decides who frees the object: of two threads releasing one handle,
    // one gets 1 and goes on to delete, the other gets 0 and E_INVALIDARG.
    if (g_connections.erase(c) == 0) return E_INVALIDARG;
  }
  delete c;
  return S_OK;
}
