// Decoding of the option words into the in-memory mirror, and the start-up
// read of "Config.dat".
#include <cstring>

#include "shared/settings/config_file.h"
#include "shared/settings/settings_store.h"

// The four-bit fields can hold 0 to 15 while their lists have two choices, hence Normalize; the
// one-bit flags need no check. For example, 0xE010 gives handling 1, all three flags 1 and the
// other two indices 0.
void DecodeWord0(uint16_t word, SettingsMirror* mirror) {
  mirror->scanFileTypes = kScanFileTypesOptions.Normalize(kScanFileTypesField.Get(word));
  mirror->handling = kHandlingOptions.Normalize(kHandlingField.Get(word));
  mirror->monitorFileTypes = kMonitorFileTypesOptions.Normalize(kMonitorFileTypesField.Get(word));
  mirror->firstRun = kFirstRunField.Get(word);
  mirror->protection = kProtectionField.Get(word);
  mirror->startAtPowerOn = kStartAtPowerOnField.Get(word);
}

// Even the two-bit fields can exceed their lists: a stored log size of 3 becomes 0. The word
// 0x5121 decodes to update schedule 1, scan schedule 2, archives 1, log size 1 and scan handling
// 1.
void DecodeWord1(uint16_t word, SettingsMirror* mirror) {
  mirror->updateSchedule = kUpdateScheduleOptions.Normalize(kUpdateScheduleField.Get(word));
  mirror->scanSchedule = kScanScheduleOptions.Normalize(kScanScheduleField.Get(word));
  mirror->archives = kArchivesOptions.Normalize(kArchivesField.Get(word));
  mirror->logSize = kLogSizeOptions.Normalize(kLogSizeField.Get(word));
  mirror->scanHandling = kHandlingOptions.Normalize(kScanHandlingField.Get(word));
}

namespace {

// A field that the file does not hold reads as zero.
uint16_t ReadWordOrZero(ConfigFile& file, long offset) {
  uint16_t word = 0;
  return file.ReadWord(offset, &word) ? word : 0;
}

// A failed read gives the default time, whose year 0 counts as no schedule.
ScheduleTime ReadTimeOrZero(ConfigFile& file, long offset) {
  uint8_t bytes[kScheduleTimeSize];
  if (!file.Read(offset, bytes, sizeof bytes)) return ScheduleTime();
  return DecodeScheduleTime(bytes);
}

void ReadLastScanText(ConfigFile& file, char16_t* text) {
  uint8_t bytes[kLastScanTextUnits * 2];
  // Cleared before the read, so that the early return below leaves an empty text.
  std::memset(text, 0, kLastScanTextUnits * sizeof(char16_t));
  if (!file.Read(kLastScanTextOffset, bytes, sizeof bytes)) return;
  for (size_t i = 0; i < kLastScanTextUnits; ++i) {
    text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  text[kLastScanTextUnits - 1] = 0;
}

// Works on the raw word, not on the mirror, so an index outside its list survives: 0xE050 becomes
// 0xC050 although the mirror shows handling 0. With the bit already clear nothing is written.
void ClearFirstRunInFile(ConfigFile& file, uint16_t word0) {
  if (kFirstRunField.Get(word0)) file.WriteWord(kWord0Offset, kFirstRunField.Set(word0, 0));
}

}  // namespace

bool LoadSettingsAtStartup(const char16_t* path, SettingsMirror* mirror) {
  *mirror = SettingsMirror();
  ConfigFile file(path, "r+b");
  if (!file.is_open()) return false;
  // An unreadable word counts as 0, so its first-run bit is clear and the clearing step below
  // writes nothing.
  const uint16_t word0 = ReadWordOrZero(file, kWord0Offset);
  DecodeWord0(word0, mirror);
  ClearFirstRunInFile(file, word0);
  DecodeWord1(ReadWordOrZero(file, kWord1Offset), mirror);
  mirror->scanTime = ReadTimeOrZero(file, kScanScheduleOffset);
  mirror->updateTime = ReadTimeOrZero(file, kUpdateScheduleOffset);
  ReadLastScanText(file, mirror->lastScanText);
  file.Close();
  // True says only that the file opened; fields that could not be read are zero in the mirror.
  return true;
}

bool ReadDefinitionsDue(const char16_t* path, ScheduleTime* due) {
  ConfigFile file(path, "rb");
  uint8_t bytes[kScheduleTimeSize];
  if (!file.Read(kDefinitionsDueOffset, bytes, sizeof bytes)) return false;
  *due = DecodeScheduleTime(bytes);
  return true;
}
