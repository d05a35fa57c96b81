// Byte layouts of the two settings files of the program folder.
//
// "Config.dat" (74 bytes, little-endian, no header or checksum):
//   0  word 0: options        2  word 1: options
//   4  scan schedule time     14 update schedule time     24 definitions-due time
//   34 last-scan text: 20 UTF-16 units, NUL-terminated within the field
// "HXConfig.dat": one ConnectionEntry of 464 bytes.
//
// Every field is read and written bytewise at its fixed offset; nothing here
// casts a structure over file bytes.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Config.dat -------------------------------------------------------------

constexpr size_t kConfigFileSize = 74;
constexpr long kWord0Offset = 0;
constexpr long kWord1Offset = 2;
constexpr long kScanScheduleOffset = 4;
constexpr long kUpdateScheduleOffset = 14;
constexpr long kDefinitionsDueOffset = 24;
constexpr long kLastScanTextOffset = 34;
constexpr size_t kLastScanTextUnits = 20;

// Minute, hour, day, month, year: five unsigned 16-bit values, no seconds.
struct ScheduleTime {
  uint16_t minute = 0;
  uint16_t hour = 0;
  uint16_t day = 0;
  uint16_t month = 0;
  uint16_t year = 0;
};
constexpr size_t kScheduleTimeSize = 10;

void EncodeScheduleTime(const ScheduleTime& time, uint8_t out[kScheduleTimeSize]);
ScheduleTime DecodeScheduleTime(const uint8_t in[kScheduleTimeSize]);
// A scan or update schedule time with a year of 1900 or less means "no
// schedule yet".
bool ScheduleYearIsSet(const ScheduleTime& time);

// A bit field of an option word: `width` bits starting at `shift`.
struct WordField {
  unsigned shift;
  unsigned width;
  uint16_t Mask() const { return static_cast<uint16_t>(((1u << width) - 1u) << shift); }
  uint32_t Get(uint16_t word) const { return (word & Mask()) >> shift; }
  // Replaces this field's bits only; a value wider than the field is cut to it.
  uint16_t Set(uint16_t word, uint32_t value) const {
    return static_cast<uint16_t>((word & ~Mask()) | ((value << shift) & Mask()));
  }
};

// Word 0.
constexpr WordField kScanFileTypesField{0, 4};
constexpr WordField kHandlingField{4, 4};  // real-time checks: monitor and incoming messages
constexpr WordField kMonitorFileTypesField{8, 4};
constexpr WordField kFirstRunField{13, 1};
constexpr WordField kProtectionField{14, 1};
constexpr WordField kStartAtPowerOnField{15, 1};
// Word 1.
constexpr WordField kUpdateScheduleField{0, 4};
constexpr WordField kScanScheduleField{4, 4};
constexpr WordField kArchivesField{8, 4};
constexpr WordField kLogSizeField{12, 2};
constexpr WordField kScanHandlingField{14, 2};

// ---- option codes -------------------------------------------------------------
//
// Options are stored as the index of the choice in a fixed list; code that
// acts on an option maps the index to its code and compares codes.

enum OptionCode : uint32_t {
  kCodeExecutableFiles = 200,
  kCodeAllFiles = 201,
  kCodeScanWithoutExtracting = 300,
  kCodeExtractingScan = 301,
  kCodeManualHandle = 400,
  kCodeAutoDelete = 401,
  kCodeScheduleManual = 500,
  kCodeWeekly = 502,
  kCodeEvery10Days = 503,
  kCodeEvery15Days = 504,
  kCodeMonitorAllFiles = 600,
  kCodeMonitorExecutableFiles = 601,
  kCodeLog50 = 50,
  kCodeLog100 = 100,
  kCodeLog200 = 200,
};

struct OptionList {
  const uint32_t* codes;
  uint32_t count;
  // The code of a stored index; an index outside the list counts as its
  // first choice (index 0).
  uint32_t Code(uint32_t index) const { return codes[index < count ? index : 0]; }
  uint32_t Normalize(uint32_t index) const { return index < count ? index : 0; }
};

extern const OptionList kScanFileTypesOptions;     // 200, 201
extern const OptionList kHandlingOptions;          // 400, 401 (both handling options)
extern const OptionList kMonitorFileTypesOptions;  // 600, 601
extern const OptionList kUpdateScheduleOptions;    // 502, 503, 504 (no "Manual")
extern const OptionList kScanScheduleOptions;      // 500, 502, 503, 504
extern const OptionList kArchivesOptions;          // 300, 301
extern const OptionList kLogSizeOptions;           // 50, 100, 200

// Days between scheduled runs for a schedule code: 7, 10, 15; 0 for "Manual"
// or any other code.
uint32_t ScheduleCodeDays(uint32_t code);

// ---- HXConfig.dat: ConnectionEntry ------------------------------------------

constexpr size_t kConnectionNameUnits = 128;
constexpr size_t kConnectionKindUnits = 32;
constexpr size_t kConnectionProxyUnits = 64;
constexpr size_t kConnectionGuidSize = 16;
constexpr size_t kConnectionEntrySize = 464;
constexpr size_t kConnectionNameOffset = 0;
constexpr size_t kConnectionKindOffset = 256;
constexpr size_t kConnectionProxyOffset = 320;
constexpr size_t kConnectionGuidOffset = 448;

// One data connection: the destination's description, the kind ("CMWAP",
// "CMNET" or empty), the HTTP proxy ("host:port" or empty) and the
// destination network GUID as the connection manager gives it (16 bytes in
// its in-memory order). Texts are NUL-terminated within their fields.
struct ConnectionEntry {
  char16_t name[kConnectionNameUnits];
  char16_t kind[kConnectionKindUnits];
  char16_t proxy[kConnectionProxyUnits];
  uint8_t destination[kConnectionGuidSize];
};
static_assert(sizeof(ConnectionEntry) == kConnectionEntrySize, "ConnectionEntry is the 464-byte record");

void EncodeConnectionEntry(const ConnectionEntry& entry, uint8_t out[kConnectionEntrySize]);
// The last unit of every text field is forced to NUL, so a record from the
// file can always be used as NUL-terminated text.
void DecodeConnectionEntry(const uint8_t in[kConnectionEntrySize], ConnectionEntry* entry);

// Copies text into a field of `units` units, cut to fit and NUL-terminated.
void CopyConnectionText(char16_t* field, size_t units, const char16_t* text);

// True when both entries have the same destination GUID and the same name
// (exact, case-sensitive).
bool SameConnection(const ConnectionEntry& a, const ConnectionEntry& b);

// The index of the first entry that is the same connection as `stored`, or
// -1 when there is none.
int FindStoredConnection(const ConnectionEntry* entries, uint32_t count, const ConnectionEntry& stored);
