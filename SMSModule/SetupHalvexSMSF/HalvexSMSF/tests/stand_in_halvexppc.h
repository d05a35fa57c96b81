// A stand-in for HalvexPPC's main window in the tests of the inbox rule:
// a window of class "HalvexPPC" titled "Halvex Anti-Virus" that decodes
// each hand-off it receives and answers with a chosen value.
#pragma once

#include <windows.h>

#include "shared/messages/sms_handoff.h"

namespace standin {

inline LRESULT g_answer = 0;            // the answer to a well-formed hand-off
inline SmsHandOffTexts g_received;      // the last one decoded
inline int g_handoffs = 0;              // WM_COPYDATA messages received

inline LRESULT CALLBACK StandInProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != WM_COPYDATA) return DefWindowProcW(window, message, wparam, lparam);
  const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
  ++g_handoffs;
  return DecodeSmsHandOff(data->dwData, data->lpData, data->cbData, &g_received) ? g_answer : 0;
}

class StandInWindow {
 public:
  explicit StandInWindow(LRESULT answer) {
    g_answer = answer;
    g_handoffs = 0;
    g_received = SmsHandOffTexts();
    WNDCLASSW wc = {};
    wc.lpfnWndProc = StandInProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"HalvexPPC";
    RegisterClassW(&wc);
    window_ = CreateWindowW(L"HalvexPPC", L"Halvex Anti-Virus", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                            wc.hInstance, nullptr);
  }
  ~StandInWindow() {
    if (window_) DestroyWindow(window_);
  }
  StandInWindow(const StandInWindow&) = delete;
  StandInWindow& operator=(const StandInWindow&) = delete;
  bool made() const { return window_ != nullptr; }

 private:
  HWND window_ = nullptr;
};

}  // namespace standin
