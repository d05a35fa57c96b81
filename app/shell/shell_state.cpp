/*
 * Holds the shell's one state object and two shared store objects, each built on first use.
 */
#include "app/shell/shell_state.h"

#include "shared/virusdb/shared_store_lock.h"
#include "shared/virusdb/virus_db.h"

ShellState g_shell;

CVirusDB& SharedVirusDB() {
  static CVirusDB store;
  return store;
}

CSharedStoreLock& SharedStoreLock() {
  static CSharedStoreLock lock;
  return lock;
}

// With units 4, "halvex" becomes "hal". A null text gives an empty string.
void CopyText(wchar_t* out, size_t units, const wchar_t* text) {
  if (!units) return;
  size_t i = 0;
  for (; text && text[i] && i + 1 < units; ++i) out[i] = text[i];
  out[i] = 0;
}
