// The byte source a cabinet is read from and the byte sink a member or a
// rewritten cabinet is written to. Files and memory buffers both serve, so
// the parsers can be driven by a fuzzer as well as by the scanner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace halvex::cab {

class CabSource {
 public:
  virtual ~CabSource() = default;
  virtual uint64_t Size() const = 0;
  // Reads exactly n bytes at offset; false (and nothing promised about out)
  // when any of them lies past the end or the read fails.
  virtual bool ReadAt(uint64_t offset, void* out, size_t n) = 0;
};

class CabSink {
 public:
  virtual ~CabSink() = default;
  virtual bool Write(const uint8_t* data, size_t n) = 0;
  // Flushes and releases the sink; false when anything written was lost.
  virtual bool Close() { return true; }
};

class MemorySource : public CabSource {
 public:
  MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* out, size_t n) override;

 private:
  const uint8_t* data_;
  size_t size_;
};

class MemorySink : public CabSink {
 public:
  bool Write(const uint8_t* data, size_t n) override;
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Opens a file for binary reading; null when it cannot be opened.
std::unique_ptr<CabSource> OpenFileSource(const std::u16string& path);

// Creates (truncating) a file for binary writing; null when it cannot be.
std::unique_ptr<CabSink> CreateFileSink(const std::u16string& path);

// Creates one folder level (like CreateDirectoryW); true when it exists after.
bool CreateFolder(const std::u16string& path);
bool RemoveFile(const std::u16string& path);

}  // namespace halvex::cab
