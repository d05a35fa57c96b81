// The tray icon, its menu and the real-time protection switch.
#pragma once

#include <windows.h>

// Adds the tray icon with the icon of the current protection state.
void AddTrayIcon();
void DeleteTrayIcon();
void DestroyProtectionIcons();

// WM_USER+2: a tap on the icon shows the tray popup.
void OnTrayCallback(WPARAM wparam, LPARAM lparam);

// Shows g_shell.protection: the tray menu's check, the tray icon and the
// main screen's protection status.
void ShowProtectionState();

// Command 40079: switches real-time protection, logs the change, updates
// the tray and the status box and stores bit 14 of settings word 0.
void ToggleProtection();
