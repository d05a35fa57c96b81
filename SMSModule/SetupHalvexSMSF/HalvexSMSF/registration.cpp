// DllRegisterServer and DllUnregisterServer: the class registration and the
// inbox-rules value that makes the inbox service load the rule.
#include <windows.h>

#include <string>

#include "SMSModule/SetupHalvexSMSF/HalvexSMSF/smsf_module.h"

namespace {

const wchar_t kServerFile[] = L"halvexsmsf.dll";
const wchar_t kRulesKey[] = L"Software\\Microsoft\\Inbox\\Svc\\SMS\\Rules";

// The handset writes these keys as "\CLSID\..." and "\Software\...";
// desktop registries take the same paths without the leading backslash.
std::wstring ClassKey() { return std::wstring(L"CLSID\\") + kRuleClassText; }

bool CreateKey(HKEY parent, const wchar_t* path, HKEY* key) {
  DWORD disposition = 0;
  return RegCreateKeyExW(parent, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key, &disposition) == ERROR_SUCCESS;
}

bool WriteClassKey() {
  HKEY clsid = nullptr;
  if (!CreateKey(HKEY_CLASSES_ROOT, ClassKey().c_str(), &clsid)) return false;
  HKEY server = nullptr;
  bool ok = CreateKey(clsid, L"InprocServer32", &server);
  if (ok) {
    ok = RegSetValueExW(server, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(kServerFile),
                        sizeof kServerFile) == ERROR_SUCCESS;
    RegCloseKey(server);
  }
  RegCloseKey(clsid);
  return ok;
}

bool WriteRuleValue() {
  HKEY rules = nullptr;
  if (!CreateKey(HKEY_LOCAL_MACHINE, kRulesKey, &rules)) return false;
  const DWORD enabled = 1;
  const bool ok = RegSetValueExW(rules, kRuleClassText, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&enabled),
                                 sizeof enabled) == ERROR_SUCCESS;
  RegCloseKey(rules);
  return ok;
}

}  // namespace

STDAPI DllRegisterServer() { return WriteClassKey() && WriteRuleValue() ? S_OK : E_FAIL; }

STDAPI DllUnregisterServer() {
  RegDeleteTreeW(HKEY_CLASSES_ROOT, ClassKey().c_str());
  HKEY rules = nullptr;
  if (!CreateKey(HKEY_LOCAL_MACHINE, kRulesKey, &rules)) return E_FAIL;
  RegDeleteValueW(rules, kRuleClassText);
  RegCloseKey(rules);
  return S_OK;
}
