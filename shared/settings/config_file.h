// One open of a settings file by its full UTF-16 path: fixed-offset reads
// and writes of whole fields, each checked against the file's length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

class ConfigFile {
 public:
  // mode: "rb", "r+b" or "w+b".
  ConfigFile(const char16_t* path, const char* mode);
  ~ConfigFile();
  ConfigFile(const ConfigFile&) = delete;
  ConfigFile& operator=(const ConfigFile&) = delete;

  bool is_open() const { return file_ != nullptr; }
  // True when bytes [offset, offset + n) lie inside the file as opened.
  bool Holds(long offset, size_t n) const;

  // Both refuse a field that does not lie wholly inside the file.
  bool Read(long offset, uint8_t* bytes, size_t n);
  bool Write(long offset, const uint8_t* bytes, size_t n);
  bool ReadWord(long offset, uint16_t* word);
  bool WriteWord(long offset, uint16_t word);

  // Writes at the end of the file, which may grow it (for files that are
  // created whole, such as "HXConfig.dat").
  bool Append(const uint8_t* bytes, size_t n);

  // Closes the file; false when a buffered write failed.
  bool Close();

 private:
  std::FILE* file_ = nullptr;
  long size_ = 0;
  bool failed_ = false;
};
