// The packet-data connections of the handset as ConnectionEntry records.
#include "app/network/network_connections.h"

#include <cstring>
#include <cwchar>
#include <string>
#include <utility>

#include "app/network/connection_kind.h"
#include "app/network/connection_status.h"
#include "platform/connmgr/connmgr.h"
#include "shared/text/utf.h"

namespace {

constexpr DWORD kQualifyingParams = 0x43;  // type, subtype or description known
constexpr DWORD kProxyParams = 0x141;      // type, description or status known

const DWORD kPacketDataSubtypes[] = {CM_CONNSUBTYPE_CELLULAR_GPRS, CM_CONNSUBTYPE_CELLULAR_EDGE,
                                     CM_CONNSUBTYPE_CELLULAR_UMTS, CM_CONNSUBTYPE_CELLULAR_HSDPA};

bool IsPacketData(DWORD subtype) {
  for (DWORD s : kPacketDataSubtypes) {
    if (s == subtype) return true;
  }
  return false;
}

bool HasDescription(const CONNMGR_CONNECTION_DETAILED_STATUS& r) { return r.szDescription && r.szDescription[0]; }

bool IsListed(const GUID& guid, const std::vector<GUID>& destinations) {
  for (const GUID& d : destinations) {
    if (IsEqualGUID(d, guid)) return true;
  }
  return false;
}

// One bit of the mask is enough for the first test, but the type, description, subtype and
// destination must all match as well.
bool Qualifies(const CONNMGR_CONNECTION_DETAILED_STATUS& r, const std::vector<GUID>& destinations) {
  return (r.dwParams & kQualifyingParams) && r.dwType == CM_CONNTYPE_CELLULAR && HasDescription(r) &&
         IsPacketData(r.dwSubtype) && IsListed(r.guidDestNet, destinations);
}

// Proxy values already read in this enumeration, by proxy connection
// description.
class ProxyCache {
 public:
  explicit ProxyCache(ProxySettingReader reader) : reader_(reader) {}

  // Fills a buffer of kConnectionProxyUnits units. The empty description is cached like any other,
  // so connections without a proxy connection share one reading.
  void Lookup(const wchar_t* description, wchar_t* proxy) {
    for (const auto& [cached, value] : entries_) {
      if (cached == description) {
        wcsncpy(proxy, value.c_str(), kConnectionProxyUnits - 1);
        // wcsncpy adds no terminator when the text fills the whole count.
        proxy[kConnectionProxyUnits - 1] = 0;
        return;
      }
    }
    reader_(description, proxy, kConnectionProxyUnits);
    entries_.emplace_back(description, proxy);
  }

 private:
  ProxySettingReader reader_;
  std::vector<std::pair<std::wstring, std::wstring>> entries_;
};

void FillEntry(const CONNMGR_CONNECTION_DETAILED_STATUS& r, ProxyCache* cache, ConnectionEntry* entry) {
  // Zeroing first also means that proxy is already empty if the reader writes nothing.
  std::memset(entry, 0, sizeof *entry);
  CopyConnectionText(entry->name, kConnectionNameUnits, AsU16(r.szDescription));
  std::memcpy(entry->destination, &r.guidDestNet, kConnectionGuidSize);
  wchar_t description[CONNMGR_MAX_DESC];
  // The result can be ignored, because description is set to empty before anything can fail.
  FindProxyConnection(r.guidDestNet, description);
  cache->Lookup(description, AsWide(entry->proxy));
  ConnectionKindForProxy(entry->proxy, entry->kind, kConnectionKindUnits);
}

}  // namespace

bool EnumDestinations(std::vector<GUID>* destinations, uint32_t* count) {
  destinations->clear();
  CONNMGR_DESTINATION_INFO info;
  // Indices are tried from 0 until the first call that does not return S_OK.
  for (int i = 0; ConnMgrEnumDestinations(i, &info) == S_OK; ++i) destinations->push_back(info.guid);
  *count = static_cast<uint32_t>(destinations->size());
  return true;
}

// A proxy connection belongs to a destination when its source network is that destination; the
// first match wins. Returns true with an empty description when there is none, and false only when
// the status cannot be read.
bool FindProxyConnection(const GUID& destination, wchar_t* description) {
  description[0] = 0;
  DetailedStatus status;
  if (!status.Read()) return false;
  for (const auto* r = status.first(); r; r = r->pNext) {
    if ((r->dwParams & kProxyParams) && r->dwType == CM_CONNTYPE_PROXY && IsEqualGUID(r->guidSourceNet, destination) &&
        HasDescription(*r) && r->dwSubtype == CM_CONNSUBTYPE_PROXY_HTTP) {
      wcsncpy(description, r->szDescription, CONNMGR_MAX_DESC - 1);
      description[CONNMGR_MAX_DESC - 1] = 0;
      break;
    }
  }
  return true;
}

// Called with null entries it only counts; otherwise *count is the room on entry and the number
// filled on return. With room for 2 and 3 qualifying connections it fills 2, sets *count to 2 and
// still returns true. If the status cannot be read, a counting call leaves 0 and a filling call
// leaves *count unchanged.
bool EnumConnectionsWith(ConnectionEntry* entries, uint32_t* count, ProxySettingReader reader) {
  if (!count) return false;
  const bool counting = entries == nullptr;
  if (counting) *count = 0;
  std::vector<GUID> destinations;
  uint32_t destination_count = 0;
  EnumDestinations(&destinations, &destination_count);
  DetailedStatus status;
  if (!status.Read()) return false;
  // Lives for one call, so a later enumeration reads the proxy settings afresh.
  ProxyCache cache(reader);
  const uint32_t room = counting ? 0 : *count;
  uint32_t found = 0;
  for (const auto* r = status.first(); r; r = r->pNext) {
    if (!Qualifies(*r, destinations)) continue;
    if (counting) {
      ++found;
      continue;
    }
    // Checked before filling, so that nothing is written past the caller's array, even with room
    // for 0.
    if (found == room) break;
    FillEntry(*r, &cache, &entries[found++]);
  }
  *count = found;
  return true;
}

bool EnumConnections(ConnectionEntry* entries, uint32_t* count) {
  return EnumConnectionsWith(entries, count, ReadProxySetting);
}
