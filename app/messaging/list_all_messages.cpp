/*
 * Builds one flat list of the messages in all folders the store enumerates. ListAllMessages walks
 * the folders, ListFolder walks the messages of one folder, and AddEntry turns each into a list
 * entry with its text cut to fixed buffers. New entries go after those already in the list.
 */
#include "app/messaging/sms_props.h"
#include "app/messaging/sms_store.h"

namespace {

void AddEntry(IMessage* message, const SmsInfo& info, const WCHAR* folder, std::vector<SmsListEntry>* list) {
  SmsListEntry entry;
  // The entry keeps this very pointer, and nothing here releases it after the listing.
  entry.message = message;
  sms::CopyText(entry.text, 512, info.text);
  sms::CopyText(entry.folder, 32, folder);
  // The sender is shown by name, or by address when the name is empty.
  sms::CopyText(entry.sender, 32, info.name[0] ? info.name : info.address);
  list->push_back(entry);
}

// Appends every message of one folder, oldest first.
void ListFolder(CHalvexSMS* sms, const SmsFolderInfo& folder, std::vector<SmsListEntry>* list) {
  IMessage* message = nullptr;
  SmsFind* find = sms->FindFirstMessage(folder.folder, &message, kSmsSortByTime, TABLE_SORT_ASCEND);
  bool more = message != nullptr;
  while (more) {
    SmsInfo info;
    sms->ReadMessageInfo(message, &info);
    AddEntry(message, info, folder.name, list);
    // Must follow AddEntry, which still reads info.text; the entry has its own buffer by then.
    FreeSmsInfoText(&info);
    more = sms->FindNextMessage(find, &message);
  }
  sms->ReleaseFolder(folder.folder);
  sms->CloseFind(find);
}

}  // namespace

bool ListAllMessages(CHalvexSMS* sms, std::vector<SmsListEntry>* list) {
  if (!sms || !list) return true;
  SmsFolderInfo folder;
  SmsFind* folders = sms->FindFirstFolder(&folder, nullptr);
  bool more = folders != nullptr;
  while (more) {
    ListFolder(sms, folder, list);
    // Reset so that no field of the previous folder carries over into the next.
    folder = SmsFolderInfo();
    more = sms->FindNextFolder(folders, &folder);
  }
  sms->CloseFind(folders);
  return true;
}
