// The settings store: the decoded form of "Config.dat", one
// read-modify-write function per writer of the file, and "HXConfig.dat" by
// path. HalvexPPC writes both files; Communication reads "HXConfig.dat".
//
// Every operation opens "Config.dat" by its full path ("r+b"), reads or
// writes its own fields and closes the file; no handle is kept, nothing is
// locked. A writer of an option word reads the word from the file, keeps
// every bit it does not own and writes the word back. When the file cannot
// be opened the file step is skipped; the mirror still changes.
//
// Short files and odd values (the program never writes them itself):
// - A file shorter than 74 bytes is read field by field: a field that lies
//   wholly inside the file is read, one that does not reads as its zero value
//   (index 0, flag off, year 0, empty text), exactly as for a missing file.
//   Writers never grow the file: a field that does not lie wholly inside it
//   is not written (as if the file could not be opened for that field), so
//   nothing is ever written beside or past the fields a writer owns.
// - An option index outside its list is decoded as 0, the list's first
//   choice (the same value a missing file gives); the stored bits stay as
//   they are until the writer that owns them writes a new choice.
#pragma once

#include <cstdint>

#include "shared/settings/settings_layout.h"

// The decoded settings: an index or flag per option, the two schedule times
// and the last-scan text. Indices are always inside their lists.
struct SettingsMirror {
  // word 0
  uint32_t scanFileTypes = 0;     // kScanFileTypesOptions
  uint32_t handling = 0;          // kHandlingOptions: real-time checks
  uint32_t monitorFileTypes = 0;  // kMonitorFileTypesOptions
  uint32_t firstRun = 0;          // bit 13 as it was when the program started
  uint32_t protection = 0;        // real-time protection on
  uint32_t startAtPowerOn = 0;
  // word 1
  uint32_t updateSchedule = 0;  // kUpdateScheduleOptions
  uint32_t scanSchedule = 0;    // kScanScheduleOptions
  uint32_t archives = 0;        // kArchivesOptions
  uint32_t logSize = 0;         // kLogSizeOptions
  uint32_t scanHandling = 0;    // kHandlingOptions: the scan job's detections
  ScheduleTime scanTime;
  ScheduleTime updateTime;
  char16_t lastScanText[kLastScanTextUnits] = {};
};

void DecodeWord0(uint16_t word, SettingsMirror* mirror);
void DecodeWord1(uint16_t word, SettingsMirror* mirror);

// ---- start-up ------------------------------------------------------------------

// Reads every field of the file at `path` into `mirror` and clears the
// first-run bit (13) in the file at once, before anything else happens; the
// mirror keeps the bit as it was. The definitions-due time is not part of the
// mirror (ReadDefinitionsDue). False when the file cannot be opened: the
// mirror is then reset to all zeros.
bool LoadSettingsAtStartup(const char16_t* path, SettingsMirror* mirror);

// The definitions-due time (byte 24). False, and `due` untouched, when the
// file cannot be opened or is too short.
bool ReadDefinitionsDue(const char16_t* path, ScheduleTime* due);

// ---- writers: each owns exactly the bits and fields named -------------------
//
// Each returns true when its file step was done, false when it was skipped
// (file missing, not writable or too short); the mirror changes either way.

// Real-time protection command: word 0 bit 14.
bool StoreProtectionSwitch(const char16_t* path, SettingsMirror* mirror, bool on);

struct ProtectionPageValues {
  bool protection = false;
  bool startAtPowerOn = false;
  uint32_t monitorFileTypes = 0;
  uint32_t handling = 0;
};
// Protection page: word 0 bits 4-7 (handling), 8-11 (monitor file types),
// 14, 15.
bool StoreProtectionPage(const char16_t* path, SettingsMirror* mirror, const ProtectionPageValues& values);

struct ScanPageValues {
  uint32_t scanFileTypes = 0;
  uint32_t scanHandling = 0;
  uint32_t archives = 0;
};
// Scan page: word 0 bits 0-3; word 1 bits 8-11 (archives) and 14-15 (scan
// handling).
bool StoreScanPage(const char16_t* path, SettingsMirror* mirror, const ScanPageValues& values);

struct SchedulePageValues {
  uint32_t scanSchedule = 0;
  uint32_t updateSchedule = 0;
  ScheduleTime scanTime;
  ScheduleTime updateTime;
};
// Schedule page: word 1 bits 0-7; both schedule times, always.
bool StoreSchedulePage(const char16_t* path, SettingsMirror* mirror, const SchedulePageValues& values);

// Log and connection page: word 1 bits 12-13. (Its connection choice is
// WriteConnectionChoice.)
bool StoreLogSize(const char16_t* path, SettingsMirror* mirror, uint32_t logSize);

// Scheduler: the scan and the update schedule times.
bool StoreScheduleTimes(const char16_t* path, SettingsMirror* mirror, const ScheduleTime& scanTime,
                        const ScheduleTime& updateTime);

// Update results: the definitions-due time.
bool StoreDefinitionsDue(const char16_t* path, const ScheduleTime& due);

// Scan job end: the last-scan text (cut to 19 units and NUL-terminated) and,
// when the scheduler did not start the scan, the scan schedule time
// (`scanTime` non-null).
bool StoreScanJobEnd(const char16_t* path, SettingsMirror* mirror, const char16_t* lastScanText,
                     const ScheduleTime* scanTime);

// ---- "HXConfig.dat" by path ----------------------------------------------------

// True when the file opens and all 464 bytes were read into `entry`; a
// missing or shorter file gives false and leaves `entry` untouched.
bool ReadConnectionFile(const char16_t* path, ConnectionEntry* entry);
// Creates or truncates the file and writes the 464 bytes.
bool WriteConnectionFile(const char16_t* path, const ConnectionEntry& entry);
