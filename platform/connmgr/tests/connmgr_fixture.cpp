/*
 * Sets aside the connection manager's registry keys and fills them with test data. The constructor
 * copies an existing root key to a sibling key named after the process id and then deletes the
 * original; the destructor copies it back. In between, the Add methods write one subkey per entry,
 * with GUIDs stored as the text that GuidText builds. ok() has to be checked before anything is
 * added, since the constructor reports a failure in no other way.
 */
#include "platform/connmgr/tests/connmgr_fixture.h"

#include <cstdio>

#include "platform/connmgr/connmgr.h"

namespace connmgr_testing {
namespace {

bool SetText(HKEY key, const wchar_t* name, const std::wstring& value) {
  // REG_SZ data is counted in bytes with its terminator: "abc" takes (3 + 1) * sizeof(wchar_t), 8
  // bytes.
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool SetDword(HKEY key, const wchar_t* name, DWORD value) {
  return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) == ERROR_SUCCESS;
}

HKEY CreateKey(const std::wstring& path) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return nullptr;
  }
  return key;
}

bool KeyExists(const std::wstring& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

bool CopyKey(const std::wstring& from, const std::wstring& to) {
  HKEY source = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, from.c_str(), 0, KEY_READ, &source) != ERROR_SUCCESS) return false;
  HKEY target = CreateKey(to);
  // The null subkey copies the values of source and everything below it into target, on top of
  // what target already holds. Both users of CopyKey therefore delete the target tree first, so
  // that nothing old is mixed in.
  const bool copied = target && RegCopyTreeW(source, nullptr, target) == ERROR_SUCCESS;
  if (target) RegCloseKey(target);
  RegCloseKey(source);
  return copied;
}

}  // namespace

ConnMgrRegistry::ConnMgrRegistry() {
  saved_key_ = std::wstring(CONNMGR_REGISTRY_ROOT) + L".saved-" + std::to_wstring(GetCurrentProcessId());
  if (KeyExists(CONNMGR_REGISTRY_ROOT)) {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, saved_key_.c_str());
    if (!CopyKey(CONNMGR_REGISTRY_ROOT, saved_key_)) return;
    // Set before the delete, so that the destructor restores the keys even when the delete stops
    // halfway.
    saved_ = true;
    if (RegDeleteTreeW(HKEY_LOCAL_MACHINE, CONNMGR_REGISTRY_ROOT) != ERROR_SUCCESS) return;
  }
  ok_ = true;
}

ConnMgrRegistry::~ConnMgrRegistry() {
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, CONNMGR_REGISTRY_ROOT);
  // The saved copy is deleted only once it has been copied back; if copying fails, it stays in the
  // registry.
  if (saved_ && CopyKey(saved_key_, CONNMGR_REGISTRY_ROOT)) RegDeleteTreeW(HKEY_LOCAL_MACHINE, saved_key_.c_str());
}

void ConnMgrRegistry::AddDestination(const std::wstring& name, const GUID& guid) {
  HKEY key = CreateKey(std::wstring(CONNMGR_DESTINATIONS_KEY) + L"\\" + name);
  if (!key) return;
  SetText(key, L"DestId", GuidText(guid));
  RegCloseKey(key);
}

void ConnMgrRegistry::AddConnection(const ConnectionSpec& spec) {
  wchar_t number[8];
  // Leading zeros make text order match number order: "0010" comes after "0009", while "10" would
  // come before "9".
  swprintf(number, 8, L"%04d", next_++);
  HKEY key = CreateKey(std::wstring(CONNMGR_CONNECTIONS_KEY) + L"\\" + number);
  if (!key) return;
  if (!spec.description.empty()) SetText(key, L"Description", spec.description);
  SetDword(key, L"Type", spec.type);
  SetDword(key, L"Subtype", spec.subtype);
  SetText(key, L"DestId", GuidText(spec.destination));
  // Optional values are left out, not written as zero, so that a test can cover a missing value.
  if (spec.has_source) SetText(key, L"SrcId", GuidText(spec.source));
  if (spec.has_params) SetDword(key, L"Params", spec.params);
  RegCloseKey(key);
}

void ConnMgrRegistry::AddProxy(const std::wstring& name, const wchar_t* proxy, const GUID& source,
                               const GUID& destination) {
  HKEY key = CreateKey(std::wstring(CONNMGR_HTTP_PROXY_PROVIDER_KEY) + L"\\" + name);
  if (!key) return;
  if (proxy) SetText(key, L"Proxy", proxy);
  SetText(key, L"SrcId", GuidText(source));
  SetText(key, L"DestId", GuidText(destination));
  RegCloseKey(key);
}

void ConnMgrRegistry::ClearConnections() {
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, CONNMGR_CONNECTIONS_KEY);
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, CONNMGR_HTTP_PROXY_PROVIDER_KEY);
  next_ = 1;
}

std::wstring GuidText(const GUID& g) {
  wchar_t text[40];
  // The text is 38 characters with braces and hyphens, so 40 leaves room for the terminator.
  swprintf(text, 40, L"{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", static_cast<unsigned long>(g.Data1),
           g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
           g.Data4[7]);
  return text;
}

GUID TestGuid(unsigned seed) {
  // Seed 3 gives {5EED0003-1234-5678-9ABC-DEF012345603}. The first field keeps the GUIDs apart,
  // since the last byte repeats after 256 seeds.
  GUID g = {0x5EED0000u + seed, 0x1234, 0x5678, {0x9A, 0xBC, 0xDE, 0xF0, 0x12, 0x34, 0x56, static_cast<unsigned char>(seed)}};
  return g;
}

}  // namespace connmgr_testing
