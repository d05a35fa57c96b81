// The handset's SMS interface, for what this system asks of it: open the
// text-message provider, read the SMS service centre's number, send.
//
// The service centre is the ServiceCenter value of the [SMS] section of the
// device's "\Windows\Handset.ini" (platform/tapi/handset_file.h).
//
// Sending transmits nothing: every message the provider accepts is recorded
// in "\Windows\SentSms.db" (platform/sms/sent_store.h) with its time,
// addresses, text and options, and `tools/device sent DIR` lists them.
#pragma once

#include <windows.h>

typedef struct HalvexSmsSession* SMS_HANDLE;

#define SMS_MSGTYPE_TEXT L"Microsoft Text SMS Protocol"
#define SMS_MODE_RECEIVE 1
#define SMS_MODE_SEND 2
#define SMS_MAX_ADDRESS_LENGTH 256

#define SMS_E_INVALIDPROTOCOL ((HRESULT)0x82000200L)
#define SMS_E_NOSMSC ((HRESULT)0x82000202L)
#define SMS_E_INVALIDADDRESS ((HRESULT)0x82000203L)

typedef DWORD SMS_MESSAGE_ID;

enum SMS_DATA_ENCODING {
  SMSDE_OPTIMAL = 0,
  SMSDE_GSM = 1,
  SMSDE_UCS2 = 2,
};

#define SMS_OPTION_DELIVERY_NONE 0
#define SMS_OPTION_DELIVERY_NO_RETRY 1

#define PS_MESSAGE_OPTION_NONE 0
#define PS_MESSAGE_OPTION_REPLYPATH 1
#define PS_MESSAGE_OPTION_STATUSREPORT 2
#define PS_MESSAGE_OPTION_DISCARD 4

enum PROVIDER_SPECIFIC_MESSAGE_CLASS {
  PS_MESSAGE_CLASS0 = 0,
  PS_MESSAGE_CLASS1 = 1,
  PS_MESSAGE_CLASS2 = 2,
  PS_MESSAGE_CLASS3 = 3,
};

enum PROVIDER_SPECIFIC_REPLACE_OPTION {
  PSRO_NONE = 0,
};

// The text provider's data of one message: 688 bytes, of which this
// provider reads the first three fields; the rest is left zero.
struct TEXT_PROVIDER_SPECIFIC_DATA {
  DWORD dwMessageOptions;
  PROVIDER_SPECIFIC_MESSAGE_CLASS psMessageClass;
  PROVIDER_SPECIFIC_REPLACE_OPTION psReplaceOption;
  BYTE reserved[676];
};
static_assert(sizeof(TEXT_PROVIDER_SPECIFIC_DATA) == 688, "the text provider's data is 688 bytes");

// Longest text accepted by one send, in bytes (the provider splits long
// texts into parts; this bounds what the record keeps).
constexpr DWORD kSmsMaxTextBytes = 64 * 1024;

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

// Sends one text message: records it and gives it the next message id.
// Refused with E_INVALIDARG for a handle not opened for sending, a missing
// destination or message id, a text of an odd or too large byte count, an
// encoding or option this provider does not know, or provider data that is
// neither absent (null, 0) nor one TEXT_PROVIDER_SPECIFIC_DATA. A
// destination (or a given service centre) that is empty, longer than
// SMS_MAX_ADDRESS_LENGTH - 1 or no telephone number (an optional leading
// '+', then digits, blanks and "-()#*", at least one digit) gives
// SMS_E_INVALIDADDRESS. Without a service centre the handset's own is used;
// when it has none, SMS_E_NOSMSC. E_FAIL when the record cannot be written.
// The validity period is accepted and not used.
HRESULT SmsSendMessage(SMS_HANDLE handle, const SMS_ADDRESS* smsc, const SMS_ADDRESS* destination,
                       const SYSTEMTIME* validity, const BYTE* data, DWORD data_size, const BYTE* provider_data,
                       DWORD provider_data_size, SMS_DATA_ENCODING encoding, DWORD options,
                       SMS_MESSAGE_ID* message_id);
