// "HXConfig.dat" by path: one 464-byte ConnectionEntry, read whole or not
// at all, written by creating or truncating the file.
#include "shared/settings/config_file.h"
#include "shared/settings/settings_store.h"

bool ReadConnectionFile(const char16_t* path, ConnectionEntry* entry) {
  ConfigFile file(path, "rb");
  uint8_t bytes[kConnectionEntrySize];
  if (!file.Read(0, bytes, sizeof bytes)) return false;
  DecodeConnectionEntry(bytes, entry);
  return true;
}

bool WriteConnectionFile(const char16_t* path, const ConnectionEntry& entry) {
  ConfigFile file(path, "w+b");
  uint8_t bytes[kConnectionEntrySize];
  EncodeConnectionEntry(entry, bytes);
  const bool written = file.Append(bytes, sizeof bytes);
  const bool closed = file.Close();
  return written && closed;
}
