/*
 * Opens text-message sessions and stores each accepted message in a record file. SmsOpen hands out
 * a heap session that SmsSendMessage accepts if it was opened with the send bit, and SmsClose
 * frees it. A send checks its plain arguments first, then the destination, then the centre, and
 * appends the record last, so a refused message returns before the store is reached. SmsGetSMSC
 * reads the handset file and supplies the centre when the caller gives none.
 */
#include <cstring>
#include <string>

#include "platform/record_db/record_db.h"
#include "platform/sms/sent_store.h"
#include "platform/sms/sms.h"
#include "platform/tapi/handset_file.h"
#include "shared/text/utf.h"

// The session owns event, which stays null unless the caller of SmsOpen asked for one; mode is
// kept for the send check.
struct HalvexSmsSession {
  DWORD mode;
  HANDLE event;
};

namespace {

constexpr char16_t kSentRecordPath[] = u"\\Windows\\SentSms.db";

// The address text when it is NUL-terminated inside its field.
bool AddressText(const SMS_ADDRESS& address, std::u16string* text) {
  const size_t length = halvex::U16Length(AsU16(address.ptsAddress), SMS_MAX_ADDRESS_LENGTH);
  // A length that reaches the field size counts as unterminated, so the longest accepted address
  // has SMS_MAX_ADDRESS_LENGTH - 1 units.
  if (length >= SMS_MAX_ADDRESS_LENGTH) return false;
  text->assign(AsU16(address.ptsAddress), length);
  return true;
}

// An optional leading '+', then digits, blanks and "-()#*", with a digit.
bool IsTelephoneNumber(const std::u16string& text) {
  bool digit = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= u'0' && c <= u'9') {
      digit = true;
    } else if (!(c == u'+' && i == 0) && std::u16string_view(u" -()#*").find(c) == std::u16string_view::npos) {
      return false;
    }
  }
  // Text such as "+" or "()" passes the character test but is refused here, as is empty text.
  return digit;
}

bool ValidArguments(SMS_HANDLE handle, const SMS_ADDRESS* destination, const BYTE* data, DWORD data_size,
                    const BYTE* provider_data, DWORD provider_data_size, SMS_DATA_ENCODING encoding, DWORD options,
                    const SMS_MESSAGE_ID* message_id) {
  if (!handle || !(handle->mode & SMS_MODE_SEND) || !destination || !message_id) return false;
  // The size is in bytes of two-byte units, so it must be even; size 0 with null data is allowed
  // and means an empty text.
  if (data_size % 2 != 0 || data_size > kSmsMaxTextBytes || (data_size && !data)) return false;
  if (encoding != SMSDE_OPTIMAL && encoding != SMSDE_GSM && encoding != SMSDE_UCS2) return false;
  if (options != SMS_OPTION_DELIVERY_NONE && options != SMS_OPTION_DELIVERY_NO_RETRY) return false;
  if (provider_data_size == 0) return true;
  return provider_data && provider_data_size == sizeof(TEXT_PROVIDER_SPECIFIC_DATA);
}

}  // namespace

HRESULT SmsOpen(const WCHAR* provider, DWORD mode, SMS_HANDLE* handle, HANDLE* message_event) {
  if (!provider || !handle) return E_INVALIDARG;
  *handle = nullptr;
  // *handle is already null here, so the failures below never leave a stale handle with the
  // caller.
  if (wcscmp(provider, SMS_MSGTYPE_TEXT) != 0) return SMS_E_INVALIDPROTOCOL;
  // At least one of the two mode bits must be set, and no other bit.
  if (mode == 0 || (mode & ~static_cast<DWORD>(SMS_MODE_RECEIVE | SMS_MODE_SEND))) return E_INVALIDARG;
  auto* session = new HalvexSmsSession{mode, nullptr};
  if (message_event) {
    // A manual-reset event, initially unsignalled. The caller receives the session's own handle,
    // not a duplicate, so it stops being valid after SmsClose.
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
  // Just the first [SMS] section is consulted, even when the file has several.
  const std::string* number = sms.empty() ? nullptr : sms.front()->Find("ServiceCenter");
  if (!number || number->empty()) return SMS_E_NOSMSC;
  const std::u16string text = halvex::Utf8ToUtf16(*number);
  // A longer number is cut to leave room for the terminator written below.
  const size_t n = text.size() < SMS_MAX_ADDRESS_LENGTH - 1 ? text.size() : SMS_MAX_ADDRESS_LENGTH - 1;
  memcpy(address->ptsAddress, text.data(), n * sizeof(WCHAR));
  address->ptsAddress[n] = 0;
  // "+8613800100500" is international, "13800100500" national.
  address->smsatAddressType = text[0] == u'+' ? SMSAT_INTERNATIONAL : SMSAT_NATIONAL;
  return S_OK;
}

HRESULT SmsSendMessage(SMS_HANDLE handle, const SMS_ADDRESS* smsc, const SMS_ADDRESS* destination,
                       const SYSTEMTIME* /*validity*/, const BYTE* data, DWORD data_size, const BYTE* provider_data,
                       DWORD provider_data_size, SMS_DATA_ENCODING encoding, DWORD options,
                       SMS_MESSAGE_ID* message_id) {
  if (!ValidArguments(handle, destination, data, data_size, provider_data, provider_data_size, encoding, options,
                      message_id)) {
    return E_INVALIDARG;
  }
  sms::SentMessage message;
  if (!AddressText(*destination, &message.number) || !IsTelephoneNumber(message.number)) return SMS_E_INVALIDADDRESS;
  message.number_type = destination->smsatAddressType;
  // Declared at function level because smsc may be pointed at it; its address later tells the
  // handset's centre from one the caller gave.
  SMS_ADDRESS centre;
  if (!smsc) {
    const HRESULT own = SmsGetSMSC(&centre);
    if (FAILED(own)) return own;
    smsc = &centre;
  } else {
    message.smsc_type = smsc->smsatAddressType;
  }
  std::u16string centre_text;
  if (!AddressText(*smsc, &centre_text) || !IsTelephoneNumber(centre_text)) return SMS_E_INVALIDADDRESS;
  // The handset's own centre is checked like a given one but is not recorded.
  if (smsc != &centre) message.smsc = centre_text;
  if (provider_data_size) {
    TEXT_PROVIDER_SPECIFIC_DATA specific;
    // Copied rather than cast, since a byte pointer promises no alignment; ValidArguments has
    // already matched the size to the struct.
    memcpy(&specific, provider_data, sizeof specific);
    message.options = specific.dwMessageOptions;
    message.message_class = static_cast<uint32_t>(specific.psMessageClass);
    message.status_report = (specific.dwMessageOptions & PS_MESSAGE_OPTION_STATUSREPORT) != 0;
  }
  // A data_size of 10 gives 5 units. At 0 the copy is skipped, as data may be null.
  message.text.resize(data_size / 2);
  if (data_size) memcpy(&message.text[0], data, data_size);
  message.time = record_db::LocalTimeText();
  uint32_t id = 0;
  // The caller's id is written after the append succeeds, so it is untouched on failure.
  if (!sms::AppendSentMessage(kSentRecordPath, message, &id)) return E_FAIL;
  *message_id = id;
  return S_OK;
}
