/*
 * Finds the registered rule classes, loads the library of each, and later takes them down again.
 * LoadRulePlugins lists the class ids from the registry and passes them one at a time to LoadOne,
 * which resolves the library file, asks its class factory for a client and initialises that client
 * on the store. A LoadedRule holds one client reference and one library reference, and
 * UnloadRulePlugins gives up the client before the library.
 */
#include "platform/inbox/rule_plugins.h"

#include <cstdio>
#include <string>

namespace {

typedef HRESULT(STDAPICALLTYPE* GetClassObjectFn)(REFCLSID, REFIID, void**);
typedef HRESULT(STDAPICALLTYPE* CanUnloadNowFn)();

// The rule class ids: the names of the DWORD values 1 under the rules key.
std::vector<std::wstring> RegisteredRuleClasses() {
  std::vector<std::wstring> classes;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kInboxRulesKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return classes;
  for (DWORD index = 0;; ++index) {
    wchar_t name[64];
    // Reset on each turn, since RegEnumValueW overwrites both lengths: a name of 38 units would
    // otherwise leave the next call room for only 38.
    DWORD name_units = 64, type = 0, value = 0, size = sizeof value;
    const LONG rc = RegEnumValueW(key, index, name, &name_units, nullptr, &type, reinterpret_cast<BYTE*>(&value),
                                  &size);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value && value == 1) classes.push_back(name);
  }
  RegCloseKey(key);
  return classes;
}

// The library file of a class: its InprocServer32 default value.
bool ServerFileOf(const std::wstring& clsid, std::wstring* file) {
  const std::wstring path = L"CLSID\\" + clsid + L"\\InprocServer32";
  wchar_t value[MAX_PATH + 1] = {};
  // The size is in bytes and leaves out the last of the MAX_PATH + 1 zeroed units, so the text
  // ends in a null even if the stored string has none.
  DWORD size = MAX_PATH * sizeof(wchar_t);
  DWORD type = 0;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  const LONG rc = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return false;
  *file = value;
  return !file->empty();
}

bool LoadOne(const std::wstring& clsid_text, IMsgStore* store, LoadedRule* rule) {
  CLSID clsid;
  std::wstring file;
  if (FAILED(CLSIDFromString(clsid_text.c_str(), &clsid)) || !ServerFileOf(clsid_text, &file)) return false;
  // A bare file name is found the platform's way: this program's folder
  // (\Windows) first.
  HMODULE module = LoadLibraryW(file.c_str());
  if (!module) return false;
  auto get_class = reinterpret_cast<GetClassObjectFn>(GetProcAddress(module, "DllGetClassObject"));
  IClassFactory* factory = nullptr;
  IMailRuleClient* client = nullptr;
  if (get_class && SUCCEEDED(get_class(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)))) {
    factory->CreateInstance(nullptr, IID_IMailRuleClient, reinterpret_cast<void**>(&client));
    factory->Release();
  }
  MRCACCESS access = MRC_ACCESS_NONE;
  if (client && FAILED(client->Initialize(store, &access))) {
    // The client's code lives in the library, so its reference goes before the FreeLibrary below.
    client->Release();
    client = nullptr;
  }
  if (!client) {
    FreeLibrary(module);
    return false;
  }
  rule->module = module;
  rule->client = client;
  return true;
}

}  // namespace

const wchar_t kInboxRulesKey[] = L"Software\\Microsoft\\Inbox\\Svc\\SMS\\Rules";

std::vector<LoadedRule> LoadRulePlugins(IMsgStore* store) {
  std::vector<LoadedRule> rules;
  for (const std::wstring& clsid : RegisteredRuleClasses()) {
    LoadedRule rule;
    if (LoadOne(clsid, store, &rule)) {
      rules.push_back(rule);
    } else {
      fprintf(stderr, "inbox: rule %ls could not be loaded\n", clsid.c_str());
    }
  }
  return rules;
}

void UnloadRulePlugins(std::vector<LoadedRule>* rules) {
  for (LoadedRule& rule : *rules) {
    rule.client->Release();
    // Asked only after the Release, because a live client would normally make the library answer
    // S_FALSE. A library without this export stays loaded.
    auto can_unload = reinterpret_cast<CanUnloadNowFn>(GetProcAddress(rule.module, "DllCanUnloadNow"));
    if (can_unload && can_unload() == S_OK) FreeLibrary(rule.module);
  }
  rules->clear();
}
