// Works the setup library's dialogs and message boxes from a second
// thread while a hook runs modally on the test's thread.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <thread>

namespace setuptest {

// Waits (up to 10 s) for a visible top-level dialog with this title.
HWND WaitForDialog(const wchar_t* title);

// Texts of a dialog's child window, read across threads.
std::wstring WindowText(HWND window);

// Runs step on a thread of its own; Join waits for it.
class Driver {
 public:
  explicit Driver(std::function<void()> step) : thread_(std::move(step)) {}
  ~Driver() { Join(); }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

// Posts a command to the dialog titled title once it shows; true when it did.
bool PostCommandTo(const wchar_t* title, UINT command);
// Presses the button (by text) of the message box titled caption.
bool ClickBox(const wchar_t* caption, const wchar_t* button);

}  // namespace setuptest
