// One transaction of the service library: WIRELET.dll is loaded when the
// user starts the job and let go when its worker thread has ended.
#pragma once

#include <windows.h>

// The feedback form's texts (empty for an update).
struct FeedbackTexts {
  const wchar_t* name = L"";
  const wchar_t* telephone = L"";
  const wchar_t* mail = L"";
  const wchar_t* message = L"";
};

// Loads the library, makes the object, fills the parameter block for
// command with the view as its notify window, and starts the transaction.
// True when it runs (the running flag is then set); false when the library,
// its factory or the object is missing or the worker could not start.
bool StartTransaction(HWND view, int command, const FeedbackTexts& texts);

// Asks a running transaction to end; the view closes on its thread-end code.
void CancelTransaction();

// The thread-end code: the object goes through the library's delete
// export, then the library is freed.
void EndTransaction();
