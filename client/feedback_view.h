// The feedback view (template 104): name, telephone, mail and message
// fields, the send, clear and back buttons, and the library's status text.
#pragma once

#include <windows.h>

INT_PTR CALLBACK FeedbackViewProc(HWND view, UINT message, WPARAM wparam, LPARAM lparam);

// The view's commands (buttons 1069/1070/1071, menu commands
// 40012/40019/40013).
void SendFeedback(HWND view);
void ClearFeedbackMessage(HWND view);
void LeaveFeedback(HWND view);

// WM_SERVICE_NOTIFY of the feedback view.
LRESULT OnFeedbackNotify(HWND view, WPARAM code, LPARAM lparam);
