// The event log: the records of the database "LogRecords" on the definition
// store volume, newest first, bounded by a record limit.
//
// The database always ends with one sentinel record, the End Mark, whose
// stamp sorts below every real stamp; its position is the number of log
// records. It is never counted, deleted or shown here.
//
// One lock serializes every operation, so the UI thread, the scan thread
// and the monitor's threads may share the one instance.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/cedb/cedb.h"
#include "shared/virusdb/store_mount.h"

constexpr CEPROPID kLogPropStamp = 0x0000001F;  // text
constexpr CEPROPID kLogPropCode = 0x00010012;   // unsigned 16-bit
constexpr CEPROPID kLogPropText = 0x0002001F;   // text
constexpr char16_t kEndMarkStamp[] = u"0000000000 00000000";
constexpr char16_t kEndMarkText[] = u"End Mark";
constexpr size_t kLogTextMaxChars = 255;
constexpr uint32_t kLogLimitMax = 500;

class CLog {
 public:
  CLog() = default;
  virtual ~CLog();
  CLog(const CLog&) = delete;
  CLog& operator=(const CLog&) = delete;

#ifdef _WIN32
  // Opens program folder + "HalvexDB.cdb".
  int Open();
#endif
  // Mounts the volume (made when missing), opens "LogRecords" on its
  // descending stamp order and counts the records above the End Mark.
  // Returns 0; a failure leaves the log closed with count 0.
  int Open(const char16_t* volume_path);
  // Closes the database and unmounts the volume (the destructor does too).
  void Close();

  // Sets the most records kept and deletes the oldest above it. Above 500:
  // the limit becomes 500, nothing is deleted and the answer is -1.
  int SetLimit(uint32_t limit);
  // Adds a record; when the log is full the oldest goes first. False when
  // nothing was written (no log database, or the store stayed busy); the
  // count then stays and no record was evicted.
  bool Add(const char16_t* stamp, uint16_t code, const char16_t* text);
  // Position 0 is the newest record. The outputs are untouched on failure;
  // texts are cut to the buffer (units, NUL included).
  bool ReadEntry(uint32_t position, char16_t* stamp, size_t stamp_units, uint16_t* code);
  bool ReadText(uint32_t position, char16_t* text, size_t text_units);
  // Deletes every log record; the End Mark stays.
  void Clear();
  uint32_t GetCount();
  uint32_t GetLimit();

 private:
  void CloseLocked();
  bool EndMarkPosition(uint32_t* position, CEOID* oid);
  bool DeleteOldest();
  bool DeleteOldestRecords(uint32_t how_many);
  bool SeekRecord(uint32_t position);

  uint32_t limit_ = 0;
  uint32_t count_ = 0;
  virusdb::CStoreMount store_;
  std::mutex lock_;
};
