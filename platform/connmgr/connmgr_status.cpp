// ConnMgrQueryDetailedStatus and ConnMgrEnumDestinations: the records of the
// device's registry as the handset's connection manager hands them out.
#include <cstring>

#include "platform/connmgr/connmgr.h"
#include "platform/connmgr/connmgr_registry.h"

namespace {

// The caller's buffer holds every record first, then every description.
DWORD NeededSize(const std::vector<connmgr::ConnectionRecord>& records) {
  // One record described as "WAP" and one with no description need two structs plus (3 + 1) *
  // sizeof(WCHAR), 8 bytes. An empty description takes no room, not even a terminator, and
  // FillStatus must skip the same records or its texts would overrun this size.
  size_t size = records.size() * sizeof(CONNMGR_CONNECTION_DETAILED_STATUS);
  for (const connmgr::ConnectionRecord& r : records) {
    if (!r.description.empty()) size += (r.description.size() + 1) * sizeof(WCHAR);
  }
  return static_cast<DWORD>(size);
}

// The buffer must hold NeededSize of these same records. Adding records.size() steps over whole
// structs, so text starts just behind the last one and moves on by each description's length plus
// its terminator.
void FillStatus(const std::vector<connmgr::ConnectionRecord>& records, CONNMGR_CONNECTION_DETAILED_STATUS* buffer) {
  auto* status = buffer;
  auto* text = reinterpret_cast<WCHAR*>(buffer + records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    const connmgr::ConnectionRecord& r = records[i];
    // Clearing first leaves szDescription null for a record without a description.
    std::memset(&status[i], 0, sizeof status[i]);
    status[i].pNext = i + 1 < records.size() ? &status[i + 1] : nullptr;
    status[i].dwVer = CONNMGRDETAILEDSTATUS_VERSION;
    status[i].dwParams = r.params;
    status[i].dwType = r.type;
    status[i].dwSubtype = r.subtype;
    status[i].dwFlags = r.flags;
    status[i].dwSecure = r.secure;
    status[i].guidDestNet = r.destination;
    status[i].guidSourceNet = r.source;
    status[i].dwConnectionStatus = r.status;
    if (!r.description.empty()) {
      std::memcpy(text, r.description.c_str(), (r.description.size() + 1) * sizeof(WCHAR));
      status[i].szDescription = text;
      text += r.description.size() + 1;
    }
  }
}

}  // namespace

HRESULT ConnMgrQueryDetailedStatus(CONNMGR_CONNECTION_DETAILED_STATUS* buffer, DWORD* size) {
  if (!size) return E_POINTER;
  // The records are read anew on every call, so a size from an earlier call can be too small by
  // now; the caller then gets the new size.
  const std::vector<connmgr::ConnectionRecord> records = connmgr::ReadConnectionRecords();
  const DWORD needed = NeededSize(records);
  // With no records even a null buffer succeeds, so this comes before the buffer check.
  if (records.empty()) {
    *size = 0;
    return S_OK;
  }
  if (!buffer || *size < needed) {
    *size = needed;
    return CONNMGR_E_INSUFFICIENT_BUFFER;
  }
  FillStatus(records, buffer);
  *size = needed;
  return S_OK;
}

HRESULT ConnMgrEnumDestinations(int index, CONNMGR_DESTINATION_INFO* info) {
  if (!info) return E_POINTER;
  const std::vector<connmgr::DestinationRecord> destinations = connmgr::ReadDestinationRecords();
  if (index < 0 || static_cast<size_t>(index) >= destinations.size()) return E_FAIL;
  const connmgr::DestinationRecord& d = destinations[static_cast<size_t>(index)];
  std::memset(info, 0, sizeof *info);
  info->guid = d.guid;
  // A longer description is cut to CONNMGR_MAX_DESC - 1 units; the memset above supplies the
  // terminator that the copy leaves out.
  const size_t units = d.description.size() < CONNMGR_MAX_DESC ? d.description.size() : CONNMGR_MAX_DESC - 1;
  std::memcpy(info->szDescription, d.description.c_str(), units * sizeof(WCHAR));
  info->fSecure = IsEqualGUID(d.guid, IID_DestNetSecureWAP) ? TRUE : FALSE;
  return S_OK;
}
