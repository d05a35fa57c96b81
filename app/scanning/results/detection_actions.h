// What the detection view does with its checked rows: delete the items
// (files, whole cabinets, text messages) or repair infected cabinets. The
// view's window and list control call these; everything they need of the
// program around them goes through DetectionActionsHost.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/scanning/results/detection_list.h"

struct StoredMessage;

// Handling state of a row.
enum DetectionHandling : uint32_t {
  kRowPending = 20,
  kRowDeleted = 21,   // deleted, or deletion tried
  kRowRepaired = 22,
};

// String resources of the actions.
enum DetectionStringId : UINT {
  kStrSoftKeyCheck = 40074,
  kStrSoftKeyUncheck = 40075,
  kStrNothingCheckedCaption = 40063,
  kStrNothingChecked = 40064,
  kStrItemDeleted = 40093,
  kStrItemDeleteFailed = 40094,
  kStrItemRepaired = 40102,
  kStrItemRepairFailed = 40103,
  kStrDeletedLogFormat = 40115,
  kStrDeleteFailedLogFormat = 40116,
  kStrRepairedLogFormat = 40117,
  kStrRepairFailedLogFormat = 40118,
  kStrPlainFileCaption = 40139,
  kStrPlainFile = 40140,
};

// The view's per-row state, one entry per detection.
struct DetectionRows {
  std::vector<uint8_t> checked;
  std::vector<uint8_t> repairAttempted;
  std::vector<uint32_t> handling;
  uint32_t checkedCount = 0;

  void Reset(uint32_t rows);  // nothing checked, every row pending
  uint32_t size() const { return static_cast<uint32_t>(handling.size()); }
};

class DetectionActionsHost {
 public:
  virtual ~DetectionActionsHost() = default;
  virtual void Log(int code, const std::wstring& text) = 0;
  virtual std::wstring String(UINT id) = 0;
  // An information message box (text and caption are string ids).
  virtual void Inform(UINT text_id, UINT caption_id) = 0;
  virtual void SetSoftKeyLabel(UINT id) = 0;
  virtual void RedrawRows() = 0;
  // Deletes a stored message through the message store; false when it
  // could not (or there is no store).
  virtual bool DeleteMessage(uintptr_t handle) = 0;
  // The real-time monitor: whether it runs, and switching it around a
  // repair. A program without the monitor answers false and ignores both.
  virtual bool MonitorIsOn() = 0;
  virtual void MonitorOff() = 0;
  virtual void MonitorOn() = 0;
};

// Ends every running process whose executable file name equals name
// (exact comparison); returns how many were ended.
int TerminateProcessesNamed(const std::wstring& name);

// Deletes a file; when that fails, ends the processes named like the file
// and tries once more.
bool DeleteFileOrItsProcess(const std::wstring& path);

// Deletes the checked pending rows' items (message rows whatever their
// state); false when nothing was checked.
bool DeleteChecked(DetectionActionsHost& host, DetectionList& list, DetectionRows& rows,
                   std::vector<StoredMessage>& infected_messages);

// Repairs the cabinets of checked pending cabinet rows into temp_folder and
// copies each back over its cabinet; unchecks plain-file rows and says so.
// Returns -1 when nothing was checked, else 0.
int RepairChecked(DetectionActionsHost& host, DetectionList& list, DetectionRows& rows,
                  const std::wstring& temp_folder);

// Checks every row.
void CheckAll(DetectionActionsHost& host, DetectionRows& rows);
// Flips one row's check mark.
void ToggleRow(DetectionActionsHost& host, DetectionRows& rows, uint32_t row);
