#include <cstring>
#include <string>

#include "platform/sms/sms.h"
#include "platform/tapi/handset_file.h"
#include "shared/text/utf.h"

struct HalvexSmsSession {
  DWORD mode;
  HANDLE event;
};

HRESULT SmsOpen(const WCHAR* provider, DWORD mode, SMS_HANDLE* handle, HANDLE* message_event) {
  if (!provider || !handle) return E_INVALIDARG;
  *handle = nullptr;
  if (wcscmp(provider, SMS_MSGTYPE_TEXT) != 0) return SMS_E_INVALIDPROTOCOL;
  if (mode == 0 || (mode & ~static_cast<DWORD>(SMS_MODE_RECEIVE | SMS_MODE_SEND))) return E_INVALIDARG;
  auto* session = new HalvexSmsSession{mode, nullptr};
  if (message_event) {
    session->event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    *message_event = session->event;
  }
  *handle = session;
  return S_OK;
}

HRESULT SmsClose(SMS_HANDLE handle) {
  if (!handle) return E_INVALIDARG;
  if (handle->event) CloseHandle(handle->event);
  delete handle;
  return S_OK;
}

HRESULT SmsGetSMSC(SMS_ADDRESS* address) {
  if (!address) return E_INVALIDARG;
  const std::vector<handset::Section> sections = handset::ReadHandsetFile();
  const std::vector<const handset::Section*> sms = handset::SectionsNamed(sections, "SMS");
  const std::string* number = sms.empty() ? nullptr : sms.front()->Find("ServiceCenter");
  if (!number || number->empty()) return SMS_E_NOSMSC;
  const std::u16string text = halvex::Utf8ToUtf16(*number);
  const size_t n = text.size() < SMS_MAX_ADDRESS_LENGTH - 1 ? text.size() : SMS_MAX_ADDRESS_LENGTH - 1;
  memcpy(address->ptsAddress, text.data(), n * sizeof(WCHAR));
  address->ptsAddress[n] = 0;
  address->smsatAddressType = text[0] == u'+' ? SMSAT_INTERNATIONAL : SMSAT_NATIONAL;
  return S_OK;
}
