// The handset's SMS interface, for what this system asks of it so far: open
// the text-message provider and read the SMS service centre's number.
// (Sending comes with the recommendation work.)
//
// The service centre is the ServiceCenter value of the [SMS] section of the
// device's "\Windows\Handset.ini" (platform/tapi/handset_file.h).
#pragma once

#include <windows.h>

typedef struct HalvexSmsSession* SMS_HANDLE;

#define SMS_MSGTYPE_TEXT L"Microsoft Text SMS Protocol"
#define SMS_MODE_RECEIVE 1
#define SMS_MODE_SEND 2
#define SMS_MAX_ADDRESS_LENGTH 256

#define SMS_E_INVALIDPROTOCOL ((HRESULT)0x82000200L)
#define SMS_E_NOSMSC ((HRESULT)0x82000202L)

enum SMS_ADDRESS_TYPE {
  SMSAT_UNKNOWN = 0,
  SMSAT_INTERNATIONAL = 1,
  SMSAT_NATIONAL = 2,
};

struct SMS_ADDRESS {
  SMS_ADDRESS_TYPE smsatAddressType;
  WCHAR ptsAddress[SMS_MAX_ADDRESS_LENGTH];
};

// Opens the provider; only SMS_MSGTYPE_TEXT is known. message_event may be
// null; when given it receives an event that is never signalled here.
HRESULT SmsOpen(const WCHAR* provider, DWORD mode, SMS_HANDLE* handle, HANDLE* message_event);
HRESULT SmsClose(SMS_HANDLE handle);
// The service centre: international when it starts with '+'. SMS_E_NOSMSC
// when the handset has none.
HRESULT SmsGetSMSC(SMS_ADDRESS* address);
