// CSMS: reading, writing, listing, moving, showing and deleting messages.
#include <new>

#include "app/messaging/csms.h"
#include "app/messaging/sms_props.h"

namespace {

// Indexed by sort_index; the range check in SortedContents must follow the length of this array.
const ULONG kSortProps[] = {PR_MESSAGE_DELIVERY_TIME, PR_SENDER_NAME_W, PR_SUBJECT_W};

// Stores the pointer, not a copy, so text must stay alive until the property has been written. The
// cast is needed because the property union has no const string member.
SPropValue TextValue(ULONG tag, const WCHAR* text) {
  SPropValue v = {};
  v.ulPropTag = tag;
  v.Value.lpszW = const_cast<WCHAR*>(text);
  return v;
}

SPropValue LongValue(ULONG tag, LONG value) {
  SPropValue v = {};
  v.ulPropTag = tag;
  v.Value.l = value;
  return v;
}

SPropValue TimeValue(ULONG tag, const FILETIME& time) {
  SPropValue v = {};
  v.ulPropTag = tag;
  v.Value.ft = time;
  return v;
}

// The loop runs to units inclusive, which copies the NUL as well. Returns null when memory runs
// out; otherwise the copy is freed by FreeSmsInfoText.
WCHAR* CopyOwned(const WCHAR* text) {
  size_t units = 0;
  while (text[units]) ++units;
  WCHAR* copy = new (std::nothrow) WCHAR[units + 1];
  if (copy) {
    for (size_t i = 0; i <= units; ++i) copy[i] = text[i];
  }
  return copy;
}

// The last non-empty address and name of the recipient table's rows.
void ReadRecipient(IMessage* message, SmsInfo* info) {
  IMAPITable* table = nullptr;
  // Without a recipient table, info keeps whatever address and name it had.
  if (FAILED(message->GetRecipientTable(MAPI_UNICODE, &table))) return;
  while (LPSRowSet rows = sms::NextRow(table)) {
    const SRow& row = rows->aRow[0];
    for (ULONG i = 0; i < row.cValues; ++i) {
      const SPropValue& v = row.lpProps[i];
      // Empty values are skipped so that they cannot wipe an earlier one. Later rows overwrite
      // earlier ones, and address and name are handled separately, so they may come from different
      // recipients.
      if ((v.ulPropTag == PR_EMAIL_ADDRESS_W || v.ulPropTag == PR_DISPLAY_NAME_W) && v.Value.lpszW &&
          v.Value.lpszW[0]) {
        sms::CopyText(v.ulPropTag == PR_EMAIL_ADDRESS_W ? info->address : info->name, 32, v.Value.lpszW);
      }
    }
    FreeProws(rows);
  }
  table->Release();
}

// Adds one "To" recipient with address type SMS. The list only points at local arrays and at the
// strings in info, all of which live through the call.
bool AddRecipient(IMessage* message, const SmsInfo* info) {
  SPropValue props[4] = {LongValue(PR_RECIPIENT_TYPE, MAPI_TO), TextValue(PR_ADDRTYPE_W, nullptr),
                         TextValue(PR_EMAIL_ADDRESS_W, info->address), TextValue(PR_DISPLAY_NAME_W, info->name)};
  static const WCHAR kSms[] = {'S', 'M', 'S', 0};
  props[1].Value.lpszW = const_cast<WCHAR*>(kSms);
  ADRLIST list = {1, {{0, 4, props}}};
  return SUCCEEDED(message->ModifyRecipients(MODRECIP_ADD, &list));
}

// Opens the message a table row refers to; the row must have the entry id column and stay
// allocated during the call. The caller releases the message.
IMessage* OpenRowMessage(IMAPIFolder* folder, const SRow& row) {
  const SPropValue* id = sms::RowValue(row, PR_ENTRYID);
  if (!id) return nullptr;
  return static_cast<IMessage*>(
      sms::OpenEntry(folder, id->Value.bin.cb, reinterpret_cast<LPENTRYID>(id->Value.bin.lpb), MAPI_BEST_ACCESS));
}

}  // namespace

// Clearing the pointer makes a second call harmless. The SmsInfo itself is not freed.
void FreeSmsInfoText(SmsInfo* info) {
  if (!info) return;
  delete[] info->text;
  info->text = nullptr;
}

// Creates a message in folder and sets its properties according to info->type. Sent and unsent
// messages carry the other party as a recipient, received ones as the sender; ReadMessageInfo
// reads them back by the same split.
bool CSMS::WriteMessage(IMAPIFolder* folder, const SmsInfo* info) {
  IMessage* message = nullptr;
  if (!folder || !info || FAILED(folder->CreateMessage(nullptr, 0, &message))) return false;
  if (info->type == kSmsSent || info->type == kSmsUnsent) AddRecipient(message, info);
  static const WCHAR kClass[] = {'I', 'P', 'M', '.', 'S', 'M', 'S', 'T', 'e', 'x', 't', 0};
  static const WCHAR kEmpty[] = {0};
  LONG flags = info->read ? MSGFLAG_READ : 0;
  // The flags value is a placeholder, filled in once the branches below have settled it. Slot 3
  // onwards depends on the type.
  SPropValue props[6] = {TextValue(PR_MESSAGE_CLASS_W, kClass), LongValue(PR_MESSAGE_FLAGS, 0),
                         TextValue(PR_SUBJECT_W, info->text ? info->text : kEmpty)};
  // Outgoing messages use four properties and received ones six; this must match the slots filled,
  // since the rest are zeroed and have no valid tag.
  ULONG count = 4;
  if (info->type == kSmsUnsent) {
    flags |= MSGFLAG_FROMME | MSGFLAG_UNSENT;
    // An unsent message has no delivery time, so its time is kept as the last modification.
    props[3] = TimeValue(PR_LAST_MODIFICATION_TIME, info->time);
  } else if (info->type == kSmsSent) {
    flags |= MSGFLAG_FROMME;
    props[3] = TimeValue(PR_MESSAGE_DELIVERY_TIME, info->time);
  } else {
    props[3] = TextValue(PR_SENDER_EMAIL_ADDRESS_W, info->address);
    props[4] = TextValue(PR_SENDER_NAME_W, info->name);
    props[5] = TimeValue(PR_MESSAGE_DELIVERY_TIME, info->time);
    count = 6;
  }
  // A read, unsent message ends up with READ 0x01, UNSENT 0x08 and FROMME 0x20, together 0x29.
  props[1].Value.l = flags;
  const HRESULT first = message->SetProps(count, props, nullptr);
  SPropValue name = TextValue(PR_SENDER_NAME_W, info->name);
  const HRESULT second = message->SetProps(1, &name, nullptr);
  message->Release();
  return SUCCEEDED(first) || SUCCEEDED(second);
}

// Gives a table of the folder's messages, holding only entry ids and sorted by delivery time,
// sender name or subject for index 0, 1 or 2. Another index or a null folder gives null; the root
// is not substituted. The caller releases the table.
IMAPITable* CSMS::SortedContents(IMAPIFolder* folder, int sort_index, ULONG sort_order) {
  if (!folder || sort_index < 0 || sort_index > 2) return nullptr;
  IMAPITable* table = nullptr;
  if (FAILED(folder->GetContentsTable(0, &table))) return nullptr;
  SizedSPropTagArray<1> columns = {1, {PR_ENTRYID}};
  // One sort column, with no grouping categories and none expanded.
  SSortOrderSet sort = {1, 0, 0, {{kSortProps[sort_index], sort_order}}};
  if (FAILED(table->SetColumns(columns, 0)) || FAILED(table->SortTable(&sort, 0))) {
    table->Release();
    return nullptr;
  }
  return table;
}

// Opens the first message in sort order and returns a search for the rest. *message is cleared
// first, so it is null on the later failure paths. The search borrows folder, which must stay
// alive until CloseFind.
SmsFind* CSMS::FindFirstMessage(IMAPIFolder* folder, IMessage** message, int sort_index, ULONG sort_order) {
  if (!message) return nullptr;
  *message = nullptr;
  IMAPITable* table = SortedContents(folder, sort_index, sort_order);
  if (!table) return nullptr;
  LPSRowSet rows = sms::NextRow(table);
  if (rows) *message = OpenRowMessage(folder, rows->aRow[0]);
  FreeProws(rows);
  SmsFind* find = *message ? new (std::nothrow) SmsFind : nullptr;
  if (!find) {
    // Reached with a message only when the search object could not be allocated; the message is
    // then released, as the caller gets no search.
    if (*message) (*message)->Release(), *message = nullptr;
    table->Release();
    return nullptr;
  }
  find->table = table;
  find->container = folder;
  return find;
}

// Clears *message without releasing it, so the caller must release the previous message first.
// False means the end of the table or a message that could not be opened.
bool CSMS::FindNextMessage(SmsFind* find, IMessage** message) {
  if (!find || !message) return false;
  *message = nullptr;
  LPSRowSet rows = sms::NextRow(find->table);
  if (rows) *message = OpenRowMessage(find->container, rows->aRow[0]);
  FreeProws(rows);
  return *message != nullptr;
}

// Fills info from a single property query and copies the strings out, so info does not depend on
// the MAPI buffer. Fields whose property is missing keep their previous values.
bool CSMS::ReadMessageInfo(IMessage* message, SmsInfo* info) {
  if (!message || !info) return false;
  // The order must match the tag list below, because these names index both the tags and the
  // returned values.
  enum { kFlags, kDelivery, kSubject, kSenderName, kSenderAddress, kModified, kCount };
  SizedSPropTagArray<kCount> tags = {kCount, {PR_MESSAGE_FLAGS, PR_MESSAGE_DELIVERY_TIME, PR_SUBJECT_W,
                                              PR_SENDER_NAME_W, PR_SENDER_EMAIL_ADDRESS_W,
                                              PR_LAST_MODIFICATION_TIME}};
  ULONG count = 0;
  LPSPropValue v = nullptr;
  // A missing property only raises a warning, which FAILED lets through; such gaps are handled one
  // by one below.
  if (FAILED(message->GetProps(tags, MAPI_UNICODE, &count, &v)) || count != kCount) {
    MAPIFreeBuffer(v);
    return false;
  }
  // MAPI returns a missing property with an error type in its tag, so a tag equal to the requested
  // one proves the value can be used.
  auto has = [&](int i) { return v[i].ulPropTag == tags.aulPropTag[i]; };
  const ULONG flags = has(kFlags) ? v[kFlags].Value.ul : 0;
  if (has(kFlags)) info->read = flags & MSGFLAG_READ;
  // Replaces the pointer without freeing old text, so info should arrive with none. The new text
  // is released with FreeSmsInfoText.
  if (has(kSubject) && v[kSubject].Value.lpszW) info->text = CopyOwned(v[kSubject].Value.lpszW);
  // FROMME decides the direction: 0x28 is unsent, 0x20 is sent, and without FROMME the message is
  // received whatever the other bits say.
  if (flags & MSGFLAG_FROMME) {
    ReadRecipient(message, info);
    const bool unsent = flags & MSGFLAG_UNSENT;
    info->type = unsent ? kSmsUnsent : kSmsSent;
    const int time = unsent ? kModified : kDelivery;
    if (has(time)) info->time = v[time].Value.ft;
  } else {
    info->type = kSmsReceived;
    if (has(kDelivery)) info->time = v[kDelivery].Value.ft;
    if (has(kSenderName)) sms::CopyText(info->name, 32, v[kSenderName].Value.lpszW);
    if (has(kSenderAddress)) sms::CopyText(info->address, 32, v[kSenderAddress].Value.lpszW);
  }
  MAPIFreeBuffer(v);
  return true;
}

bool CSMS::SetReadFlag(IMessage* message, ULONG read) {
  if (!message) return false;
  sms::OneProp flags(message, PR_MESSAGE_FLAGS);
  if (!flags.ok()) return false;
  // Replaces only the lowest bit, the read flag, and keeps the rest: 0x20 with read 1 becomes
  // 0x21. Only the lowest bit of read counts, so 2 marks the message unread.
  SPropValue value = LongValue(PR_MESSAGE_FLAGS, static_cast<LONG>((flags.value().Value.ul & ~1u) | (read & 1u)));
  return SUCCEEDED(message->SetProps(1, &value, nullptr));
}

// Appends to list and keeps what it already holds. The result is 0 on success and failure alike,
// so callers have to look at the list. Messages that cannot be opened or read are left out.
int CSMS::ListMessages(IMAPIFolder* folder, std::vector<SmsInfo>* list, int sort_index, ULONG sort_order) {
  IMAPITable* table = list ? SortedContents(folder, sort_index, sort_order) : nullptr;
  if (!table) return 0;
  ULONG count = 0;
  // Only saves reallocations; if the count fails, the loop still lists the rows.
  if (SUCCEEDED(table->GetRowCount(0, &count))) list->reserve(list->size() + count);
  while (LPSRowSet rows = sms::NextRow(table)) {
    if (IMessage* message = OpenRowMessage(folder, rows->aRow[0])) {
      SmsInfo info;
      if (ReadMessageInfo(message, &info)) list->push_back(info);
      message->Release();
    }
    FreeProws(rows);
  }
  table->Release();
  return 0;
}

// Builds the entries from table columns without opening each message, in the table's own order.
// Like ListMessages, it appends and returns 0 in every case.
int CSMS::ListNewMessages(IMAPIFolder* folder, std::vector<SmsInfo>* list) {
  IMAPITable* table = nullptr;
  if (!folder || !list || FAILED(folder->GetContentsTable(0, &table))) return 0;
  SizedSPropTagArray<5> columns = {5, {PR_MESSAGE_FLAGS, PR_MESSAGE_DELIVERY_TIME, PR_SUBJECT_W, PR_SENDER_NAME_W,
                                       PR_SENDER_EMAIL_ADDRESS_W}};
  if (SUCCEEDED(table->SetColumns(columns, 0))) {
    while (LPSRowSet rows = sms::NextRow(table)) {
      const SRow& row = rows->aRow[0];
      const SPropValue* flags = sms::RowValue(row, PR_MESSAGE_FLAGS);
      // New means no flag at all: a read message (0x01) or an outgoing one (0x20) is skipped,
      // which is why the type can be fixed as received.
      if (flags && flags->Value.ul == 0) {
        SmsInfo info;
        info.type = kSmsReceived;
        if (const SPropValue* t = sms::RowValue(row, PR_MESSAGE_DELIVERY_TIME)) info.time = t->Value.ft;
        if (const SPropValue* s = sms::RowValue(row, PR_SUBJECT_W)) info.text = CopyOwned(s->Value.lpszW);
        if (const SPropValue* n = sms::RowValue(row, PR_SENDER_NAME_W)) sms::CopyText(info.name, 32, n->Value.lpszW);
        if (const SPropValue* a = sms::RowValue(row, PR_SENDER_EMAIL_ADDRESS_W)) {
          sms::CopyText(info.address, 32, a->Value.lpszW);
        }
        list->push_back(info);
      }
      FreeProws(rows);
    }
  }
  table->Release();
  return 0;
}

// A move is a copy with MESSAGE_MOVE. All three arguments are required, as null does not mean the
// root here, and the caller still has to release message.
bool CSMS::MoveMessage(IMAPIFolder* source, IMAPIFolder* destination, IMessage* message) {
  if (!source || !destination || !message) return false;
  sms::OneProp id(message, PR_ENTRYID);
  if (!id.ok()) return false;
  // The entry points into memory held by id, so id must outlive the CopyMessages call.
  SBinary entry = id.value().Value.bin;
  ENTRYLIST list = {1, &entry};
  return SUCCEEDED(source->CopyMessages(&list, nullptr, destination, 0, nullptr, MESSAGE_MOVE));
}

// True only when this was the last reference; if others remain, the reference is still given up
// but the result is false.
bool CSMS::ReleaseMessage(IMessage* message) { return message && message->Release() == 0; }

bool CSMS::DisplayMessage(IMessage* message) {
  sms::OneProp id(message, PR_ENTRYID);
  // The message is passed by entry id rather than by interface, and only an exact S_OK counts as
  // shown.
  return id.ok() && MailDisplayMessage(id.entry_id(), id.cb()) == S_OK;
}

// Opens the parent through the store, so Open must have succeeded. The caller releases the folder.
IMAPIFolder* CSMS::GetMessageFolder(IMessage* message) {
  sms::OneProp parent(message, PR_PARENT_ENTRYID);
  if (!parent.ok()) return nullptr;
  return static_cast<IMAPIFolder*>(sms::OpenEntry(store_, parent.cb(), parent.entry_id(), 0));
}

// Deletion goes through the containing folder, by entry id. The caller's reference to message is
// left alone and still has to be released.
bool CSMS::DeleteMessage(IMessage* message) {
  IMAPIFolder* folder = GetMessageFolder(message);
  if (!folder) return false;
  sms::OneProp id(message, PR_ENTRYID);
  // Stays false if the entry id cannot be read, while the folder is still released below.
  bool deleted = false;
  if (id.ok()) {
    SBinary entry = id.value().Value.bin;
    ENTRYLIST list = {1, &entry};
    deleted = SUCCEEDED(folder->DeleteMessages(&list, 0, nullptr, 0));
  }
  folder->Release();
  return deleted;
}
