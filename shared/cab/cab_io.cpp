/*
 * Implements cabinet sources and sinks over stdio files and memory. The open functions return null
 * on failure, and otherwise an object that owns its FILE and closes it on destruction. Paths
 * arrive as UTF-16 and are converted for the platform in one place.
 */
#include "shared/cab/cab_io.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "shared/text/utf.h"

namespace halvex::cab {
namespace {

// On Windows wchar_t is 16 bits wide, so units are copied one for one; elsewhere the path becomes
// UTF-8.
std::filesystem::path NativePath(const std::u16string& path) {
#ifdef _WIN32
  return std::filesystem::path(std::wstring(path.begin(), path.end()));
#else
  return std::filesystem::path(Utf16ToUtf8(path));
#endif
}

FILE* OpenStdioFile(const std::u16string& path, const char* mode) {
#ifdef _WIN32
  const std::wstring wide_mode(mode, mode + std::strlen(mode));
  return _wfopen(NativePath(path).c_str(), wide_mode.c_str());
#else
  return std::fopen(NativePath(path).c_str(), mode);
#endif
}

class FileSource : public CabSource {
 public:
  FileSource(FILE* file, uint64_t size) : file_(file), size_(size) {}
  ~FileSource() override { std::fclose(file_); }
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* out, size_t n) override {
    // Written as a subtraction so a huge n cannot wrap: with size 10 and offset 8, n = 3 fails
    // because only 2 bytes remain.
    if (offset > size_ || n > size_ - offset) return false;
    if (n == 0) return true;
#ifdef _WIN32
    // Windows long is 32 bits, so plain fseek could not reach past 2 GiB.
    if (_fseeki64(file_, static_cast<long long>(offset), SEEK_SET) != 0) return false;
#else
    if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
#endif
    return std::fread(out, 1, n, file_) == n;
  }

 private:
  FILE* file_;
  uint64_t size_;
};

class FileSink : public CabSink {
 public:
  explicit FileSink(FILE* file) : file_(file) {}
  ~FileSink() override { Close(); }
  bool Write(const uint8_t* data, size_t n) override {
    return file_ != nullptr && (n == 0 || std::fwrite(data, 1, n, file_) == n);
  }
  bool Close() override {
    if (file_ == nullptr) return false;
    // fclose flushes buffered bytes, so a late write error can first show up here. Clearing file_
    // keeps the destructor from closing it again.
    const bool ok = std::fclose(file_) == 0;
    file_ = nullptr;
    return ok;
  }

 private:
  FILE* file_;
};

}  // namespace

// The bytes are borrowed, so the caller's buffer must outlive the source.
bool MemorySource::ReadAt(uint64_t offset, void* out, size_t n) {
  if (offset > size_ || n > size_ - offset) return false;
  if (n != 0) std::memcpy(out, data_ + offset, n);
  return true;
}

bool MemorySink::Write(const uint8_t* data, size_t n) {
  bytes_.insert(bytes_.end(), data, data + n);
  return true;
}

std::unique_ptr<CabSource> OpenFileSource(const std::u16string& path) {
  std::error_code ec;
  const auto native = NativePath(path);
  // Folders and missing paths are turned away here; the error_code overloads report failure
  // without throwing.
  if (!std::filesystem::is_regular_file(native, ec)) return nullptr;
  const uint64_t size = std::filesystem::file_size(native, ec);
  if (ec) return nullptr;
  FILE* file = OpenStdioFile(path, "rb");
  if (file == nullptr) return nullptr;
  return std::make_unique<FileSource>(file, size);
}

std::unique_ptr<CabSink> CreateFileSink(const std::u16string& path) {
  FILE* file = OpenStdioFile(path, "w+b");
  if (file == nullptr) return nullptr;
  return std::make_unique<FileSink>(file);
}

bool CreateFolder(const std::u16string& path) {
  std::error_code ec;
  const auto native = NativePath(path);
  std::filesystem::create_directory(native, ec);
  // create_directory returns false for a folder that already exists, so the answer comes from this
  // check instead.
  return std::filesystem::is_directory(native, ec);
}

bool RemoveFile(const std::u16string& path) {
  std::error_code ec;
  return std::filesystem::remove(NativePath(path), ec);
}

}  // namespace halvex::cab
