// The shell's own commands (the rest of the command table belongs to the
// views and the scan job).
#pragma once

#include <windows.h>

void OnUpdateCommand(HWND window, UINT id, LPARAM lparam, UINT code);
void OnFeedbackCommand(HWND window, UINT id, LPARAM lparam, UINT code);
void OnExitCommand(HWND window, UINT id, LPARAM lparam, UINT code);
void OnHelpCommand(HWND window, UINT id, LPARAM lparam, UINT code);
void OnWebSiteCommand(HWND window, UINT id, LPARAM lparam, UINT code);
void OnProtectionCommand(HWND window, UINT id, LPARAM lparam, UINT code);
void OnTrayOpenCommand(HWND window, UINT id, LPARAM lparam, UINT code);
void OnTrayExitCommand(HWND window, UINT id, LPARAM lparam, UINT code);

// Starts a platform program (by name on the search path) with a command
// line; nothing is reported when it cannot start.
void StartPlatformProgram(const wchar_t* program, const wchar_t* command_line);

// The help key (WM_HELP of the main window): the help file, then, while a
// view with a help anchor is shown, the help file at that anchor.
void StartContextHelp();

// True when the definitions-due time of the settings file lies before the
// local time.
bool DefinitionsOutOfDate();
