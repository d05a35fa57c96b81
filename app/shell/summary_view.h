// The scan summary view (dialog 109): shown after a scan job that found
// nothing, with the numbers of messages and files scanned and of detections.
#pragma once

#include <windows.h>

#include "app/scanning/job/scan_job.h"
#include "app/shell/view_registry.h"
#include "shared/ui/drawing.h"

class CSummaryView : public SecondaryView {
 public:
  // Opens the view over the main screen with the job's counts (copied);
  // false when its dialog cannot be made.
  bool Open(const ScanSummary& summary);
  HWND window() const override { return window_; }
  // Command 40024: frees the finished job's data and the view's pictures,
  // destroys the menu bar and the view, and goes back to the main screen.
  void Close() override;
  // Destroys the view and its pictures only.
  void Discard() override;
  const char16_t* HelpAnchor() const override;
  // The counts the open view shows; null while it is closed.
  const ScanSummary* counts() const { return window_ ? &counts_ : nullptr; }

  // Where count picture 0, 1 or 2 (messages, files, detections) is drawn.
  static RECT PictureRect(int index, const ScreenSize& s);

 private:
  // The dialog procedure finds the view through its user data (set from
  // WM_INITDIALOG's parameter).
  static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  bool Initialise(HWND window);
  void FreeArt();
  void LoadArt();
  void Paint(HWND window);
  void PaintContents(HDC dc, const ScreenSize& s);

  HWND window_ = nullptr;
  ScanSummary counts_;
  HBITMAP portrait_banner_ = nullptr;
  HBITMAP landscape_banner_ = nullptr;
  HBITMAP pictures_[3] = {};  // messages, files, detections
  const wchar_t* title_ = L"";
  const wchar_t* labels_[3] = {L"", L"", L""};
  const wchar_t* note_ = L"";
};

// The one summary view of the program.
CSummaryView& TheSummaryView();

bool OpenSummaryView(const ScanSummary& summary);
void OnCloseSummaryCommand(HWND window, UINT id, LPARAM lparam, UINT code);
// The counts the open view shows; null while it is closed.
const ScanSummary* SummaryViewCounts();
