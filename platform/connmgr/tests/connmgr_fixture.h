// The device registry's connection manager keys for a test: the existing
// keys are saved and cleared on construction and put back on destruction.
#pragma once

#include <windows.h>

#include <string>

namespace connmgr_testing {

struct ConnectionSpec {
  std::wstring description;
  DWORD type = 1;     // CM_CONNTYPE_CELLULAR
  DWORD subtype = 2;  // CM_CONNSUBTYPE_CELLULAR_GPRS
  GUID destination = {};
  bool has_source = false;
  GUID source = {};
  bool has_params = false;  // write "Params" instead of the default flags
  DWORD params = 0;
};

class ConnMgrRegistry {
 public:
  ConnMgrRegistry();
  ~ConnMgrRegistry();
  ConnMgrRegistry(const ConnMgrRegistry&) = delete;
  ConnMgrRegistry& operator=(const ConnMgrRegistry&) = delete;

  bool ok() const { return ok_; }
  void AddDestination(const std::wstring& name, const GUID& guid);
  // Connections are numbered in the order they are added.
  void AddConnection(const ConnectionSpec& spec);
  // An HTTP proxy provider key; proxy null: the key has no "Proxy" value.
  void AddProxy(const std::wstring& name, const wchar_t* proxy, const GUID& source, const GUID& destination);
  // Removes every connection and proxy (destinations stay).
  void ClearConnections();

 private:
  bool ok_ = false;
  bool saved_ = false;
  int next_ = 1;
  std::wstring saved_key_;
};

std::wstring GuidText(const GUID& guid);
// A GUID of its own for each seed.
GUID TestGuid(unsigned seed);

}  // namespace connmgr_testing
