// The dialog procedure both views run: one constant table of messages,
// with what differs between the views supplied by each.
#pragma once

#include <windows.h>

struct ViewKind {
  BOOL (*init)(HWND view);                                 // WM_INITDIALOG
  LRESULT (*notify)(HWND view, WPARAM code, LPARAM data);  // WM_SERVICE_NOTIFY
  void (*paint)(HWND view, HDC dc);                        // the view's texts
  void (*drawItem)(const DRAWITEMSTRUCT* item);            // its picture buttons
  void (*layOut)(HWND view);                               // its controls
  const wchar_t* helpAnchor;                               // "#Update", "#FeedBack"
};

INT_PTR RunViewMessage(const ViewKind& kind, HWND view, UINT message, WPARAM wparam, LPARAM lparam);

// Codes 11 and 12 of both views: while a transaction runs, the library's
// message, or its question answered yes (6) or no (7); not running, no
// message, and every question answered no.
void ShowServiceMessage(const wchar_t* text, UINT caption_id);
void AnswerServiceQuestion(LPARAM question_record, UINT caption_id);

// The leave action of both views: asks question_id; on yes a running
// transaction is cancelled (the view closes at its end), otherwise
// HalvexPPC is told (0x404) and the job ends.
void LeaveView(HWND view, UINT question_id, UINT caption_id, int start_button);

// Code 1 of both views: the status text, repainted.
void ShowStatus(HWND view, const wchar_t* text);
void RepaintView(HWND view);
