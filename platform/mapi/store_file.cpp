/*
 * Settles which store file the process uses and wraps StoreDb in plain functions. A path set by
 * MapiSetStoreFile comes first, then a non-empty HALVEX_MAPI_STORE, then the built-in default. The
 * path is worked out again at each call, so a later setting affects the next open and not a
 * StoreDb already open.
 */
#include <cstdlib>
#include <mutex>

#include "platform/mapi/entry_id.h"
#include "platform/mapi/mapi_store_file.h"
#include "platform/mapi/objects.h"

namespace {

std::mutex g_path_lock;
std::string g_path;

#ifdef _WIN32
const char kDeviceStoreFile[] = "\\Windows\\cemapi.db";
#else
const char kDeviceStoreFile[] = "cemapi.db";
#endif

}  // namespace

std::string MapiStoreFile() {
  std::lock_guard<std::mutex> hold(g_path_lock);
  if (!g_path.empty()) return g_path;
  const char* from_env = getenv("HALVEX_MAPI_STORE");
  return from_env && *from_env ? std::string(from_env) : std::string(kDeviceStoreFile);
}

void MapiSetStoreFile(const std::string& utf8_path) {
  std::lock_guard<std::mutex> hold(g_path_lock);
  g_path = utf8_path;
}

std::vector<std::u16string> MapiStandardStores() { return {u"ActiveSync", u"SMS"}; }

bool MapiCreateStoreFile(const std::string& utf8_path, const std::vector<std::u16string>& stores) {
  sqlite3* probe = nullptr;
  // A read-only open never creates the file, so the probe leaves nothing behind when the path is
  // free. SQLite can hand back a handle even when the open fails, hence the close on both
  // outcomes.
  const bool exists = sqlite3_open_v2(utf8_path.c_str(), &probe, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
  sqlite3_close(probe);
  if (exists) return false;
  HRESULT hr = S_OK;
  return mapi::StoreDb::Open(utf8_path, stores, &hr) != nullptr;
}

std::vector<std::vector<uint8_t>> MapiDisplayRequests() {
  std::vector<std::vector<uint8_t>> ids;
  HRESULT hr = S_OK;
  auto db = mapi::StoreDb::Open(MapiStoreFile(), MapiStandardStores(), &hr);
  if (!db) return ids;
  for (int64_t message : db->DisplayRequests()) ids.push_back(mapi::MakeEntryId(MAPI_MESSAGE, message));
  return ids;
}

std::string MapiLastStoreError() { return mapi::LastStoreError(); }
void MapiClearStoreError() { mapi::ClearStoreError(); }
