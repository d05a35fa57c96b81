/*
 * Looks a program up by name in a process snapshot and ends it through its id. Only the first
 * match is handled, so a second copy of the same program keeps running.
 */
#include "setup/processes.h"

#include <tlhelp32.h>

#include <cwchar>

namespace halvex::setup {

DWORD FindProcessId(const wchar_t* name) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32W entry = {};
  // Process32FirstW fails unless the structure's size is filled in first.
  entry.dwSize = sizeof entry;
  DWORD found = 0;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (wcscmp(entry.szExeFile, name) == 0) {
      found = entry.th32ProcessID;
      break;
    }
  }
  CloseHandle(snapshot);
  if (found) Sleep(100);
  return found;
}

bool StopProcess(const wchar_t* name) {
  const DWORD id = FindProcessId(name);
  if (!id) return false;
  // SYNCHRONIZE is asked for because the wait below needs it; PROCESS_TERMINATE alone would not
  // do.
  HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
  if (!process) return false;
  const bool ended = TerminateProcess(process, 0);
  // The program's files are removed next: wait until it has let them go.
  if (ended) WaitForSingleObject(process, 5000);
  CloseHandle(process);
  return ended;
}

}  // namespace halvex::setup
