/*
 * Stores a text message through MAPI and lets the rule plug-ins act on it. DeliverSms retries
 * DeliverOnce, which opens a session for each attempt and hands it to DeliverWithSession. That
 * finds the store and its Inbox, writes the message, keeps only its entry id, runs the rules with
 * that id and finally looks the id up to learn whether the message survived. Failures before the
 * rules run give kFailed and may be retried; after that the answer is kKept or kDeleted, so the
 * rules do not run twice for one stored message.
 */
#include "platform/inbox/delivery.h"

#include <windows.h>

#include <cstdio>
#include <vector>

#include "platform/inbox/rule_plugins.h"
#include "platform/mapi/mapi_store_file.h"

namespace {

// Releases an interface pointer when it goes.
template <class T>
struct Held {
  T* p = nullptr;
  ~Held() {
    if (p) p->Release();
  }
  // For calls that return an interface through an IUnknown pointer. p must still be null, because
  // an interface already held would be overwritten without a Release.
  LPUNKNOWN* unknown() { return reinterpret_cast<LPUNKNOWN*>(&p); }
};

// Returns a copy of a binary property, or an empty vector when it cannot be read, so callers test
// for empty.
std::vector<uint8_t> EntryIdOf(IMAPIProp* obj, ULONG tag) {
  SizedSPropTagArray<1> tags = {1, {tag}};
  ULONG count = 0;
  LPSPropValue v = nullptr;
  std::vector<uint8_t> id;
  // GetProps can succeed although the property is missing; the returned tag then has an error
  // type, and Value.bin must not be read. Comparing tags catches this.
  if (SUCCEEDED(obj->GetProps(tags, MAPI_UNICODE, &count, &v)) && v[0].ulPropTag == tag) {
    id.assign(v[0].Value.bin.lpb, v[0].Value.bin.lpb + v[0].Value.bin.cb);
  }
  MAPIFreeBuffer(v);
  return id;
}

// With a null store the session resolves the id, which is how OpenSmsStore opens the store itself.
HRESULT OpenById(IMAPISession* session, IMsgStore* store, const std::vector<uint8_t>& id, LPUNKNOWN* out) {
  ULONG type = 0;
  auto* entry = reinterpret_cast<LPENTRYID>(const_cast<uint8_t*>(id.data()));
  const ULONG cb = static_cast<ULONG>(id.size());
  return store ? store->OpenEntry(cb, entry, nullptr, MAPI_BEST_ACCESS, &type, out)
               : session->OpenEntry(cb, entry, nullptr, MAPI_BEST_ACCESS, &type, out);
}

bool OpenSmsStore(IMAPISession* session, Held<IMsgStore>* store) {
  Held<IMAPITable> table;
  if (FAILED(session->GetMsgStoresTable(MAPI_UNICODE, &table.p))) return false;
  for (;;) {
    // Each QueryRows call moves the table on by one row, so the loop ends at a match, at the end
    // of the table or on an error.
    LPSRowSet rows = nullptr;
    if (FAILED(table.p->QueryRows(1, 0, &rows)) || rows->cRows == 0) {
      FreeProws(rows);
      return false;
    }
    const SRow& row = rows->aRow[0];
    bool found = false;
    // No columns are selected, so the tags are checked before the values are used; a row laid out
    // differently is passed over. The name is compared without regard to case.
    if (row.cValues >= 2 && row.lpProps[0].ulPropTag == PR_ENTRYID && row.lpProps[1].ulPropTag == PR_DISPLAY_NAME_W &&
        lstrcmpiW(row.lpProps[1].Value.lpszW, L"SMS") == 0) {
      const SBinary& bin = row.lpProps[0].Value.bin;
      found = SUCCEEDED(OpenById(session, nullptr, std::vector<uint8_t>(bin.lpb, bin.lpb + bin.cb), store->unknown()));
    }
    FreeProws(rows);
    if (found) return true;
  }
}

bool OpenInbox(IMAPISession* session, IMsgStore* store, Held<IMAPIFolder>* inbox) {
  Held<IMAPIFolder> root;
  if (FAILED(OpenById(session, store, EntryIdOf(store, PR_IPM_SUBTREE_ENTRYID), root.unknown()))) return false;
  // OPEN_IF_EXISTS returns the existing Inbox where there is one, so only the first delivery to a
  // store creates it.
  return SUCCEEDED(root.p->CreateFolder(FOLDER_GENERIC, L"Inbox", nullptr, nullptr, MAPI_UNICODE | OPEN_IF_EXISTS,
                                        &inbox->p));
}

FILETIME Now() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return now;
}

bool WriteIncoming(IMAPIFolder* inbox, const IncomingSms& sms, Held<IMessage>* message) {
  // When this succeeds but SetProps below fails, the result is false with message->p set. The
  // caller takes that as the sign that there is a message to remove.
  if (FAILED(inbox->CreateMessage(nullptr, 0, &message->p))) return false;
  SPropValue props[6] = {};
  props[0].ulPropTag = PR_MESSAGE_CLASS_W;
  props[0].Value.lpszW = const_cast<wchar_t*>(L"IPM.SMStext");
  props[1].ulPropTag = PR_SUBJECT_W;
  props[1].Value.lpszW = const_cast<wchar_t*>(sms.text.c_str());
  props[2].ulPropTag = PR_SENDER_EMAIL_ADDRESS_W;
  props[2].Value.lpszW = const_cast<wchar_t*>(sms.from.c_str());
  props[3].ulPropTag = PR_SENDER_NAME_W;
  // Without a name the sender's number is shown in its place.
  props[3].Value.lpszW = const_cast<wchar_t*>(sms.name.empty() ? sms.from.c_str() : sms.name.c_str());
  props[4].ulPropTag = PR_MESSAGE_DELIVERY_TIME;
  props[4].Value.ft = Now();
  props[5].ulPropTag = PR_MESSAGE_FLAGS;
  props[5].Value.l = 0;  // received, unread
  return SUCCEEDED(message->p->SetProps(6, props, nullptr));
}

// Removes a message whose properties could not be written, so that a
// failed delivery leaves no empty message behind.
void RemoveHalfWritten(IMAPIFolder* inbox, IMessage* message) {
  std::vector<uint8_t> id = EntryIdOf(message, PR_ENTRYID);
  if (id.empty()) return;
  SBinary entry = {static_cast<ULONG>(id.size()), id.data()};
  ENTRYLIST list = {1, &entry};
  inbox->DeleteMessages(&list, 0, nullptr, 0);
}

// Runs the rules in order until one answers handled and not to continue.
void RunRules(const std::vector<LoadedRule>& rules, IMsgStore* store, std::vector<uint8_t> message,
              std::vector<uint8_t> inbox) {
  // The ids are this function's own copies because ProcessMessage takes them through non-const
  // pointers; whatever a rule writes there cannot change the id that the caller looks up
  // afterwards.
  for (const LoadedRule& rule : rules) {
    ULONG event_type = 0;
    // Reset for each rule, so that one rule's answer does not carry over. A rule that fails
    // without setting it does not stop the rules after it.
    MRCHANDLED handled = MRC_NOT_HANDLED;
    const HRESULT hr = rule.client->ProcessMessage(
        store, static_cast<ULONG>(message.size()), reinterpret_cast<LPENTRYID>(message.data()),
        static_cast<ULONG>(inbox.size()), reinterpret_cast<LPENTRYID>(inbox.data()), &event_type, &handled);
    if (FAILED(hr)) fprintf(stderr, "inbox: a rule failed with 0x%08lx\n", static_cast<unsigned long>(hr));
    if (handled == MRC_HANDLED_DONTCONTINUE) break;
  }
}

void SayWhy(const char* step) {
  const std::string why = MapiLastStoreError();
  fprintf(stderr, "inbox: %s failed%s%s\n", step, why.empty() ? "" : ": ", why.c_str());
}

// Whether the message is still in the store after the rules: only a
// message that is not found any more was deleted; a store that cannot be
// read is asked again.
DeliveryOutcome OutcomeOf(IMAPISession* session, IMsgStore* store, const std::vector<uint8_t>& message_id) {
  // Three attempts with 200 ms after each failed one, so an unreadable store holds the answer up
  // by about 600 ms plus the lookups.
  for (int attempt = 0; attempt < 3; ++attempt) {
    Held<IUnknown> still;
    const HRESULT hr = OpenById(session, store, message_id, still.unknown());
    if (SUCCEEDED(hr)) return DeliveryOutcome::kKept;
    if (hr == MAPI_E_NOT_FOUND) return DeliveryOutcome::kDeleted;
    SayWhy("looking the message up after the rules");
    Sleep(200);
  }
  return DeliveryOutcome::kKept;  // it was stored; nothing said it went
}

DeliveryOutcome DeliverWithSession(IMAPISession* session, const IncomingSms& sms) {
  Held<IMsgStore> store;
  Held<IMAPIFolder> inbox;
  if (!OpenSmsStore(session, &store) || !OpenInbox(session, store.p, &inbox)) {
    SayWhy("opening the Inbox of the SMS store");
    return DeliveryOutcome::kFailed;
  }
  std::vector<uint8_t> message_id;
  {
    // The block releases the message before the rules run; from then on it is known only by its
    // id.
    Held<IMessage> message;
    if (WriteIncoming(inbox.p, sms, &message)) {
      message_id = EntryIdOf(message.p, PR_ENTRYID);
    } else {
      // Reported before the cleanup, whose own store calls could replace the error text.
      SayWhy("storing the message");
      if (message.p) RemoveHalfWritten(inbox.p, message.p);
    }
  }
  if (message_id.empty()) return DeliveryOutcome::kFailed;
  std::vector<LoadedRule> rules = LoadRulePlugins(store.p);
  RunRules(rules, store.p, message_id, EntryIdOf(inbox.p, PR_ENTRYID));
  // The rules are unloaded while the store they were given is still open.
  UnloadRulePlugins(&rules);
  return OutcomeOf(session, store.p, message_id);
}

}  // namespace

DeliveryOutcome DeliverOnce(const IncomingSms& sms) {
  // S_FALSE, for a thread already initialised, counts as success and needs its CoUninitialize too.
  // A failed call must not be paired with one, hence the check at the end.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  DeliveryOutcome outcome = DeliveryOutcome::kFailed;
  IMAPISession* session = nullptr;
  // Keeps the reason for an earlier attempt's failure from being reported for this one.
  MapiClearStoreError();
  if (FAILED(MAPIInitialize(nullptr))) {
    fprintf(stderr, "inbox: the message store could not be initialised\n");
  } else if (FAILED(MAPILogonEx(0, nullptr, nullptr, 0, &session))) {
    SayWhy("opening the message store");
  } else {
    // The store and folder are released inside this call, before the session logs off.
    outcome = DeliverWithSession(session, sms);
    session->Logoff(0, 0, 0);
    session->Release();
  }
  MAPIUninitialize();
  if (SUCCEEDED(com)) CoUninitialize();
  return outcome;
}

// A busy store (another program's long write) is tried again a little
// later; only a message that was never stored is delivered again.
DeliveryOutcome DeliverSms(const IncomingSms& sms) {
  // One attempt and up to two more, after 250 ms and then 1000 ms.
  const DWORD pauses_ms[] = {250, 1000};
  DeliveryOutcome outcome = DeliverOnce(sms);
  for (DWORD pause : pauses_ms) {
    if (outcome != DeliveryOutcome::kFailed) break;
    Sleep(pause);
    fprintf(stderr, "inbox: trying again\n");
    outcome = DeliverOnce(sms);
  }
  return outcome;
}
