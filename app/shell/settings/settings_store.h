// HalvexPPC's settings: the mirror of "Config.dat" that every part of the
// program reads, the settings files in the program folder, and the
// connection choice in "HXConfig.dat". The file layouts and their writers
// by path are in shared/settings.
#pragma once

#include <windows.h>

#include <vector>

#include "shared/settings/settings_store.h"

// The process-wide mirror that every part of HalvexPPC reads (UI thread).
extern SettingsMirror g_settings;

// Full paths of "Config.dat" and "HXConfig.dat" in the program folder
// (path must hold MAX_PATH units). False when the program folder is unknown.
bool GetSettingsPath(wchar_t* path);
bool GetConnectionChoicePath(wchar_t* path);

// "HXConfig.dat" in the program folder.
bool ReadConnectionChoice(ConnectionEntry* entry);
bool WriteConnectionChoice(const ConnectionEntry& entry);

// The handset's connections (count first, then that many entries); empty
// when there are none or they cannot be read.
std::vector<ConnectionEntry> EnumerateConnections();

// The current connection choice kept in memory for the settings page; safe
// to call from any thread. GetCurrentConnectionChoice is false while there
// is none.
bool GetCurrentConnectionChoice(ConnectionEntry* entry);
void SetCurrentConnectionChoice(const ConnectionEntry& entry);

// Choosing on the settings page: `selected` becomes the current choice and
// is written to "HXConfig.dat".
bool StoreConnectionChoice(const ConnectionEntry& selected);

// The connection-choice step of start-up, run synchronously: keeps the
// stored choice when an enumerated connection has its GUID and name, else
// makes the first enumerated connection the choice and writes it. With no
// connections nothing is written.
void ChooseConnectionAtStartup();

// Starts ChooseConnectionAtStartup on its own thread; the caller keeps the
// handle (waits on it before starting an update) and closes it. Null when
// the thread cannot be created.
HANDLE StartConnectionChoiceThread();

// Mirror times as SYSTEMTIME (seconds and milliseconds zero) and back.
SYSTEMTIME ScheduleToSystemTime(const ScheduleTime& time);
ScheduleTime SystemTimeToSchedule(const SYSTEMTIME& time);
