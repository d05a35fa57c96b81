// The settings dialog (template 121): a secondary view holding the
// handset's property sheet with four pages, scanning, real-time protection,
// schedule, and log and network. A page the user has looked at is saved
// (and applied at once) when the settings are confirmed; a page never shown
// is not touched.
#pragma once

#include <windows.h>

#include <vector>

#include "shared/settings/settings_layout.h"
#include "app/shell/view_registry.h"

enum SettingsPage { kScanPage = 0, kProtectionPage, kSchedulePage, kLogPage, kSettingsPageCount };

class CSettingsDialog : public SecondaryView {
 public:
  // Commands 1003 and 40011: lowers the input panel for `from` when it is
  // up, then opens the dialog over the main screen. False when the dialog
  // cannot be made.
  bool Open(HWND from);
  HWND window() const override { return window_; }
  // Command 40020: closes without saving.
  void Close() override;
  void Discard() override;
  HWND FocusTarget() const override;
  // Command 40023: logs "Change settings", saves every page that has a
  // window (scanning, protection, schedule, log and network, in this order)
  // and closes.
  void Save();

  HWND sheet() const { return sheet_; }
  // A page's window once it has been notified, else null.
  HWND page(SettingsPage which) const { return pages_[which]; }
  int shownCount() const { return shown_count_; }
  bool shown(SettingsPage which) const { return shown_[which]; }
  // The connections the log and network page lists (empty until it
  // initialises, and after it was saved).
  const std::vector<ConnectionEntry>& connections() const { return connections_; }

  // ---- for the pages -----------------------------------------------------------
  // Every WM_NOTIFY of a page: keeps its window, counts its first
  // activation, saves it on PSN_APPLY and closes the dialog when the last
  // shown page has been applied.
  void OnPageNotify(SettingsPage which, HWND page, const NMHDR* header);
  // The log and network page's list, enumerated when it initialises.
  void SetConnections(std::vector<ConnectionEntry> list) { connections_ = std::move(list); }
  void FreeConnections() { std::vector<ConnectionEntry>().swap(connections_); }

 private:
  static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  bool Initialise(HWND window);
  void PlaceSheet(int width, int height);
  void SavePage(SettingsPage which);
  void Reset();

  friend struct SettingsDialogMessages;

  HWND window_ = nullptr;
  HWND sheet_ = nullptr;
  HWND pages_[kSettingsPageCount] = {};
  bool shown_[kSettingsPageCount] = {};
  int shown_count_ = 0;
  std::vector<ConnectionEntry> connections_;
};

// The one settings dialog of the program.
CSettingsDialog& TheSettingsDialog();

// Commands 1003 and 40011 (open), 40023 (save and close), 40020 (close).
void OnSettingsCommand(HWND window, UINT id, LPARAM lparam, UINT code);
void OnSaveSettingsCommand(HWND window, UINT id, LPARAM lparam, UINT code);
void OnCloseSettingsCommand(HWND window, UINT id, LPARAM lparam, UINT code);
