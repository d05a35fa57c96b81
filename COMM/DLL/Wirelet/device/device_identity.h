// The handset's identity as every request to the content server carries it,
// read through TAPI's cellular line before each transaction.
#pragma once

#include <windows.h>

namespace wirelet {

constexpr size_t kImsiUnits = 32;
constexpr size_t kImeiUnits = 32;
constexpr size_t kMccMncUnits = 6;  // five characters and the terminator
constexpr size_t kMachineUnits = 128;

struct DeviceIdentity {
  wchar_t imsi[kImsiUnits];
  wchar_t imei[kImeiUnits];
  wchar_t mcc_mnc[kMccMncUnits];  // the IMSI's first five characters
  wchar_t machine[kMachineUnits]; // manufacturer, a blank, model
};

// Fills the identity from the last line named "Cellular Line". False when
// there is no TAPI, no such line or no general information; true with an
// empty IMSI (and MCC/MNC) when the handset has no SIM.
bool ReadDeviceIdentity(DeviceIdentity* identity);

}  // namespace wirelet
