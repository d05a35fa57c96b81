/*
 * Reads the handset's maker, model, IMEI and IMSI through TAPI into one DeviceIdentity.
 * ReadDeviceIdentity starts a TAPI session, tries the lines with IsCellularLine, opens the one
 * chosen and hands its general information to FillIdentity. Both record queries go through
 * AskRecord, which sizes the buffer, and the texts are taken out by AppendRecordText. Once the
 * session has started, it is shut down on failure as well as success, after the line is closed.
 */
#include "COMM/DLL/Wirelet/device/device_identity.h"

#include <cwchar>
#include <vector>

#include "platform/tapi/tapi.h"

namespace wirelet {

namespace {

constexpr DWORD kFirstDevCapsBytes = 292;
constexpr DWORD kFirstGeneralInfoBytes = 52;

// Copies a text of a TAPI record (offset and size in bytes) after `out`'s
// current text, cut to `units`. Texts are copied, never used as formats.
void AppendRecordText(const std::vector<BYTE>& record, DWORD offset, DWORD size, wchar_t* out, size_t units) {
  // The size is compared with what is left after the offset, because offset + size could wrap
  // around in a DWORD. In a 100-byte record, offset 90 with size 20 fails as 20 > 10, and `out`
  // stays as it was.
  if (size < sizeof(wchar_t) || offset > record.size() || size > record.size() - offset) return;
  const wchar_t* text = reinterpret_cast<const wchar_t*>(record.data() + offset);
  const size_t available = size / sizeof(wchar_t);
  size_t at = wcslen(out);
  for (size_t i = 0; i < available && text[i] && at + 1 < units; ++i) out[at++] = text[i];
  out[at] = 0;
}

// One unit can only be a terminator, so a text counts from two units up.
bool HasText(DWORD size) { return size >= 2 * sizeof(wchar_t); }

// A variable-size TAPI record: asked once at the first size, then again at
// the size the answer says it needs.
template <typename Record, typename Ask>
bool AskRecord(DWORD first_bytes, std::vector<BYTE>* buffer, Ask ask) {
  // At least a whole Record, so its fixed fields can be written and read whatever first size is
  // asked for.
  buffer->assign(first_bytes < sizeof(Record) ? sizeof(Record) : first_bytes, 0);
  reinterpret_cast<Record*>(buffer->data())->dwTotalSize = static_cast<DWORD>(buffer->size());
  if (ask(reinterpret_cast<Record*>(buffer->data())) != 0) return false;
  const DWORD needed = reinterpret_cast<Record*>(buffer->data())->dwNeededSize;
  if (needed <= buffer->size()) return true;
  // Clearing the buffer also wipes dwTotalSize, which must be set again before the second call. A
  // first answer that needs 400 bytes in a 292-byte buffer comes this way; one that needs 292 or
  // less is already complete.
  buffer->assign(needed, 0);
  reinterpret_cast<Record*>(buffer->data())->dwTotalSize = needed;
  return ask(reinterpret_cast<Record*>(buffer->data())) == 0;
}

bool IsCellularLine(HLINEAPP app, DWORD device) {
  DWORD api = 0;
  LINEEXTENSIONID extension = {};
  if (lineNegotiateAPIVersion(app, device, TAPI_CURRENT_VERSION, TAPI_CURRENT_VERSION, &api, &extension) != 0) {
    return false;
  }
  std::vector<BYTE> caps;
  if (!AskRecord<LINEDEVCAPS>(kFirstDevCapsBytes, &caps,
                              [&](LINEDEVCAPS* c) { return lineGetDevCaps(app, device, api, 0, c); })) {
    return false;
  }
  const auto* c = reinterpret_cast<const LINEDEVCAPS*>(caps.data());
  wchar_t name[64] = {};
  AppendRecordText(caps, c->dwLineNameOffset, c->dwLineNameSize, name, 64);
  return wcscmp(name, CELLULAR_LINE_NAME) == 0;
}

void FillIdentity(const std::vector<BYTE>& record, DeviceIdentity* identity) {
  const auto* info = reinterpret_cast<const LINEGENERALINFO*>(record.data());
  AppendRecordText(record, info->dwManufacturerOffset, info->dwManufacturerSize, identity->machine, kMachineUnits);
  if (HasText(info->dwModelSize)) {
    const size_t at = wcslen(identity->machine);
    // The blank goes in only when it and a terminator both fit. The model is then appended after
    // it.
    if (at + 1 < kMachineUnits) {
      identity->machine[at] = L' ';
      identity->machine[at + 1] = 0;
    }
    AppendRecordText(record, info->dwModelOffset, info->dwModelSize, identity->machine, kMachineUnits);
  }
  AppendRecordText(record, info->dwSerialNumberOffset, info->dwSerialNumberSize, identity->imei, kImeiUnits);
  AppendRecordText(record, info->dwSubscriberNumberOffset, info->dwSubscriberNumberSize, identity->imsi, kImsiUnits);
  // wcsncpy writes no terminator when the IMSI is longer than five characters, hence the next
  // line. 310150123456789 gives 31015.
  wcsncpy(identity->mcc_mnc, identity->imsi, kMccMncUnits - 1);
  identity->mcc_mnc[kMccMncUnits - 1] = 0;
}

}  // namespace

bool ReadDeviceIdentity(DeviceIdentity* identity) {
  *identity = DeviceIdentity{};
  HLINEAPP app = nullptr;
  DWORD devices = 0, api = TAPI_CURRENT_VERSION;
  LINEINITIALIZEEXPARAMS params = {};
  params.dwTotalSize = sizeof params;
  // With event notification no callback is needed, so null is passed for it.
  params.dwOptions = LINEINITIALIZEEXOPTION_USEEVENT;
  if (lineInitializeEx(&app, nullptr, nullptr, L"Wirelet", &devices, &api, &params) != 0) return false;

  bool found = false;
  DWORD cellular = 0;
  for (DWORD device = 0; device < devices; ++device) {
    if (IsCellularLine(app, device)) {
      cellular = device;  // the last one named so wins
      found = true;
    }
  }
  bool ok = false;
  HLINE line = nullptr;
  if (found && lineOpen(app, cellular, &line, TAPI_CURRENT_VERSION, 0, 0, LINECALLPRIVILEGE_OWNER,
                        LINEMEDIAMODE_INTERACTIVEVOICE | LINEMEDIAMODE_DATAMODEM, nullptr) == 0) {
    DWORD ext = 0;
    lineNegotiateExtVersion(app, cellular, TAPI_CURRENT_VERSION, CELLULAR_EXTENSION_VERSION,
                            CELLULAR_EXTENSION_VERSION, &ext);
    std::vector<BYTE> record;
    ok = AskRecord<LINEGENERALINFO>(kFirstGeneralInfoBytes, &record,
                                    [&](LINEGENERALINFO* info) { return lineGetGeneralInfo(line, info); });
    // The identity is filled only from a complete record; on failure it stays cleared.
    if (ok) FillIdentity(record, identity);
    lineClose(line);
  }
  lineShutdown(app);
  return ok;
}

}  // namespace wirelet
