// CSMS: logon, the "SMS" store and its folders.
#include <new>

#include "app/messaging/csms.h"
#include "app/messaging/sms_props.h"

namespace {

// Without these flags MAPI refuses to delete a folder that still holds messages or subfolders.
constexpr ULONG kDeleteFolderFlags = DEL_MESSAGES | DEL_FOLDERS;  // 5

// Compares without regard to ASCII case and includes the terminator, so "sms" matches while "SM"
// and "SMSX" do not. A shorter name fails at its own NUL, so nothing beyond it is read. name must
// not be null.
bool IsSms(const WCHAR* name) {
  const WCHAR sms[] = {'S', 'M', 'S', 0};
  for (int i = 0;; ++i) {
    WCHAR c = name[i];
    if (c >= 'a' && c <= 'z') c = static_cast<WCHAR>(c - 'a' + 'A');
    if (c != sms[i]) return false;
    if (c == 0) return true;
  }
}

// Returns a table of the direct subfolders, cut down to name and entry id, which the caller
// releases. Null covers both a null folder and a failed call.
IMAPITable* HierarchyTable(IMAPIFolder* folder) {
  IMAPITable* table = nullptr;
  if (!folder || FAILED(folder->GetHierarchyTable(0, &table))) return nullptr;
  SizedSPropTagArray<2> columns = {2, {PR_DISPLAY_NAME_W, PR_ENTRYID}};
  if (FAILED(table->SetColumns(columns, 0))) {
    table->Release();
    return nullptr;
  }
  return table;
}

// Copies a hierarchy row's name and opens its folder into info.
bool FillFolderInfo(IMAPIFolder* parent, const SRow& row, SmsFolderInfo* info) {
  const SPropValue* name = sms::RowValue(row, PR_DISPLAY_NAME_W);
  const SPropValue* id = sms::RowValue(row, PR_ENTRYID);
  if (!id) return false;
  // Only the entry id is required; a row without a name still yields a folder.
  sms::CopyText(info->name, 32, name ? name->Value.lpszW : nullptr);
  // The opened reference passes to info->folder, and the caller must release it.
  info->folder = static_cast<IMAPIFolder*>(sms::OpenEntry(
      parent, id->Value.bin.cb, reinterpret_cast<LPENTRYID>(id->Value.bin.lpb), MAPI_BEST_ACCESS));
  return info->folder != nullptr;
}

}  // namespace

// Tears down in the reverse order of Open: the folder and store go before the session logs off,
// and MAPI and COM are shut down only after the last interface is released. The null checks and
// flags let this also clean up after an Open that stopped halfway.
CSMS::~CSMS() {
  if (root_) root_->Release();
  if (store_) store_->Release();
  if (session_) {
    session_->Logoff(0, 0, 0);
    session_->Release();
  }
  if (mapi_initialized_) MAPIUninitialize();
#ifdef _WIN32
  if (com_initialized_) CoUninitialize();
#endif
}

// Runs COM, MAPI, logon, store and root folder in that order, each needing the one before. A
// second call after success returns at once. On failure, whatever was already obtained stays in
// the members for the destructor.
bool CSMS::Open() {
  if (root_) return true;
#ifdef _WIN32
  // A thread already initialized with another COM model makes this call fail, and Open with it. If
  // COM was already running in the same model, the call still succeeds and still needs its
  // matching CoUninitialize.
  com_initialized_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  if (!com_initialized_) return false;
#endif
  mapi_initialized_ = SUCCEEDED(MAPIInitialize(nullptr));
  if (!mapi_initialized_ || FAILED(MAPILogonEx(0, nullptr, nullptr, 0, &session_))) return false;
  if (!OpenSmsStore()) return false;
  // The store names the top of its visible folder tree by entry id; that folder becomes the root.
  sms::OneProp subtree(store_, PR_IPM_SUBTREE_ENTRYID);
  if (subtree.ok()) {
    root_ = static_cast<IMAPIFolder*>(sms::OpenEntry(store_, subtree.cb(), subtree.entry_id(), MAPI_MODIFY));
  }
  return store_ && root_;
}

// Walks the table of message stores and keeps the first one named "SMS" that opens. If a matching
// store fails to open, store_ stays null and the search goes on to the next row.
bool CSMS::OpenSmsStore() {
  IMAPITable* stores = nullptr;
  if (FAILED(session_->GetMsgStoresTable(MAPI_UNICODE, &stores))) return false;
  SizedSPropTagArray<2> columns = {2, {PR_ENTRYID, PR_DISPLAY_NAME_W}};
  if (SUCCEEDED(stores->SetColumns(columns, 0))) {
    while (!store_) {
      LPSRowSet rows = sms::NextRow(stores);
      if (!rows) break;
      const SPropValue* id = sms::RowValue(rows->aRow[0], PR_ENTRYID);
      const SPropValue* name = sms::RowValue(rows->aRow[0], PR_DISPLAY_NAME_W);
      if (id && name && IsSms(name->Value.lpszW)) {
        store_ = static_cast<IMsgStore*>(sms::OpenEntry(
            session_, id->Value.bin.cb, reinterpret_cast<LPENTRYID>(id->Value.bin.lpb), MAPI_BEST_ACCESS));
      }
      // The row owns the memory behind id and name, so it is freed only after the store has been
      // opened.
      FreeProws(rows);
    }
  }
  stores->Release();
  return store_ != nullptr;
}

// Searches only the direct subfolders, and the name must match exactly, including case. The caller
// releases the folder returned.
IMAPIFolder* CSMS::OpenFolder(const WCHAR* name, IMAPIFolder* parent) {
  IMAPITable* table = name ? HierarchyTable(Container(parent)) : nullptr;
  if (!table) return nullptr;
  IMAPIFolder* found = nullptr;
  // Stays 0 if the row count cannot be read, in which case no row is searched.
  ULONG count = 0;
  table->GetRowCount(0, &count);
  for (ULONG i = 0; i < count && !found; ++i) {
    LPSRowSet rows = sms::NextRow(table);
    if (!rows) break;
    const SPropValue* row_name = sms::RowValue(rows->aRow[0], PR_DISPLAY_NAME_W);
    const SPropValue* id = sms::RowValue(rows->aRow[0], PR_ENTRYID);
    if (row_name && id) {
      const WCHAR* a = row_name->Value.lpszW;
      const WCHAR* b = name;
      while (*a && *a == *b) ++a, ++b;
      // The loop above stops at the first difference or at the end of the row's name, so equality
      // here means that both strings ended together. For "Inbox" against "In" it compares 'b' with
      // NUL and rejects the row.
      if (*a == *b) {
        found = static_cast<IMAPIFolder*>(sms::OpenEntry(
            Container(parent), id->Value.bin.cb, reinterpret_cast<LPENTRYID>(id->Value.bin.lpb), MAPI_BEST_ACCESS));
      }
    }
    FreeProws(rows);
  }
  table->Release();
  return found;
}

// Starts a walk over the subfolders and fills info with the first. Null means no subfolder, a
// first one that would not open, or a failed call. The search owns its table but only borrows the
// container, so a parent passed in must outlive the search.
SmsFind* CSMS::FindFirstFolder(SmsFolderInfo* info, IMAPIFolder* parent) {
  IMAPIFolder* container = Container(parent);
  IMAPITable* table = info ? HierarchyTable(container) : nullptr;
  if (!table) return nullptr;
  LPSRowSet rows = sms::NextRow(table);
  const bool filled = rows && FillFolderInfo(container, rows->aRow[0], info);
  FreeProws(rows);
  SmsFind* find = filled ? new (std::nothrow) SmsFind : nullptr;
  if (!find) {
    // The folder was opened but the search object could not be allocated, so its reference is
    // dropped here rather than left with a caller who sees only null.
    if (filled) info->folder->Release(), info->folder = nullptr;
    table->Release();
    return nullptr;
  }
  find->table = table;
  find->container = container;
  return find;
}

// Overwrites info->folder without releasing it, so the caller must release or save the previous
// folder first. False means either the end of the table or a row whose folder did not open.
bool CSMS::FindNextFolder(SmsFind* find, SmsFolderInfo* info) {
  if (!find || !info) return false;
  LPSRowSet rows = sms::NextRow(find->table);
  const bool filled = rows && FillFolderInfo(find->container, rows->aRow[0], info);
  FreeProws(rows);
  return filled;
}

// Counts direct subfolders only; 0 also stands for failure.
ULONG CSMS::GetFolderCount(IMAPIFolder* folder) {
  IMAPITable* table = nullptr;
  IMAPIFolder* container = Container(folder);
  if (!container || FAILED(container->GetHierarchyTable(0, &table))) return 0;
  ULONG count = 0;
  if (FAILED(table->GetRowCount(0, &count))) count = 0;
  table->Release();
  return count;
}

IMAPIFolder* CSMS::CreateFolder(const WCHAR* name, IMAPIFolder* parent) {
  IMAPIFolder* container = Container(parent);
  IMAPIFolder* made = nullptr;
  if (!container || !name ||
      FAILED(container->CreateFolder(0, name, nullptr, nullptr, MAPI_UNICODE | OPEN_IF_EXISTS, &made))) {
    return nullptr;
  }
  return made;
}

// On success the caller owns parent->folder. A parent whose name cannot be read still counts as
// success.
bool CSMS::GetParentFolder(IMAPIFolder* folder, SmsFolderInfo* parent) {
  if (!folder || !parent) return false;
  sms::OneProp parent_id(folder, PR_PARENT_ENTRYID);
  if (!parent_id.ok()) return false;
  auto* opened = static_cast<IMAPIFolder*>(sms::OpenEntry(folder, parent_id.cb(), parent_id.entry_id(), MAPI_MODIFY));
  if (!opened) return false;
  parent->folder = opened;
  sms::OneProp name(opened, PR_DISPLAY_NAME_W);
  sms::CopyText(parent->name, 32, name.ok() ? name.value().Value.lpszW : nullptr);
  return true;
}

// MAPI deletes a folder through its parent, so the parent is opened just for this call. The
// caller's own reference to folder remains and must still be released.
bool CSMS::DeleteFolder(IMAPIFolder* folder) {
  if (!folder) return false;
  sms::OneProp parent_id(folder, PR_PARENT_ENTRYID);
  sms::OneProp own_id(folder, PR_ENTRYID);
  if (!parent_id.ok() || !own_id.ok()) return false;
  auto* parent = static_cast<IMAPIFolder*>(sms::OpenEntry(folder, parent_id.cb(), parent_id.entry_id(), MAPI_MODIFY));
  if (!parent) return false;
  const HRESULT hr = parent->DeleteFolder(own_id.cb(), own_id.entry_id(), 0, nullptr, kDeleteFolderFlags);
  parent->Release();
  return SUCCEEDED(hr);
}

int CSMS::ReleaseFolder(IMAPIFolder* folder) {
  if (folder) folder->Release();
  return 0;
}

// A partly completed run returns a success code other than S_OK and so counts as failure. Unlike
// the lookups, null does not mean the root here.
bool CSMS::EmptyFolder(IMAPIFolder* folder) {
  return folder && folder->EmptyFolder(0, nullptr, 0) == S_OK;
}

bool CSMS::GetMessageCounts(IMAPIFolder* folder, ULONG* total, ULONG* unread) {
  if (!folder || !total || !unread) return false;
  SizedSPropTagArray<2> tags = {2, {PR_CONTENT_COUNT, PR_CONTENT_UNREAD}};
  ULONG count = 0;
  LPSPropValue values = nullptr;
  // GetProps gives a warning code, not S_OK, when a property is missing, so this test ensures that
  // both values are real before they are read. On failure the outputs stay untouched.
  bool ok = folder->GetProps(tags, MAPI_UNICODE, &count, &values) == S_OK && count == 2;
  if (ok) {
    *total = values[0].Value.ul;
    *unread = values[1].Value.ul;
  }
  MAPIFreeBuffer(values);
  return ok;
}

// Frees the search and its table, but not the container or the items it returned.
int CSMS::CloseFind(SmsFind* find) {
  if (!find) return 0;
  if (find->table) find->table->Release();
  delete find;
  return 0;
}
