// The commands that start an update or a scan, disabled while
// Communication runs: the scan and update buttons of the main screen, the
// service items of the menu bar and its left soft key. Above the main
// screen and the menu bar, which each know only their own controls.
#pragma once

#include <windows.h>

// Disables them (before Communication starts). They stay disabled, also on
// a main screen or menu bar made meanwhile, until EnableCommands.
void DisableCommands();
// Re-reads the version texts, refreshes the main screen and enables what
// DisableCommands disabled.
void EnableCommands();
