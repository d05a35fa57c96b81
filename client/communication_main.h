// Communication's start, run and end: the resource library, the command
// word, the main window, the one view as a modal dialog, the message loop.
#pragma once

#include <windows.h>

// Runs the program for a command line; returns the exit code.
int CommunicationMain(HINSTANCE instance, const wchar_t* command_line);
