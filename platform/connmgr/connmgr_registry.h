// The connection manager's records as read from the device's registry
// (layout in connmgr.h). Internal to the connmgr layer.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace connmgr {

struct ConnectionRecord {
  DWORD params = 0;
  DWORD type = 0;
  DWORD subtype = 0;
  DWORD flags = 0;
  DWORD secure = 0;
  DWORD status = 0;
  GUID destination = {};
  GUID source = {};
  std::wstring description;
};

struct DestinationRecord {
  GUID guid = {};
  std::wstring description;
};

// Every connection, then every HTTP proxy connection: the detailed status.
std::vector<ConnectionRecord> ReadConnectionRecords();

// Every destination network with a GUID that parses, in key order.
std::vector<DestinationRecord> ReadDestinationRecords();

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" only.
bool ParseGuid(const std::wstring& text, GUID* guid);

}  // namespace connmgr
