// The secondary views of HalvexPPC, each an object with its own state,
// registered once in view_list.cpp. The layout, CloseSecondaryView, the
// focus rule and the shutdown walk the registry: a new view is one file and
// one registration line.
#pragma once

#include <windows.h>

#include <vector>

class SecondaryView {
 public:
  virtual ~SecondaryView() = default;
  // The view's window while it is open, else null.
  virtual HWND window() const = 0;
  // The view's close command: frees its data, destroys it and goes back to
  // the main screen.
  virtual void Close() = 0;
  // For the shutdown: destroys the view and what it holds, nothing else.
  virtual void Discard() = 0;
  // Where the keyboard focus goes while the view is open (message 0x40F),
  // or null when the view takes no part in the focus rule.
  virtual HWND FocusTarget() const { return nullptr; }
  // The anchor of the help file that the help key opens while the view is
  // open (u"About" opens "file:hxwm.htm#About"), or null for none.
  virtual const char16_t* HelpAnchor() const { return nullptr; }
  // A control of the view that the layout moves with it over the screen
  // above the menu bar, or null.
  virtual HWND LaidOutControl() const { return nullptr; }
};

// Every view, in the order CloseSecondaryView looks for an open one.
const std::vector<SecondaryView*>& SecondaryViews();
