/*
 * Converts settings between their file bytes and their in-memory form, and holds the tables that
 * give stored option indices a meaning. Times and texts pass through 16-bit little-endian reads
 * and writes at fixed offsets, so host byte order does not matter. An option list points into a
 * static table here and selects a code by position, which makes the order of each table part of
 * the file format. Connections are matched on decoded entries by GUID and name.
 */
#include "shared/settings/settings_layout.h"

#include <cstring>

#include "shared/bytes/bytes.h"

namespace {

using halvex::GetLe16;
using halvex::PutLe16;

// Writes all units, also those after the NUL, so the caller must have initialized the whole field.
void PutText(uint8_t* p, const char16_t* text, size_t units) {
  for (size_t i = 0; i < units; ++i) PutLe16(p + 2 * i, static_cast<uint16_t>(text[i]));
}

// The last unit is overwritten whatever the file holds there, so `units` must be at least 1; a
// name that fills all 128 units keeps its first 127.
void GetText(const uint8_t* p, char16_t* text, size_t units) {
  for (size_t i = 0; i < units; ++i) text[i] = static_cast<char16_t>(GetLe16(p + 2 * i));
  text[units - 1] = 0;
}

const uint32_t kScanFileTypesCodes[] = {kCodeExecutableFiles, kCodeAllFiles};
const uint32_t kHandlingCodes[] = {kCodeManualHandle, kCodeAutoDelete};
const uint32_t kMonitorFileTypesCodes[] = {kCodeMonitorAllFiles, kCodeMonitorExecutableFiles};
const uint32_t kUpdateScheduleCodes[] = {kCodeWeekly, kCodeEvery10Days, kCodeEvery15Days};
const uint32_t kScanScheduleCodes[] = {kCodeScheduleManual, kCodeWeekly, kCodeEvery10Days, kCodeEvery15Days};
const uint32_t kArchivesCodes[] = {kCodeScanWithoutExtracting, kCodeExtractingScan};
const uint32_t kLogSizeCodes[] = {kCodeLog50, kCodeLog100, kCodeLog200};

// Taking the table by array reference lets the count come from its type, so adding a code cannot
// leave a stale count behind.
template <size_t N>
constexpr OptionList MakeList(const uint32_t (&codes)[N]) {
  return OptionList{codes, static_cast<uint32_t>(N)};
}

struct ScheduleDays {
  uint32_t code;
  uint32_t days;
};
const ScheduleDays kScheduleDays[] = {{kCodeWeekly, 7}, {kCodeEvery10Days, 10}, {kCodeEvery15Days, 15}};

}  // namespace

// MakeList is constexpr and the tables are static, so these lists are set up before any dynamic
// initialization and can be used from it.
const OptionList kScanFileTypesOptions = MakeList(kScanFileTypesCodes);
const OptionList kHandlingOptions = MakeList(kHandlingCodes);
const OptionList kMonitorFileTypesOptions = MakeList(kMonitorFileTypesCodes);
const OptionList kUpdateScheduleOptions = MakeList(kUpdateScheduleCodes);
const OptionList kScanScheduleOptions = MakeList(kScanScheduleCodes);
const OptionList kArchivesOptions = MakeList(kArchivesCodes);
const OptionList kLogSizeOptions = MakeList(kLogSizeCodes);

// Expects a code, not a stored index: index 1 means 503 (10 days) in the update list but 502 (7
// days) in the scan list.
uint32_t ScheduleCodeDays(uint32_t code) {
  for (const ScheduleDays& entry : kScheduleDays) {
    if (entry.code == code) return entry.days;
  }
  return 0;
}

void EncodeScheduleTime(const ScheduleTime& time, uint8_t out[kScheduleTimeSize]) {
  PutLe16(out + 0, time.minute);
  PutLe16(out + 2, time.hour);
  PutLe16(out + 4, time.day);
  PutLe16(out + 6, time.month);
  PutLe16(out + 8, time.year);
}

ScheduleTime DecodeScheduleTime(const uint8_t in[kScheduleTimeSize]) {
  ScheduleTime time;
  time.minute = GetLe16(in + 0);
  time.hour = GetLe16(in + 2);
  time.day = GetLe16(in + 4);
  time.month = GetLe16(in + 6);
  time.year = GetLe16(in + 8);
  return time;
}

// Only the year is tested, so the all-zero time that stands for an unreadable field counts as not
// set.
bool ScheduleYearIsSet(const ScheduleTime& time) { return time.year > 1900; }

void EncodeConnectionEntry(const ConnectionEntry& entry, uint8_t out[kConnectionEntrySize]) {
  PutText(out + kConnectionNameOffset, entry.name, kConnectionNameUnits);
  PutText(out + kConnectionKindOffset, entry.kind, kConnectionKindUnits);
  PutText(out + kConnectionProxyOffset, entry.proxy, kConnectionProxyUnits);
  std::memcpy(out + kConnectionGuidOffset, entry.destination, kConnectionGuidSize);
}

void DecodeConnectionEntry(const uint8_t in[kConnectionEntrySize], ConnectionEntry* entry) {
  GetText(in + kConnectionNameOffset, entry->name, kConnectionNameUnits);
  GetText(in + kConnectionKindOffset, entry->kind, kConnectionKindUnits);
  GetText(in + kConnectionProxyOffset, entry->proxy, kConnectionProxyUnits);
  std::memcpy(entry->destination, in + kConnectionGuidOffset, kConnectionGuidSize);
}

void CopyConnectionText(char16_t* field, size_t units, const char16_t* text) {
  size_t i = 0;
  for (; text && i + 1 < units && text[i]; ++i) field[i] = text[i];
  // Filling to the end supplies the NUL and wipes older, longer text; a null `text` arrives here
  // with i at 0 and clears the whole field.
  for (; i < units; ++i) field[i] = 0;
}

namespace {

// Units after a shared NUL are ignored, so leftovers behind the terminator cannot make equal names
// differ.
bool SameText(const char16_t* a, const char16_t* b, size_t units) {
  for (size_t i = 0; i < units; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == 0) return true;
  }
  return true;
}

}  // namespace

bool SameConnection(const ConnectionEntry& a, const ConnectionEntry& b) {
  return std::memcmp(a.destination, b.destination, kConnectionGuidSize) == 0 &&
         SameText(a.name, b.name, kConnectionNameUnits);
}

int FindStoredConnection(const ConnectionEntry* entries, uint32_t count, const ConnectionEntry& stored) {
  for (uint32_t i = 0; i < count; ++i) {
    if (SameConnection(entries[i], stored)) return static_cast<int>(i);
  }
  return -1;
}
