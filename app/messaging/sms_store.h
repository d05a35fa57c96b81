// HalvexPPC's access to the text messages kept on the handset: the message
// store named "SMS", its folders and messages, behind the abstract
// CHalvexSMS (the scan job and the scan results hold a CHalvexSMS pointer).
//
// Folders, messages and SmsFind handles handed out belong to the caller
// (ReleaseFolder, ReleaseMessage, CloseFind); so does the text of every
// SmsInfo filled by a read (FreeSmsInfoText).
#pragma once

#include <vector>

#include "platform/mapi/mapi.h"

struct SmsInfo {
  WCHAR name[32] = {};     // sender (received) or recipient (sent, unsent)
  WCHAR address[32] = {};  // the phone number
  ULONG type = 0;          // kSmsReceived, kSmsSent, kSmsUnsent
  ULONG read = 0;          // 1 when marked read
  FILETIME time = {};      // delivery time, or last change for an unsent one
  WCHAR* text = nullptr;   // owned; null when the message has none
};

enum : ULONG { kSmsReceived = 0, kSmsSent = 1, kSmsUnsent = 2 };

void FreeSmsInfoText(SmsInfo* info);

struct SmsFolderInfo {
  WCHAR name[32] = {};  // at most 31 units and a terminator
  IMAPIFolder* folder = nullptr;
};

// An enumeration: the open table and the container it was taken from.
struct SmsFind {
  IMAPITable* table = nullptr;
  IMAPIFolder* container = nullptr;
};

// Sort indices of message enumerations.
enum : int { kSmsSortByTime = 0, kSmsSortBySender = 1, kSmsSortByText = 2 };

// A folder argument that may be null stands for the root folder.
class CHalvexSMS {
 public:
  virtual ~CHalvexSMS() = default;
  virtual bool Open() = 0;
  virtual IMAPIFolder* OpenFolder(const WCHAR* name, IMAPIFolder* parent) = 0;
  virtual SmsFind* FindFirstFolder(SmsFolderInfo* info, IMAPIFolder* parent) = 0;
  virtual bool FindNextFolder(SmsFind* find, SmsFolderInfo* info) = 0;
  virtual ULONG GetFolderCount(IMAPIFolder* folder) = 0;
  virtual IMAPIFolder* CreateFolder(const WCHAR* name, IMAPIFolder* parent) = 0;
  virtual bool GetParentFolder(IMAPIFolder* folder, SmsFolderInfo* parent) = 0;
  virtual bool DeleteFolder(IMAPIFolder* folder) = 0;
  virtual int ReleaseFolder(IMAPIFolder* folder) = 0;
  virtual bool WriteMessage(IMAPIFolder* folder, const SmsInfo* info) = 0;
  virtual SmsFind* FindFirstMessage(IMAPIFolder* folder, IMessage** message, int sort_index, ULONG sort_order) = 0;
  virtual bool FindNextMessage(SmsFind* find, IMessage** message) = 0;
  virtual bool ReadMessageInfo(IMessage* message, SmsInfo* info) = 0;
  virtual bool SetReadFlag(IMessage* message, ULONG read) = 0;
  virtual bool EmptyFolder(IMAPIFolder* folder) = 0;
  virtual int ListMessages(IMAPIFolder* folder, std::vector<SmsInfo>* list, int sort_index, ULONG sort_order) = 0;
  virtual int ListNewMessages(IMAPIFolder* folder, std::vector<SmsInfo>* list) = 0;
  virtual bool GetMessageCounts(IMAPIFolder* folder, ULONG* total, ULONG* unread) = 0;
  virtual bool MoveMessage(IMAPIFolder* source, IMAPIFolder* destination, IMessage* message) = 0;
  virtual bool ReleaseMessage(IMessage* message) = 0;
  virtual int CloseFind(SmsFind* find) = 0;
  virtual bool DisplayMessage(IMessage* message) = 0;
  virtual IMAPIFolder* GetMessageFolder(IMessage* message) = 0;
  virtual bool DeleteMessage(IMessage* message) = 0;
};

// One stored message as the scan job lists it; the caller owns message.
struct SmsListEntry {
  IMessage* message = nullptr;
  WCHAR text[512] = {};  // at most 511 units; a longer text is cut
  WCHAR folder[32] = {};
  WCHAR sender[32] = {};  // the sender's name, else the number
};

// Every message of the direct subfolders of the root, each folder's sorted
// by delivery time; true.
bool ListAllMessages(CHalvexSMS* sms, std::vector<SmsListEntry>* list);
