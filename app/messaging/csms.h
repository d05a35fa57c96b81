// CHalvexSMS on the device's message store.
#pragma once

#include "app/messaging/sms_store.h"

// Owns the MAPI session, the message store and its root folder from Open until destruction, which
// is why copying is deleted. Folders and messages it hands out are separate references that the
// caller gives back through ReleaseFolder and ReleaseMessage; a search is ended with CloseFind.
class CSMS : public CHalvexSMS {
 public:
  CSMS() = default;
  ~CSMS() override;
  CSMS(const CSMS&) = delete;
  CSMS& operator=(const CSMS&) = delete;

  // Must succeed before a null folder can stand for the root or GetMessageFolder can use the
  // store.
  bool Open() override;
  IMAPIFolder* OpenFolder(const WCHAR* name, IMAPIFolder* parent) override;
  SmsFind* FindFirstFolder(SmsFolderInfo* info, IMAPIFolder* parent) override;
  bool FindNextFolder(SmsFind* find, SmsFolderInfo* info) override;
  ULONG GetFolderCount(IMAPIFolder* folder) override;
  IMAPIFolder* CreateFolder(const WCHAR* name, IMAPIFolder* parent) override;
  bool GetParentFolder(IMAPIFolder* folder, SmsFolderInfo* parent) override;
  bool DeleteFolder(IMAPIFolder* folder) override;
  int ReleaseFolder(IMAPIFolder* folder) override;
  bool WriteMessage(IMAPIFolder* folder, const SmsInfo* info) override;
  SmsFind* FindFirstMessage(IMAPIFolder* folder, IMessage** message, int sort_index, ULONG sort_order) override;
  bool FindNextMessage(SmsFind* find, IMessage** message) override;
  bool ReadMessageInfo(IMessage* message, SmsInfo* info) override;
  bool SetReadFlag(IMessage* message, ULONG read) override;
  bool EmptyFolder(IMAPIFolder* folder) override;
  int ListMessages(IMAPIFolder* folder, std::vector<SmsInfo>* list, int sort_index, ULONG sort_order) override;
  int ListNewMessages(IMAPIFolder* folder, std::vector<SmsInfo>* list) override;
  bool GetMessageCounts(IMAPIFolder* folder, ULONG* total, ULONG* unread) override;
  bool MoveMessage(IMAPIFolder* source, IMAPIFolder* destination, IMessage* message) override;
  bool ReleaseMessage(IMessage* message) override;
  int CloseFind(SmsFind* find) override;
  bool DisplayMessage(IMessage* message) override;
  IMAPIFolder* GetMessageFolder(IMessage* message) override;
  bool DeleteMessage(IMessage* message) override;

 private:
  // Maps a null folder to the root, and yields null itself while the store is not open. The result
  // is borrowed, so callers do not release it.
  IMAPIFolder* Container(IMAPIFolder* folder) const { return folder ? folder : root_; }
  bool OpenSmsStore();
  IMAPITable* SortedContents(IMAPIFolder* folder, int sort_index, ULONG sort_order);

  IMAPIFolder* root_ = nullptr;
  IMsgStore* store_ = nullptr;
  IMAPISession* session_ = nullptr;
  // These two record which start-up calls succeeded, so that the destructor undoes just those.
  bool com_initialized_ = false;
  bool mapi_initialized_ = false;
};
