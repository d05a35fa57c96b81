// The online-service client program Communication, seen from HalvexPPC.
#pragma once

#include <windows.h>

// A window of class "MyFirstPPC" titled with one of the resource strings 7
// to 11, or null.
HWND FindCommunicationWindow();

// Brings a window and its owned windows to the foreground.
void BringToFront(HWND window);

// Waits for the start-up's connection-choice thread, if it still runs, and
// closes its handle: Communication reads the "HXConfig.dat" it writes.
void WaitForConnectionChoice();

// Brings a running Communication forward, or disables the service
// commands and starts "Communication.exe" of the program folder with the
// command word as its whole command line ("DBUpdate" or "FeedBack"). False
// when the process could not start.
bool StartCommunication(const wchar_t* command_word);
