// The current connection choice: kept in memory, stored in "HXConfig.dat",
// chosen at start-up on a thread of its own.
#include <cstring>
#include <mutex>
#include <vector>

#include "app/network/network_connections.h"
#include "app/shell/settings/settings_store.h"

namespace {

// The start-up thread and the UI thread both reach the current choice.
std::mutex g_choice_lock;
bool g_has_choice = false;
ConnectionEntry g_choice;

DWORD WINAPI ConnectionChoiceThread(LPVOID) {
  ChooseConnectionAtStartup();
  return 0;
}

}  // namespace

std::vector<ConnectionEntry> EnumerateConnections() {
  std::vector<ConnectionEntry> list;
  uint32_t count = 0;
  if (!EnumConnections(nullptr, &count) || count == 0) return list;
  list.resize(count);
  if (!EnumConnections(list.data(), &count)) count = 0;
  list.resize(count);
  return list;
}

bool GetCurrentConnectionChoice(ConnectionEntry* entry) {
  std::lock_guard<std::mutex> hold(g_choice_lock);
  if (g_has_choice) *entry = g_choice;
  return g_has_choice;
}

void SetCurrentConnectionChoice(const ConnectionEntry& entry) {
  std::lock_guard<std::mutex> hold(g_choice_lock);
  g_choice = entry;
  g_has_choice = true;
}

bool StoreConnectionChoice(const ConnectionEntry& selected) {
  SetCurrentConnectionChoice(selected);
  return WriteConnectionChoice(selected);
}

void ChooseConnectionAtStartup() {
  const std::vector<ConnectionEntry> list = EnumerateConnections();
  if (list.empty()) return;  // "HXConfig.dat" stays as it is
  ConnectionEntry stored;
  if (ReadConnectionChoice(&stored) &&
      FindStoredConnection(list.data(), static_cast<uint32_t>(list.size()), stored) >= 0) {
    SetCurrentConnectionChoice(stored);  // with its stored kind and proxy
    return;
  }
  StoreConnectionChoice(list[0]);
}

HANDLE StartConnectionChoiceThread() { return CreateThread(nullptr, 0, ConnectionChoiceThread, nullptr, 0, nullptr); }
