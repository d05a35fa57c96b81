// The handset's telephony interface (TAPI 2.0 with the cellular line
// extensions), for what this system asks of it: find the cellular line,
// open it, read its general information (manufacturer, model, revision,
// IMEI, the SIM's IMSI) and the network operator's numeric code.
//
// The lines are those of the device's "\Windows\Handset.ini" ([Line]
// sections, platform/tapi/handset_file.h), read when TAPI is initialised.
// Variable-size records follow TAPI's rule: the caller sets dwTotalSize;
// a record too small for its texts comes back with dwNeededSize set and
// the texts left out, and the call still succeeds.
#pragma once

#include <windows.h>

typedef struct HalvexLineApp* HLINEAPP;
typedef struct HalvexLine* HLINE;

#define TAPI_CURRENT_VERSION 0x00020000
#define CELLULAR_EXTENSION_VERSION 0x00010000
#define CELLULAR_LINE_NAME L"Cellular Line"

#define LINEERR_BADDEVICEID 0x80000002
#define LINEERR_INCOMPATIBLEAPIVERSION 0x8000000C
#define LINEERR_INCOMPATIBLEEXTVERSION 0x8000000D
#define LINEERR_INVALAPPHANDLE 0x80000015
#define LINEERR_INVALLINEHANDLE 0x8000002B
#define LINEERR_INVALMEDIAMODE 0x8000002F
#define LINEERR_INVALPRIVSELECT 0x80000033
#define LINEERR_INVALPOINTER 0x80000035
#define LINEERR_OPERATIONFAILED 0x80000048
#define LINEERR_STRUCTURETOOSMALL 0x8000004D
#define LINEERR_NODEVICE 0x80000042

#define LINEINITIALIZEEXOPTION_USEEVENT 0x00000002
#define LINECALLPRIVILEGE_NONE 0x00000001
#define LINECALLPRIVILEGE_MONITOR 0x00000002
#define LINECALLPRIVILEGE_OWNER 0x00000004
#define LINEMEDIAMODE_INTERACTIVEVOICE 0x00000004
#define LINEMEDIAMODE_DATAMODEM 0x00000010
#define LINEOPFORMAT_NUMERIC 0x00000004

struct LINEINITIALIZEEXPARAMS {
  DWORD dwTotalSize;
  DWORD dwNeededSize;
  DWORD dwUsedSize;
  DWORD dwOptions;
  HANDLE hEvent;
  DWORD dwCompletionKey;
};

struct LINEEXTENSIONID {
  DWORD dwExtensionID0;
  DWORD dwExtensionID1;
  DWORD dwExtensionID2;
  DWORD dwExtensionID3;
};

// Device capabilities; the line name (UTF-16 with its terminator) follows
// the fixed part at dwLineNameOffset.
struct LINEDEVCAPS {
  DWORD dwTotalSize;
  DWORD dwNeededSize;
  DWORD dwUsedSize;
  DWORD dwProviderInfoSize;
  DWORD dwProviderInfoOffset;
  DWORD dwSwitchInfoSize;
  DWORD dwSwitchInfoOffset;
  DWORD dwPermanentLineID;
  DWORD dwLineNameSize;
  DWORD dwLineNameOffset;
  DWORD dwStringFormat;
  DWORD dwAddressModes;
  DWORD dwNumAddresses;
  DWORD dwBearerModes;
  DWORD dwMaxRate;
  DWORD dwMediaModes;
};

// General information of a cellular line: 52 bytes of sizes and offsets,
// then the texts (UTF-16 with terminators). A size of 0 means absent.
struct LINEGENERALINFO {
  DWORD dwTotalSize;
  DWORD dwNeededSize;
  DWORD dwUsedSize;
  DWORD dwManufacturerSize;
  DWORD dwManufacturerOffset;
  DWORD dwModelSize;
  DWORD dwModelOffset;
  DWORD dwRevisionSize;
  DWORD dwRevisionOffset;
  DWORD dwSerialNumberSize;
  DWORD dwSerialNumberOffset;
  DWORD dwSubscriberNumberSize;
  DWORD dwSubscriberNumberOffset;
};

#define MAX_LENGTH_OPERATOR_LONG 32
#define MAX_LENGTH_OPERATOR_SHORT 16
#define MAX_LENGTH_OPERATOR_NUMERIC 6

struct LINEOPERATOR {
  DWORD dwIndex;
  DWORD dwValidFields;  // LINEOPFORMAT_* of the names filled
  DWORD dwStatus;
  WCHAR lpszLongName[MAX_LENGTH_OPERATOR_LONG + 1];
  WCHAR lpszShortName[MAX_LENGTH_OPERATOR_SHORT + 1];
  WCHAR lpszNumName[MAX_LENGTH_OPERATOR_NUMERIC + 1];
};

typedef void(CALLBACK* LINECALLBACK)(DWORD device, DWORD message, DWORD_PTR instance, DWORD_PTR param1,
                                     DWORD_PTR param2, DWORD_PTR param3);

LONG lineInitializeEx(HLINEAPP* app, HINSTANCE instance, LINECALLBACK callback, const WCHAR* app_name,
                      DWORD* num_devices, DWORD* api_version, LINEINITIALIZEEXPARAMS* params);
LONG lineShutdown(HLINEAPP app);
LONG lineNegotiateAPIVersion(HLINEAPP app, DWORD device, DWORD low, DWORD high, DWORD* api_version,
                             LINEEXTENSIONID* extension);
LONG lineNegotiateExtVersion(HLINEAPP app, DWORD device, DWORD api_version, DWORD low, DWORD high,
                             DWORD* ext_version);
LONG lineGetDevCaps(HLINEAPP app, DWORD device, DWORD api_version, DWORD ext_version, LINEDEVCAPS* caps);
LONG lineOpen(HLINEAPP app, DWORD device, HLINE* line, DWORD api_version, DWORD ext_version,
              DWORD_PTR callback_instance, DWORD privileges, DWORD media_modes, void* call_params);
LONG lineClose(HLINE line);
LONG lineGetGeneralInfo(HLINE line, LINEGENERALINFO* info);
LONG lineGetCurrentOperator(HLINE line, LINEOPERATOR* op);
