// The detection view: a report-style list control (id 2000) over the main
// window with one row per detection, its check mark and outcome as the row
// icon, the detection name and the item. Texts, icons and row state come
// from the detection list, the per-row state and the resource library; the
// check marks change through the detection actions, whose host the caller
// supplies.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>

#include "app/scanning/results/detection_actions.h"

// String and bitmap ids the view uses from the resource library.
enum DetectionViewResourceId : UINT {
  kStrDetectionCellFormat = 40039,  // FormatMessage template: %1 row number, %2 name
  kStrItemCellFormat = 40040,       // FormatMessage template: %1 item
  kStrItemColumn = 40057,
  kStrDetectionColumn = 40061,
  kBmpRowUnchecked = 150,  // 150 to 153: unchecked, checked, deleted, repaired
};

class CDetectionView {
 public:
  static constexpr UINT kControlId = 2000;

  CDetectionView() = default;
  ~CDetectionView() { Destroy(); }
  CDetectionView(const CDetectionView&) = delete;
  CDetectionView& operator=(const CDetectionView&) = delete;

  // Makes the list control as a child of parent over (0, 0, width, height);
  // false when it cannot be made. The list, rows and host must outlive the
  // view.
  bool Create(HWND parent, HMODULE resources, int width, int height, DetectionActionsHost& host,
              DetectionList& list, DetectionRows& rows);
  // Destroys the control and its icons (the detection data stay).
  void Destroy();
  HWND window() const { return list_view_; }

  // ShowDetections: the two columns, every row pending and unchecked, one
  // list row per detection, row 0 selected and focused.
  void Show(uint32_t count);

  // The focused row, or -1.
  int FocusedRow() const;
  // The soft-key label for the focused row: 40075 when it is checked,
  // otherwise 40074.
  UINT SoftKeyLabelForFocusedRow() const;
  void RedrawRows();

  // WM_NOTIFY of the control: the text and icon callbacks, toggling on a
  // click or activation, the soft-key label on an item change. False when
  // the notification is not the view's.
  bool OnNotify(const NMHDR* header, LRESULT* result);

 private:
  void AddColumns(int width);
  void SetRowFont();
  void LoadIcons(HMODULE resources, int width, int height);
  void FillDisplayInfo(NMLVDISPINFOW* info);
  int IconOf(uint32_t row) const;

  HWND list_view_ = nullptr;
  HIMAGELIST icons_ = nullptr;
  HFONT font_ = nullptr;
  DetectionActionsHost* host_ = nullptr;
  DetectionList* list_ = nullptr;
  DetectionRows* rows_ = nullptr;
  wchar_t detection_format_[30] = L"";
  wchar_t item_format_[30] = L"";
};
