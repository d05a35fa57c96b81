// The setup library's two dialogs. Each is modal, owned by the installer's
// window, and leaves its answer in State().confirmed.
#pragma once

#include <windows.h>

namespace halvex::setup {

// Titles the dialogs carry, so that a test or a tool can find them.
constexpr wchar_t kAgreementTitle[] = L"Halvex Agreement";
constexpr wchar_t kReasonTitle[] = L"Halvex Uninstall";

// The licence agreement (dialog 104): true when the user agreed.
bool ShowAgreement(HWND parent);

// The removal reason (dialog 103): true when the user chose OK.
bool ShowReasonDialog(HWND parent);

// The agreement's text, compiled into the library.
const wchar_t* AgreementText();

// The reasons the reason dialog offers, in the order they are added.
constexpr int kReasonCount = 5;
extern const wchar_t kReasons[kReasonCount][32];

}  // namespace halvex::setup
