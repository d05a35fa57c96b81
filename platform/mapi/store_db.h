// The store file: stores, folders, messages, recipients and their
// properties in SQLite tables. Every statement binds its values; every
// change that touches more than one row is one transaction.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/mapi/prop_value.h"

namespace mapi {

struct StoreRow {
  int64_t id = 0;
  std::u16string name;
  int64_t subtree = 0;  // the IPM subtree folder
};

struct FolderRow {
  int64_t id = 0;
  int64_t store = 0;
  int64_t parent = 0;  // 0 for the IPM subtree
  std::u16string name;
};

// What the latest failed store call of this thread met ("" when none has
// failed since ClearStoreError): the step and SQLite's message and code.
std::string LastStoreError();
void ClearStoreError();

class StoreDb {
 public:
  // Opens the store file; a new file gets the stores named in new_stores.
  static std::shared_ptr<StoreDb> Open(const std::string& utf8_path, const std::vector<std::u16string>& new_stores,
                                       HRESULT* error);
  ~StoreDb();
  StoreDb(const StoreDb&) = delete;
  StoreDb& operator=(const StoreDb&) = delete;

  bool AddStore(const std::u16string& name);

  std::vector<StoreRow> Stores();
  bool Store(int64_t id, StoreRow* row);
  bool Folder(int64_t id, FolderRow* row);
  std::vector<int64_t> ChildFolders(int64_t parent);
  int64_t FindChildFolder(int64_t parent, const std::u16string& name);  // 0: none
  int64_t AddFolder(int64_t store, int64_t parent, const std::u16string& name);
  // Deletes a folder with everything under it.
  bool DeleteFolderTree(int64_t folder);
  // Deletes what is under a folder; the folder stays.
  bool EmptyFolder(int64_t folder);

  std::vector<int64_t> FolderMessages(int64_t folder);
  int64_t CountMessages(int64_t folder, bool unread_only);
  int64_t AddMessage(int64_t folder);
  int64_t MessageFolder(int64_t message);  // 0: no such message
  bool MoveMessage(int64_t message, int64_t folder);
  int64_t CopyMessage(int64_t message, int64_t folder);
  bool DeleteMessage(int64_t message);

  // Properties of messages (owner = message) and recipients (owner = recipient).
  bool ReadProp(bool recipient, int64_t owner, ULONG tag, PropValue* value);
  bool WriteProps(bool recipient, int64_t owner, const std::vector<PropValue>& values);

  std::vector<int64_t> Recipients(int64_t message);
  bool AddRecipients(int64_t message, const std::vector<std::vector<PropValue>>& recipients);

  bool RecordDisplay(int64_t message);
  std::vector<int64_t> DisplayRequests();

 private:
  StoreDb() = default;
  bool Exec(const char* sql);
  bool MakeSchema(const std::vector<std::u16string>& new_stores);
  bool AddStoreLocked(const std::u16string& name);
  bool WritePropsLocked(bool recipient, int64_t owner, const std::vector<PropValue>& values);
  bool DeleteFolderRows(int64_t folder, bool keep_folder);

  sqlite3* db_ = nullptr;
  std::recursive_mutex lock_;
};

}  // namespace mapi
