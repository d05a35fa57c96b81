// One read-modify-write function per writer of "Config.dat". Each touches
// only the bits and fields it owns.
#include <cstring>
#include <initializer_list>

#include "shared/settings/config_file.h"
#include "shared/settings/settings_store.h"

namespace {

// One replacement for RewriteWord. The value is cut to the field's width but not checked against
// an option list, so callers normalize indices first.
struct FieldValue {
  WordField field;
  uint32_t value;
};

// Reads the word at `offset`, replaces the given fields, writes it back.
bool RewriteWord(ConfigFile& file, long offset, std::initializer_list<FieldValue> values) {
  uint16_t word = 0;
  // The word comes from the file rather than the mirror, because the mirror has lost any stored
  // index outside its list. Stopping on a failed read keeps the zero default above from being
  // written over the other writers' bits.
  if (!file.ReadWord(offset, &word)) return false;
  // Each step works on the result of the one before; the fields passed together do not overlap, so
  // their order has no effect.
  for (const FieldValue& v : values) word = v.field.Set(word, v.value);
  return file.WriteWord(offset, word);
}

bool WriteTime(ConfigFile& file, long offset, const ScheduleTime& time) {
  uint8_t bytes[kScheduleTimeSize];
  EncodeScheduleTime(time, bytes);
  return file.Write(offset, bytes, sizeof bytes);
}

// The buffer starts as zeros and the loop copies at most 19 units, so there is a NUL at the end
// and the full 40-byte write removes what remained of a longer text. A null `text` writes an empty
// one.
bool WriteLastScanText(ConfigFile& file, const char16_t* text) {
  uint8_t bytes[kLastScanTextUnits * 2] = {};
  for (size_t i = 0; text && i + 1 < kLastScanTextUnits && text[i]; ++i) {
    bytes[2 * i] = static_cast<uint8_t>(text[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
  }
  return file.Write(kLastScanTextOffset, bytes, sizeof bytes);
}

uint32_t Flag(bool on) { return on ? 1u : 0u; }

// The common ending of every writer: all field steps done and the file
// closed without error.
bool Finish(ConfigFile& file, bool steps_done) {
  // Closed before the results are combined: with the call placed after `steps_done &&`, a failed
  // step would skip it.
  const bool closed = file.Close();
  return steps_done && closed;
}

}  // namespace

bool StoreProtectionSwitch(const char16_t* path, SettingsMirror* mirror, bool on) {
  // Set before the file is touched, so after a false result the mirror and the file can disagree.
  mirror->protection = Flag(on);
  ConfigFile file(path, "r+b");
  const bool done = RewriteWord(file, kWord0Offset, {{kProtectionField, Flag(on)}});
  return Finish(file, done);
}

// Indices are normalized into the mirror first and the file is written from there, so both get the
// same values; a handling of 2 is stored as 0. The four fields share word 0 and go out in a single
// write, which leaves the scan file types and the first-run bit alone.
bool StoreProtectionPage(const char16_t* path, SettingsMirror* mirror, const ProtectionPageValues& values) {
  mirror->protection = Flag(values.protection);
  mirror->startAtPowerOn = Flag(values.startAtPowerOn);
  mirror->monitorFileTypes = kMonitorFileTypesOptions.Normalize(values.monitorFileTypes);
  mirror->handling = kHandlingOptions.Normalize(values.handling);
  ConfigFile file(path, "r+b");
  const bool done = RewriteWord(file, kWord0Offset,
                                {{kStartAtPowerOnField, mirror->startAtPowerOn},
                                 {kProtectionField, mirror->protection},
                                 {kMonitorFileTypesField, mirror->monitorFileTypes},
                                 {kHandlingField, mirror->handling}});
  return Finish(file, done);
}

bool StoreScanPage(const char16_t* path, SettingsMirror* mirror, const ScanPageValues& values) {
  mirror->scanFileTypes = kScanFileTypesOptions.Normalize(values.scanFileTypes);
  mirror->scanHandling = kHandlingOptions.Normalize(values.scanHandling);
  mirror->archives = kArchivesOptions.Normalize(values.archives);
  ConfigFile file(path, "r+b");
  // Each word has its own result, so word 1 is still tried when word 0 fails. A false return can
  // therefore mean that one of the two was updated.
  const bool word0 = RewriteWord(file, kWord0Offset, {{kScanFileTypesField, mirror->scanFileTypes}});
  // For example, 0x2132 with scan handling 1 and archives 0 becomes 0x6032: the log size and both
  // schedules stay as they were.
  const bool word1 = RewriteWord(file, kWord1Offset,
                                 {{kScanHandlingField, mirror->scanHandling}, {kArchivesField, mirror->archives}});
  return Finish(file, word0 && word1);
}

// The word and the two times are three separate steps, each tried whatever happened to the others.
// The times are stored as given, without a range check, even when the scan schedule chosen is
// "Manual".
bool StoreSchedulePage(const char16_t* path, SettingsMirror* mirror, const SchedulePageValues& values) {
  mirror->scanSchedule = kScanScheduleOptions.Normalize(values.scanSchedule);
  mirror->updateSchedule = kUpdateScheduleOptions.Normalize(values.updateSchedule);
  mirror->scanTime = values.scanTime;
  mirror->updateTime = values.updateTime;
  ConfigFile file(path, "r+b");
  const bool word1 = RewriteWord(
      file, kWord1Offset, {{kScanScheduleField, mirror->scanSchedule}, {kUpdateScheduleField, mirror->updateSchedule}});
  const bool scan = WriteTime(file, kScanScheduleOffset, values.scanTime);
  const bool update = WriteTime(file, kUpdateScheduleOffset, values.updateTime);
  return Finish(file, word1 && scan && update);
}

bool StoreLogSize(const char16_t* path, SettingsMirror* mirror, uint32_t logSize) {
  mirror->logSize = kLogSizeOptions.Normalize(logSize);
  ConfigFile file(path, "r+b");
  const bool done = RewriteWord(file, kWord1Offset, {{kLogSizeField, mirror->logSize}});
  return Finish(file, done);
}

// Leaves the option words alone, so the chosen schedules stay in force and only their times move.
bool StoreScheduleTimes(const char16_t* path, SettingsMirror* mirror, const ScheduleTime& scanTime,
                        const ScheduleTime& updateTime) {
  mirror->scanTime = scanTime;
  mirror->updateTime = updateTime;
  ConfigFile file(path, "r+b");
  const bool scan = WriteTime(file, kScanScheduleOffset, scanTime);
  const bool update = WriteTime(file, kUpdateScheduleOffset, updateTime);
  return Finish(file, scan && update);
}

// Takes no mirror because this time is not kept there; ReadDefinitionsDue gets it back from the
// file.
bool StoreDefinitionsDue(const char16_t* path, const ScheduleTime& due) {
  ConfigFile file(path, "r+b");
  const bool done = WriteTime(file, kDefinitionsDueOffset, due);
  return Finish(file, done);
}

bool StoreScanJobEnd(const char16_t* path, SettingsMirror* mirror, const char16_t* lastScanText,
                     const ScheduleTime* scanTime) {
  // Clearing first means `lastScanText` must not point into this mirror, or it would be emptied
  // before it is copied.
  std::memset(mirror->lastScanText, 0, sizeof mirror->lastScanText);
  for (size_t i = 0; lastScanText && i + 1 < kLastScanTextUnits && lastScanText[i]; ++i) {
    mirror->lastScanText[i] = lastScanText[i];
  }
  if (scanTime) mirror->scanTime = *scanTime;
  ConfigFile file(path, "r+b");
  // Written from the mirror's copy, which is already cut, so memory and file hold the same text.
  bool done = WriteLastScanText(file, mirror->lastScanText);
  // WriteTime stands to the left of && so that it runs even when the text could not be written.
  if (scanTime) done = WriteTime(file, kScanScheduleOffset, *scanTime) && done;
  return Finish(file, done);
}
