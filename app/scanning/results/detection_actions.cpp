/*
 * Carries out deletion and repair for the checked rows of a detection list and keeps the row state
 * in step. DeleteChecked and RepairChecked walk the rows, act on files, cabinets or messages, and
 * pass each result through RecordOutcome to the log and the list. A cabinet is handled once for
 * all its rows, which are the infected_members rows starting at first_row. DetectionRows carries
 * the check marks and handling states between calls, and Reset must size it before rows can be
 * checked.
 */
#include "app/scanning/results/detection_actions.h"

#include <tlhelp32.h>

#include "app/log/operations.h"
#include "shared/cab/cab_repair.h"
#include "app/scanning/job/scan_job.h"
#include "shared/text/utf.h"
#include "shared/win32/scoped_handle.h"

namespace {

// The empty third argument gives a format with a third %s something to read. wsprintfW writes at
// most 1024 characters, so longer text is cut.
std::wstring Format(const std::wstring& format, const std::wstring& a, const std::wstring& b) {
  wchar_t out[1025];
  wsprintfW(out, format.c_str(), a.c_str(), b.c_str(), L"");
  return out;
}

// Accepts either slash: D:\a\b.exe gives b.exe, a path without a slash comes back whole, and one
// ending in a slash gives an empty name.
std::wstring FileNamePart(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Logs a row's outcome with what it names and records it on the row.
void RecordOutcome(DetectionActionsHost& host, DetectionList& list, uint32_t row, bool ok, int ok_code,
                   UINT ok_format, UINT ok_item, int fail_code, UINT fail_format, UINT fail_item) {
  const std::wstring item(AsWide(list.path(row)));
  const std::wstring name(AsWide(list.name(row)));
  host.Log(ok ? ok_code : fail_code, Format(host.String(ok ? ok_format : fail_format), item, name));
  const std::wstring text = host.String(ok ? ok_item : fail_item);
  list.SetOutcome(row, std::u16string(AsU16(text.c_str())));
}

void RecordDeletion(DetectionActionsHost& host, DetectionList& list, uint32_t row, bool deleted) {
  RecordOutcome(host, list, row, deleted, kLogDeleteSucceeded, kStrDeletedLogFormat, kStrItemDeleted,
                kLogDeleteFailed, kStrDeleteFailedLogFormat, kStrItemDeleteFailed);
}

// A whole cabinet's rows share one outcome; returns the row after them.
uint32_t DeleteCabinetRows(DetectionActionsHost& host, DetectionList& list, DetectionRows& rows, uint32_t row) {
  const int index = list.CabinetOfRow(row);
  // A row without a cabinet is passed over, and row + 1 keeps the caller's loop moving.
  if (index < 0) return row + 1;
  const InfectedCabinet& cabinet = *list.cabinet(static_cast<uint32_t>(index));
  const bool deleted = DeleteFileOrItsProcess(std::wstring(AsWide(list.path(cabinet.first_row))));
  // The span starts at the cabinet's first row even when a later one was checked: first_row 4 with
  // 3 members covers rows 4 to 6 and returns 7. Unchecked members are marked too, since they share
  // the deleted file.
  const uint32_t end = cabinet.first_row + cabinet.infected_members;
  for (uint32_t r = cabinet.first_row; r < end && r < rows.size(); ++r) {
    rows.handling[r] = kRowDeleted;
    if (rows.checked[r]) {
      rows.checked[r] = 0;
      --rows.checkedCount;
    }
    RecordDeletion(host, list, r, deleted);
  }
  return end;
}

// The repaired cabinet is first built as a separate file in temp_folder, so a failed repair
// returns before the original is touched.
bool RepairOneCabinet(const InfectedCabinet& cabinet, const std::wstring& path, const std::wstring& temp_folder) {
  const std::u16string temp(AsU16(temp_folder.c_str()));
  const halvex::cab::RepairOutcome outcome = halvex::cab::RepairCabinet(
      std::u16string(AsU16(path.c_str())), cabinet.table.data(), cabinet.table.size(), temp);
  if (outcome.result != halvex::cab::RepairResult::kRepaired) return false;
  const std::wstring repaired(AsWide(outcome.outputPath.c_str()));
  // The rewrite replaces the cabinet; a failed copy leaves the cabinet as it was.
  const bool copied = CopyFileW(repaired.c_str(), path.c_str(), FALSE) != 0;
  // Runs whether or not the copy succeeded, so no repaired file is left in the temporary folder.
  DeleteFileW(repaired.c_str());
  return copied;
}

}  // namespace

// The three vectors must keep equal lengths, because size() reads only handling and the loops
// index all three by it.
void DetectionRows::Reset(uint32_t count) {
  checked.assign(count, 0);
  repairAttempted.assign(count, 0);
  handling.assign(count, kRowPending);
  checkedCount = 0;
}

int TerminateProcessesNamed(const std::wstring& name) {
  ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return 0;
  int ended = 0;
  PROCESSENTRY32W entry = {};
  // Process32FirstW fails unless dwSize is filled in beforehand.
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
    // Skipping the current process keeps the program from ending itself when a detected file
    // shares its name.
    if (name != entry.szExeFile || entry.th32ProcessID == GetCurrentProcessId()) continue;
    // SYNCHRONIZE is needed for the wait below, as TerminateProcess returns before the process has
    // gone. The wait ends after five seconds at most, and the process is counted either way.
    ScopedHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID));
    if (process && TerminateProcess(process.get(), 0)) {
      WaitForSingleObject(process.get(), 5000);  // its files are free once it is gone
      ++ended;
    }
  }
  return ended;
}

bool DeleteFileOrItsProcess(const std::wstring& path) {
  if (DeleteFileW(path.c_str())) return true;
  // Processes are matched by file name alone, not by folder. The second attempt follows even if
  // none was ended, and its result is the one returned.
  TerminateProcessesNamed(FileNamePart(path));
  return DeleteFileW(path.c_str()) != 0;
}

bool DeleteChecked(DetectionActionsHost& host, DetectionList& list, DetectionRows& rows,
                   std::vector<StoredMessage>& infected_messages) {
  if (rows.checkedCount == 0) {
    host.Inform(kStrNothingChecked, kStrNothingCheckedCaption);
    return false;
  }
  const uint32_t count = std::min(list.count(), rows.size());
  for (uint32_t row = 0; row < count;) {
    const uint32_t status = list.status(row);
    // Message rows ignore the handling state, so a message whose deletion failed can be checked
    // and tried again; other rows are handled once.
    const bool act = rows.checked[row] && (status == kDetectionTextMessage || rows.handling[row] == kRowPending);
    if (!act) {
      ++row;
      continue;
    }
    if (status == kDetectionCabinetMember) {
      // Resuming after the cabinet's last row keeps its other checked members from deleting the
      // same file again.
      row = DeleteCabinetRows(host, list, rows, row);
      continue;
    }
    rows.checked[row] = 0;
    rows.handling[row] = kRowDeleted;
    bool deleted = false;
    if (status == kDetectionTextMessage) {
      // Messages are matched to rows by index. A row beyond the vector or with a zero handle
      // leaves deleted false and is recorded as a failure.
      if (row < infected_messages.size() && infected_messages[row].handle) {
        deleted = host.DeleteMessage(infected_messages[row].handle);
        if (deleted) infected_messages[row].handle = 0;  // the store has let it go
      }
    } else {
      deleted = DeleteFileOrItsProcess(std::wstring(AsWide(list.path(row))));
    }
    RecordDeletion(host, list, row, deleted);
    ++row;
  }
  rows.checkedCount = 0;
  host.RedrawRows();
  return true;
}

int RepairChecked(DetectionActionsHost& host, DetectionList& list, DetectionRows& rows,
                  const std::wstring& temp_folder) {
  if (rows.checkedCount == 0) {
    host.Inform(kStrNothingChecked, kStrNothingCheckedCaption);
    return -1;
  }
  const bool monitor_was_on = host.MonitorIsOn();
  // The monitor stays off while cabinets are rewritten and is switched back on at the end only if
  // it was on before. A return added in between would have to restore it.
  if (monitor_was_on) host.MonitorOff();
  bool plain_file_met = false;
  const uint32_t count = std::min(list.count(), rows.size());
  for (uint32_t row = 0; row < count;) {
    if (!rows.checked[row] || rows.handling[row] != kRowPending) {
      ++row;
      continue;
    }
    const uint32_t status = list.status(row);
    // Plain files are not repaired here: the row loses its mark but stays pending, so it can still
    // be deleted. The message waits until after the loop, so several such files bring up one box.
    if (status == kDetectionFile) {
      rows.checked[row] = 0;
      --rows.checkedCount;
      host.SetSoftKeyLabel(kStrSoftKeyCheck);
      plain_file_met = true;
      ++row;
      continue;
    }
    const int index = status == kDetectionCabinetMember ? list.CabinetOfRow(row) : -1;
    if (index < 0) {
      ++row;
      continue;
    }
    const InfectedCabinet& cabinet = *list.cabinet(static_cast<uint32_t>(index));
    const bool repaired = RepairOneCabinet(cabinet, std::wstring(AsWide(list.path(cabinet.first_row))), temp_folder);
    const uint32_t end = cabinet.first_row + cabinet.infected_members;
    for (uint32_t r = cabinet.first_row; r < end && r < rows.size(); ++r) {
      rows.repairAttempted[r] = 1;
      rows.checked[r] = 0;
      // A failed repair leaves the rows pending, so they can be checked again for another repair
      // or for deletion; repaired rows are passed over by both.
      rows.handling[r] = repaired ? kRowRepaired : kRowPending;
      RecordOutcome(host, list, r, repaired, kLogRepairSucceeded, kStrRepairedLogFormat, kStrItemRepaired,
                    kLogRepairFailed, kStrRepairFailedLogFormat, kStrItemRepairFailed);
    }
    // Moves past the whole cabinet, so it is repaired once however many members are checked. The
    // maximum guarantees progress even if end is not beyond row.
    row = std::max(end, row + 1);
  }
  if (plain_file_met) host.Inform(kStrPlainFile, kStrPlainFileCaption);
  rows.checkedCount = 0;
  host.RedrawRows();
  if (monitor_was_on) host.MonitorOn();
  return 0;
}

void CheckAll(DetectionActionsHost& host, DetectionRows& rows) {
  // Rows already handled are marked and counted too; the actions decide by handling state which of
  // them to act on.
  rows.checkedCount = rows.size();
  std::fill(rows.checked.begin(), rows.checked.end(), 1);
  host.RedrawRows();
  host.SetSoftKeyLabel(kStrSoftKeyUncheck);
}

void ToggleRow(DetectionActionsHost& host, DetectionRows& rows, uint32_t row) {
  if (row >= rows.size()) return;
  rows.checked[row] = !rows.checked[row];
  if (rows.checked[row]) {
    // The count follows each flip, and the test for zero below keeps the unsigned value from
    // wrapping round.
    ++rows.checkedCount;
  } else if (rows.checkedCount > 0) {
    --rows.checkedCount;
  }
  // The label names the next action, so a row just checked shows the uncheck text.
  host.SetSoftKeyLabel(rows.checked[row] ? kStrSoftKeyUncheck : kStrSoftKeyCheck);
  host.RedrawRows();
}
