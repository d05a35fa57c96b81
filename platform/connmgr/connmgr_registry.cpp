// Reads connections, proxy connections and destinations from
// HKLM\Comm\ConnMgr. Every value is checked for its type and size before use.
#include "platform/connmgr/connmgr_registry.h"

#include <algorithm>

#include "platform/connmgr/connmgr.h"

namespace connmgr {
namespace {

// Descriptions and GUID texts longer than this are not connection data.
constexpr DWORD kMaxTextUnits = 1024;

// Owns an open registry key and closes it on scope exit. A failed open leaves get() null, which
// callers test before use; copying is barred because two owners would close the same handle twice.
class RegKey {
 public:
  RegKey(HKEY parent, const wchar_t* name) {
    if (RegOpenKeyExW(parent, name, 0, KEY_READ, &key_) != ERROR_SUCCESS) key_ = nullptr;
  }
  ~RegKey() {
    if (key_) RegCloseKey(key_);
  }
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// Leaves *value alone on failure, so a caller can set a default first and ignore the result.
bool ReadDword(HKEY key, const wchar_t* name, DWORD* value) {
  DWORD type = 0, data = 0, size = sizeof data;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS) return false;
  if (type != REG_DWORD || size != sizeof data) return false;
  *value = data;
  return true;
}

// Asks for the size first, then reads the data. Like ReadDword, it changes the output only on
// success.
bool ReadText(HKEY key, const wchar_t* name, std::wstring* text) {
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  if (type != REG_SZ || size > kMaxTextUnits * sizeof(wchar_t)) return false;
  // The extra unit keeps &buffer[0] usable for an empty value and covers an odd byte count: 5
  // bytes give 2 + 1 units, 6 bytes of room.
  std::wstring buffer(size / sizeof(wchar_t) + 1, L'\0');
  DWORD got = size;
  // Type and size are checked again because another process may change the value between the two
  // queries.
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&buffer[0]), &got) != ERROR_SUCCESS ||
      type != REG_SZ || got > size) {
    return false;
  }
  buffer.resize(got / sizeof(wchar_t));
  // Stored text may or may not include its terminator. "abc" stored with one is 8 bytes, so 4
  // units, cut here to 3.
  const size_t nul = buffer.find(L'\0');
  if (nul != std::wstring::npos) buffer.resize(nul);
  *text = buffer;
  return true;
}

bool ReadGuid(HKEY key, const wchar_t* name, GUID* guid) {
  std::wstring text;
  return ReadText(key, name, &text) && ParseGuid(text, guid);
}

// Keeps the order in which the registry lists the keys; the indexes of destinations rest on it.
std::vector<std::wstring> SubkeyNames(HKEY key) {
  std::vector<std::wstring> names;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    // Must be reset for each key: the call takes the buffer's size here and overwrites it with the
    // name's length without the terminator.
    DWORD units = 256;
    if (RegEnumKeyExW(key, i, name, &units, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, units);
  }
  return names;
}

constexpr DWORD kAlwaysKnown = CONNMGRDETAILEDSTATUS_PARAM_TYPE | CONNMGRDETAILEDSTATUS_PARAM_SUBTYPE |
                               CONNMGRDETAILEDSTATUS_PARAM_FLAGS | CONNMGRDETAILEDSTATUS_PARAM_SECURE |
                               CONNMGRDETAILEDSTATUS_PARAM_CONNSTATUS;

// Needs the description already filled in. A record with a destination and a description but no
// source gets 0x133 | 0x4 | 0x40 = 0x177.
DWORD ParamsOfFields(const ConnectionRecord& r, bool has_destination, bool has_source) {
  DWORD params = kAlwaysKnown;
  if (has_destination) params |= CONNMGRDETAILEDSTATUS_PARAM_DESTNET;
  if (has_source) params |= CONNMGRDETAILEDSTATUS_PARAM_SOURCENET;
  if (!r.description.empty()) params |= CONNMGRDETAILEDSTATUS_PARAM_DESCRIPTION;
  return params;
}

// Type is the one value a connection cannot lack; without it the key is passed over. The others
// are optional, so their results are ignored.
bool ReadConnection(HKEY key, ConnectionRecord* r) {
  if (!ReadDword(key, L"Type", &r->type)) return false;
  ReadDword(key, L"Subtype", &r->subtype);
  ReadDword(key, L"Flags", &r->flags);
  ReadDword(key, L"Secure", &r->secure);
  // Set before the read so that a missing or malformed Status leaves the connection connected.
  r->status = CONNMGR_STATUS_CONNECTED;
  ReadDword(key, L"Status", &r->status);
  ReadText(key, L"Description", &r->description);
  const bool has_destination = ReadGuid(key, L"DestId", &r->destination);
  const bool has_source = ReadGuid(key, L"SrcId", &r->source);
  // A stored Params wins over the computed flags, even against the fields present: if it lacks the
  // DESTNET flag, HasPathTo ignores the record's destination.
  if (!ReadDword(key, L"Params", &r->params)) r->params = ParamsOfFields(*r, has_destination, has_source);
  return true;
}

// The key's own name serves as the description, and type, subtype and status are fixed, so a proxy
// key without any usable value still gives a record.
void ReadProxyConnection(HKEY key, const std::wstring& name, ConnectionRecord* r) {
  r->type = CM_CONNTYPE_PROXY;
  r->subtype = CM_CONNSUBTYPE_PROXY_HTTP;
  r->status = CONNMGR_STATUS_CONNECTED;
  r->description = name;
  const bool has_destination = ReadGuid(key, L"DestId", &r->destination);
  const bool has_source = ReadGuid(key, L"SrcId", &r->source);
  r->params = ParamsOfFields(*r, has_destination, has_source);
}

void AppendConnections(std::vector<ConnectionRecord>* records) {
  RegKey root(HKEY_LOCAL_MACHINE, CONNMGR_CONNECTIONS_KEY);
  if (!root.get()) return;
  std::vector<std::wstring> names = SubkeyNames(root.get());
  // Sorting as text gives numeric order because the names are four digits wide: "0002" comes
  // before "0010".
  std::sort(names.begin(), names.end());
  for (const std::wstring& name : names) {
    RegKey key(root.get(), name.c_str());
    ConnectionRecord r;
    if (key.get() && ReadConnection(key.get(), &r)) records->push_back(r);
  }
}

void AppendProxyConnections(std::vector<ConnectionRecord>* records) {
  RegKey root(HKEY_LOCAL_MACHINE, CONNMGR_HTTP_PROXY_PROVIDER_KEY);
  if (!root.get()) return;
  for (const std::wstring& name : SubkeyNames(root.get())) {
    RegKey key(root.get(), name.c_str());
    if (!key.get()) continue;
    ConnectionRecord r;
    ReadProxyConnection(key.get(), name, &r);
    records->push_back(r);
  }
}

int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// Reads `digits` hex digits at text[pos].
bool HexAt(const std::wstring& text, size_t pos, int digits, unsigned long* value) {
  *value = 0;
  // Each digit shifts the value by four bits: "1F" gives 1, then 16 + 15 = 31. There is no bounds
  // check; ParseGuid has already fixed the length at 38.
  for (int i = 0; i < digits; ++i) {
    const int d = HexDigit(text[pos + i]);
    if (d < 0) return false;
    *value = (*value << 4) | static_cast<unsigned long>(d);
  }
  return true;
}

}  // namespace

// Accepts only the braced form with its dashes, in either letter case. The result is built in a
// local, so *guid stays as it was when any digit is bad.
bool ParseGuid(const std::wstring& text, GUID* guid) {
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
  if (text.size() != 38 || text[0] != L'{' || text[37] != L'}' || text[9] != L'-' || text[14] != L'-' ||
      text[19] != L'-' || text[24] != L'-') {
    return false;
  }
  unsigned long v = 0;
  GUID g = {};
  if (!HexAt(text, 1, 8, &v)) return false;
  g.Data1 = v;
  if (!HexAt(text, 10, 4, &v)) return false;
  g.Data2 = static_cast<unsigned short>(v);
  if (!HexAt(text, 15, 4, &v)) return false;
  g.Data3 = static_cast<unsigned short>(v);
  // Data4 spans the last two groups: 20 and 22 lie in the fourth, the dash at 24 is skipped, and
  // 25 to 35 cover the twelve digits before the closing brace.
  const size_t byte_pos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!HexAt(text, byte_pos[i], 2, &v)) return false;
    g.Data4[i] = static_cast<unsigned char>(v);
  }
  *guid = g;
  return true;
}

// Connections come before proxies, the order promised for the detailed status. Missing root keys
// just add nothing, so the list may be empty.
std::vector<ConnectionRecord> ReadConnectionRecords() {
  std::vector<ConnectionRecord> records;
  AppendConnections(&records);
  AppendProxyConnections(&records);
  return records;
}

std::vector<DestinationRecord> ReadDestinationRecords() {
  std::vector<DestinationRecord> destinations;
  RegKey root(HKEY_LOCAL_MACHINE, CONNMGR_DESTINATIONS_KEY);
  if (!root.get()) return destinations;
  for (const std::wstring& name : SubkeyNames(root.get())) {
    RegKey key(root.get(), name.c_str());
    DestinationRecord d;
    d.description = name;
    // A key without a readable DestId is dropped and takes no index: of three keys with the second
    // one bad, the third gets index 1.
    if (key.get() && ReadGuid(key.get(), L"DestId", &d.guid)) destinations.push_back(d);
  }
  return destinations;
}

}  // namespace connmgr
