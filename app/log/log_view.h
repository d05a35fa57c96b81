// The event log view (command 40013): a page over the main screen with one
// list row per log record, newest first, numbered from 1, with the
// operation's name and the time stamp; the details of the focused record,
// clearing the whole log, and the way back (commands 40098, 40084, 40089).
//
// The rows are read once when the page opens (and again after clearing),
// one record at a time through the log's own lock, so a scan job that logs
// meanwhile waits at most for one record's read. Records written while the
// page is open show when it is opened again.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <vector>

#include "app/help/help_anchors.h"
#include "app/log/log_store.h"
#include "app/log/operations.h"
#include "app/shell/view_registry.h"
#include "shared/ui/gdi_objects.h"

class CLogView : public SecondaryView {
 public:
  static constexpr UINT kListId = 2000;

  // Opens the page from dialog template 108 over the main screen; false
  // when the page or its menu bar cannot be made.
  bool Open();
  HWND window() const override { return page_; }
  // 40089: the list and the page go, menu bar 103 comes back on the main
  // screen and, when it could be made, the rows are freed and the main
  // screen shows.
  void Close() override;
  void Discard() override;
  HWND FocusTarget() const override { return page_ ? list_ : nullptr; }
  const char16_t* HelpAnchor() const override { return help::kLog; }

  // 40084: empties the log, logs "Clear all logs" and shows the log again
  // (that one record). No question is asked.
  void ClearAll();
  // 40098 and a row's activation: the focused row's record text in a box
  // owned by the page (caption string 40138); nothing without a focused row.
  void ShowDetails();

  HWND list() const { return list_; }
  HFONT font() const { return font_.get(); }
  size_t rows() const { return rows_.size(); }

 private:
  struct Row {
    char16_t stamp[32];
    char16_t name[kLogOperationNameUnits];
    // The record's text, read with the row, so the details always belong to
    // the row even when records were written since the page opened.
    char16_t text[kLogTextMaxChars + 1];
  };

  static INT_PTR CALLBACK Procedure(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
  bool Initialise(HWND page);
  bool CreateList();
  void DestroyPage();
  void Fill();
  void LayOut();
  bool OnNotify(const NMHDR* header, LRESULT* result);
  void FillDisplayInfo(NMLVDISPINFOW* info) const;

  HWND page_ = nullptr;
  HWND list_ = nullptr;
  Font font_;  // the list's, at the handset's density
  std::vector<Row> rows_;
  wchar_t row_template_[30] = L"";
  wchar_t stamp_template_[30] = L"";
};

// The one log view of the program.
CLogView& TheLogView();

void OnLogViewCommand(HWND window, UINT id, LPARAM lparam, UINT code);
void OnLogBackCommand(HWND window, UINT id, LPARAM lparam, UINT code);
void OnLogClearCommand(HWND window, UINT id, LPARAM lparam, UINT code);
void OnLogDetailsCommand(HWND window, UINT id, LPARAM lparam, UINT code);
