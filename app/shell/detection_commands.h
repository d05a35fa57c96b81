// The detection view over the main screen: opening it after a job with
// detections, its commands (40042, 40092, 40048, 40100, 40049, 40051,
// 40045) and the list's notifications (WM_NOTIFY of the main window).
#pragma once

#include <windows.h>

#include <cstdint>

#include "app/shell/view_registry.h"

// The detection list among the secondary views: the scan session's
// CDetectionView, closed with CloseDetections, its list taking the focus.
class CDetectionListView : public SecondaryView {
 public:
  HWND window() const override;
  void Close() override;
  void Discard() override;
  HWND FocusTarget() const override { return window(); }
  const char16_t* HelpAnchor() const override;
};
CDetectionListView& TheDetectionListView();

// ShowDetections with count rows, menu bar 113 and the main screen hidden;
// false when the list control cannot be made.
bool ShowDetectionView(uint32_t count);

// CheckAll and DeleteChecked with no owner window (scan handling 401).
void DeleteAllDetections();

// CloseDetections: destroys the list, frees the job's data (releasing the
// messages still held) and goes back to the main screen.
void CloseDetections();

void OnDeleteCheckedCommand(HWND window, UINT id, LPARAM lparam, UINT code);
void OnRepairCheckedCommand(HWND window, UINT id, LPARAM lparam, UINT code);
void OnToggleCheckCommand(HWND window, UINT id, LPARAM lparam, UINT code);
void OnCheckAllCommand(HWND window, UINT id, LPARAM lparam, UINT code);
void OnRefreshSoftKeyCommand(HWND window, UINT id, LPARAM lparam, UINT code);
void OnCloseDetectionsCommand(HWND window, UINT id, LPARAM lparam, UINT code);

// WM_NOTIFY of the main window.
LRESULT OnDetectionNotify(HWND window, WPARAM wparam, LPARAM lparam);
