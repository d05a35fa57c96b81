// The HTTP proxy provider's "Proxy" value for one proxy connection.
#include <cwchar>
#include <string>

#include "app/network/network_connections.h"
#include "platform/connmgr/connmgr.h"

namespace {

// Registry key names are at most 255 units.
constexpr size_t kMaxKeyNameUnits = 255;

// Null is rejected here as well. A backslash would make the joined path reach a deeper key, and an
// empty text would leave it at the provider key itself.
bool IsSingleKeyName(const wchar_t* description) {
  if (!description || !description[0]) return false;
  const size_t length = wcslen(description);
  return length <= kMaxKeyNameUnits && !wcschr(description, L'\\');
}

}  // namespace

bool ReadProxySetting(const wchar_t* description, wchar_t* proxy, size_t units) {
  if (!proxy || units == 0 || !IsSingleKeyName(description)) return false;
  const std::wstring path = std::wstring(CONNMGR_HTTP_PROXY_PROVIDER_KEY) + L"\\" + description;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  // One unit more than RegQueryValueExW may fill stays zero, so registry text stored without its
  // NUL still ends inside the buffer.
  std::wstring value(units + 1, L'\0');
  DWORD type = 0;
  DWORD size = static_cast<DWORD>(units * sizeof(wchar_t));
  const LONG result = RegQueryValueExW(key, L"Proxy", nullptr, &type, reinterpret_cast<BYTE*>(&value[0]), &size);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS || type != REG_SZ) return false;
  // With units 64, a text of 63 characters fits; 64 characters stored without a NUL give length 64
  // and fail below.
  const size_t length = wcsnlen(value.c_str(), size / sizeof(wchar_t));
  if (length >= units) return false;  // it would not fit with its NUL
  wmemcpy(proxy, value.c_str(), length);
  proxy[length] = 0;
  return true;
}
