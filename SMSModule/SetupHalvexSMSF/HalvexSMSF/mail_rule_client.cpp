/*
 * Passes a delivered message to the HalvexPPC window and deletes it when that window says so.
 * ProcessMessage opens the message, ReadMessageProps fetches its properties, HandOff packs them
 * into one record and sends it, and DeleteDelivered runs when the answer is kAnswerDelete. The
 * send is synchronous, so the inbox service waits until the window has answered. Without a window
 * or a record the answer counts as 0 and the message stays where it is.
 */
#include "SMSModule/SetupHalvexSMSF/HalvexSMSF/mail_rule_client.h"

#include <cstdlib>

#include "shared/messages/sms_handoff.h"
#include "SMSModule/SetupHalvexSMSF/HalvexSMSF/smsf_module.h"
#include "shared/text/utf.h"

const wchar_t kHalvexWindowClass[] = L"HalvexPPC";
const wchar_t kHalvexWindowTitle[] = L"Halvex Anti-Virus";

namespace {

// The message's properties, read in this order, one GetProps call each.
enum { kSubject, kSenderAddress, kDeliveryTime, kSenderName, kPropCount };
const ULONG kPropTags[kPropCount] = {PR_SUBJECT_W, PR_SENDER_EMAIL_ADDRESS_W, PR_MESSAGE_DELIVERY_TIME,
                                     PR_SENDER_NAME_W};

// Owns the buffers that GetProps allocates, one for each property. Slots that were not reached
// stay null, which MAPIFreeBuffer accepts, so ReadMessageProps can return early without a leak.
struct MessageProps {
  LPSPropValue values[kPropCount] = {};
  ~MessageProps() {
    for (LPSPropValue v : values) MAPIFreeBuffer(v);
  }
};

// Reads the four properties; the first failing call's HRESULT ends it. On
// success the result is the last call's (S_OK, or a warning when the
// property was missing).
HRESULT ReadMessageProps(IMessage* message, MessageProps* props) {
  HRESULT hr = S_OK;
  for (int i = 0; i < kPropCount; ++i) {
    SizedSPropTagArray<1> tags = {1, {kPropTags[i]}};
    ULONG count = 0;
    // A missing property does not stop the loop: GetProps then returns the warning
    // MAPI_W_ERRORS_RETURNED, which FAILED does not catch.
    hr = message->GetProps(tags, MAPI_UNICODE, &count, &props->values[i]);
    if (FAILED(hr)) return hr;
  }
  return hr;
}

// A text property, or an empty text when it came back as an error value.
const wchar_t* TextOf(const MessageProps& props, int which) {
  const LPSPropValue v = props.values[which];
  // For an unreadable property the tag carries the type PT_ERROR and the union holds an error
  // code. Comparing the whole tag first keeps that code from being used as a string pointer.
  return v && v->ulPropTag == kPropTags[which] && v->Value.lpszW ? v->Value.lpszW : L"";
}

uint64_t TimeOf(const MessageProps& props) {
  const LPSPropValue v = props.values[kDeliveryTime];
  if (!v || v->ulPropTag != PR_MESSAGE_DELIVERY_TIME) return 0;
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  // High 0x01D90000 and low 0x00000042 give 0x01D9000000000042.
  return static_cast<uint64_t>(v->Value.ft.dwHighDateTime) << 32 | v->Value.ft.dwLowDateTime;
}

// Sends the hand-off record to HalvexPPC and returns its answer; 0 when it
// is not running or the record cannot be made.
LRESULT HandOff(const MessageProps& props) {
  HWND window = FindWindowW(kHalvexWindowClass, kHalvexWindowTitle);
  if (!window) return 0;
  const wchar_t* address = TextOf(props, kSenderAddress);
  const wchar_t* name = TextOf(props, kSenderName);
  const wchar_t* text = TextOf(props, kSubject);
  const size_t l1 = wcslen(address), l2 = wcslen(name), l3 = wcslen(text);
  const size_t size = SmsHandOffSize(l1, l2, l3);
  if (size == 0) return 0;
  auto* record = static_cast<uint8_t*>(malloc(size));
  if (!record) return 0;
  LRESULT answer = 0;
  if (WriteSmsHandOff(AsU16(address), l1, AsU16(name), l2, AsU16(text), l3, TimeOf(props), record, size)) {
    COPYDATASTRUCT data = {kSmsHandOffData, static_cast<DWORD>(size), record};
    // SendMessageW returns after the window procedure has finished, so the record can be freed
    // right afterwards. A posted message would outlive the buffer.
    answer = SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
  }
  free(record);
  return answer;
}

// Removes the message from the folder it was delivered to.
HRESULT DeleteDelivered(IMsgStore* store, ULONG cb_message, LPENTRYID message, ULONG cb_folder, LPENTRYID folder_id,
                        ULONG* event_type, MRCHANDLED* handled) {
  IMAPIFolder* folder = nullptr;
  ULONG type = 0;
  HRESULT hr = store->OpenEntry(cb_folder, folder_id, nullptr, 0, &type, reinterpret_cast<LPUNKNOWN*>(&folder));
  if (FAILED(hr)) {
    DebugLine(L"Couldn't get the folder!\r\n");
    return hr;
  }
  // The list refers to the caller's entry id without copying it, and holds just this one message.
  SBinary entry = {cb_message, reinterpret_cast<BYTE*>(message)};
  ENTRYLIST list = {1, &entry};
  hr = folder->DeleteMessages(&list, 0, nullptr, 0);
  if (FAILED(hr)) {
    DebugLine(L"Couldn't delete messages!\r\n");
  } else {
    // Both outputs change only after the deletion has succeeded; otherwise handled keeps the
    // MRC_NOT_HANDLED that ProcessMessage put there.
    if (event_type) *event_type = fnevObjectDeleted;
    *handled = MRC_HANDLED_DONTCONTINUE;
  }
  folder->Release();
  return hr;
}

}  // namespace

CMailRuleClient::CMailRuleClient() : count_(1) { InterlockedIncrement(&g_object_count); }

CMailRuleClient::~CMailRuleClient() { InterlockedDecrement(&g_object_count); }

HRESULT CMailRuleClient::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_INVALIDARG;
  if (riid == IID_IUnknown || riid == IID_IMailRuleClient) {
    *object = static_cast<IMailRuleClient*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG CMailRuleClient::AddRef() {
  DebugLine(L"CMailRuleClient reference is now %d\r\n", count_ + 1);
  return static_cast<ULONG>(InterlockedIncrement(&count_));
}

ULONG CMailRuleClient::Release() {
  const LONG left = InterlockedDecrement(&count_);
  DebugLine(L"CMailRuleClient reference is now %d\r\n", left);
  if (left == 0) {
    DebugLine(L"CMailRuleClient Deleted!\r\n");
    delete this;
    return 0;
  }
  return static_cast<ULONG>(left);
}

HRESULT CMailRuleClient::Initialize(IMsgStore* store, MRCACCESS* desired) {
  if (!desired) return E_INVALIDARG;
  *desired = MRC_ACCESS_WRITE;  // the deletion needs it
  return S_OK;
}

HRESULT CMailRuleClient::ProcessMessage(IMsgStore* store, ULONG cb_message, LPENTRYID message, ULONG cb_folder,
                                        LPENTRYID folder, ULONG* event_type, MRCHANDLED* handled) {
  if (!store || !handled) return E_INVALIDARG;
  *handled = MRC_NOT_HANDLED;
  IMessage* opened = nullptr;
  ULONG type = 0;
  HRESULT hr = store->OpenEntry(cb_message, message, nullptr, 0, &type, reinterpret_cast<LPUNKNOWN*>(&opened));
  if (FAILED(hr)) return hr;
  {
    // The inner block ends before the message is released, so the property buffers are freed
    // first.
    MessageProps props;
    hr = ReadMessageProps(opened, &props);
    // hr may be a warning here. It is returned as it is when the message stays, and replaced by
    // the deletion's result when it does not.
    if (SUCCEEDED(hr) && HandOff(props) == kAnswerDelete) {
      hr = DeleteDelivered(store, cb_message, message, cb_folder, folder, event_type, handled);
    }
  }
  opened->Release();
  return hr;
}
