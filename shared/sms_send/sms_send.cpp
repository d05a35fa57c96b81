/*
 * Sends one text message per call by opening the provider, filling in two fixed-size addresses and
 * the text options, sending, and closing the handle again.
 */
#include "shared/sms_send/sms_send.h"

#include <cstring>

#include "platform/sms/sms.h"

namespace {

SMS_ADDRESS AddressOf(SMS_ADDRESS_TYPE type, const wchar_t* text) {
  SMS_ADDRESS address = {};
  address.smsatAddressType = type;
  // The zeroed struct supplies the terminator, since wcsncpy adds none when it cuts a long text.
  // Null text leaves the address empty.
  if (text) wcsncpy(address.ptsAddress, text, SMS_MAX_ADDRESS_LENGTH - 1);
  return address;
}

}  // namespace

bool SendSms(bool status_report, bool omit_smsc, const wchar_t* smsc, const wchar_t* destination,
             const wchar_t* text) {
  SMS_HANDLE handle = nullptr;
  if (FAILED(SmsOpen(SMS_MSGTYPE_TEXT, SMS_MODE_SEND, &handle, nullptr))) return false;
  const SMS_ADDRESS centre = AddressOf(SMSAT_INTERNATIONAL, smsc);
  const SMS_ADDRESS to = AddressOf(SMSAT_NATIONAL, destination);

  TEXT_PROVIDER_SPECIFIC_DATA data;
  memset(&data, 0, sizeof data);
  data.dwMessageOptions = status_report ? PS_MESSAGE_OPTION_STATUSREPORT : PS_MESSAGE_OPTION_NONE;
  data.psMessageClass = PS_MESSAGE_CLASS1;
  data.psReplaceOption = PSRO_NONE;

  // The length is in bytes without the terminator: with 16-bit wchar_t, "x" counts as 2.
  const DWORD text_bytes = text ? static_cast<DWORD>(wcslen(text) * sizeof(wchar_t)) : 0;
  SMS_MESSAGE_ID id = 0;
  const HRESULT sent = SmsSendMessage(handle, omit_smsc ? nullptr : &centre, &to, nullptr,
                                      reinterpret_cast<const BYTE*>(text), text_bytes,
                                      reinterpret_cast<const BYTE*>(&data), sizeof data, SMSDE_OPTIMAL,
                                      SMS_OPTION_DELIVERY_NONE, &id);
  // Closed before the result is examined, so a failed send releases the handle too.
  SmsClose(handle);
  return SUCCEEDED(sent);
}
