// The recommendation view (dialog 105): the handset's contacts in an
// owner-data list, ticked or not, sent the recommendation with the left
// soft key (40147); the right one (40145) goes back to the main screen.
//
// Opening starts the loader thread; sending starts the sender thread. Both
// keep to their own data and reach the view only with window messages
// (the loaded rows, the end of sending), so the view's state is the UI
// thread's alone. While either runs the soft keys are disabled and the two
// commands are ignored.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <vector>

#include "app/help/help_anchors.h"
#include "app/messaging/recommend/contact_entry.h"
#include "app/shell/view_registry.h"

class CRecommendView : public SecondaryView {
 public:
  // Opens the view over the main screen (an open one is closed first);
  // false when its dialog or menu bar cannot be made.
  bool Open();
  HWND window() const override { return window_; }
  // Destroys the list and the view and goes back to the main screen (what
  // command 40145 does once no thread runs). The contacts stay until the
  // next opening.
  void Close() override;
  void Discard() override;
  HWND FocusTarget() const override { return list_; }
  HWND LaidOutControl() const override { return list_; }
  const char16_t* HelpAnchor() const override { return help::kRecommend; }

  // Command 40147: warns when no contact is ticked, else sends on the
  // sender thread.
  void Send();

  // What the view holds, for its checks.
  HWND list() const { return list_; }
  const std::vector<ContactEntry>& contacts() const { return contacts_; }
  uint32_t chosen() const { return chosen_; }
  // A loader or sender thread is running.
  bool busy() const { return busy_; }

 private:
  static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  bool Initialise(HWND window);
  bool CreateList();
  void AddImages();
  void OnContactsLoaded(WPARAM opening, std::vector<ContactEntry>* loaded);
  void OnSendingDone(WPARAM opening);
  void OnNotify(const NMHDR* header);
  void FillDisplayInfo(NMLVDISPINFOW* info) const;
  void Toggle(int row, bool activation);

  HWND window_ = nullptr;
  HWND list_ = nullptr;
  std::vector<ContactEntry> contacts_;
  uint32_t chosen_ = 0;
  // Counts openings, so that a thread of an earlier opening is not heard.
  uint32_t opening_ = 0;
  bool busy_ = false;
  wchar_t name_format_[30] = L"";
  wchar_t number_format_[20] = L"";
};

// The one recommendation view of the program.
CRecommendView& TheRecommendView();

// 40136 asks first (Yes opens the view); 40147 sends; 40145 goes back.
void OnRecommendCommand(HWND window, UINT id, LPARAM lparam, UINT code);
void OnSendRecommendationsCommand(HWND window, UINT id, LPARAM lparam, UINT code);
void OnRecommendBackCommand(HWND window, UINT id, LPARAM lparam, UINT code);
