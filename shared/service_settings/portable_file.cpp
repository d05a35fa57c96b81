/*
 * Opens, reads, writes, measures and deletes files named by UTF-16 paths. Whole-file reads and
 * writes go through OpenFileU16, which picks the wide or the UTF-8 open call by platform. The
 * other calls use std::filesystem with an error_code, so a failing file system call gives a plain
 * result instead of an exception.
 */
#include "shared/service_settings/portable_file.h"

#include <filesystem>
#include <system_error>

#include "shared/text/utf.h"

namespace halvex {
namespace {

std::filesystem::path PathOf(const char16_t* path) { return std::filesystem::path(std::u16string(path)); }

}  // namespace

FILE* OpenFileU16(const char16_t* path, const char* mode) {
  if (!path || !path[0]) return nullptr;
#ifdef _WIN32
  wchar_t wide_mode[8] = {};
  // Copies at most 7 characters; the zeroed array supplies the terminator.
  for (size_t i = 0; mode[i] && i + 1 < 8; ++i) wide_mode[i] = static_cast<wchar_t>(mode[i]);
  return _wfopen(AsWide(path), wide_mode);
#else
  return fopen(Utf16ToUtf8(path).c_str(), mode);
#endif
}

bool ReadWholeFile(const char16_t* path, size_t max_bytes, std::string* bytes) {
  bytes->clear();
  FILE* file = OpenFileU16(path, "rb");
  if (!file) return false;
  char chunk[16 * 1024];
  bool ok = true;
  for (;;) {
    const size_t n = fread(chunk, 1, sizeof chunk, file);
    if (n == 0) {
      // fread gives 0 both at the end of the file and on an error; ferror tells them apart.
      ok = !ferror(file);
      break;
    }
    // Checked before appending, so bytes never grows past max_bytes; a file of exactly that size
    // is accepted.
    if (bytes->size() + n > max_bytes) {
      ok = false;
      break;
    }
    bytes->append(chunk, n);
  }
  fclose(file);
  if (!ok) bytes->clear();
  return ok;
}

long long FileSizeU16(const char16_t* path) {
  std::error_code ec;
  const auto path_object = PathOf(path);
  if (!std::filesystem::is_regular_file(path_object, ec)) return -1;
  const auto size = std::filesystem::file_size(path_object, ec);
  return ec ? -1 : static_cast<long long>(size);
}

bool FileExistsU16(const char16_t* path) {
  std::error_code ec;
  return std::filesystem::exists(PathOf(path), ec);
}

bool DeleteFileU16(const char16_t* path) {
  std::error_code ec;
  return std::filesystem::remove(PathOf(path), ec);
}

bool WriteWholeFile(const char16_t* path, const std::string& bytes) {
  FILE* file = OpenFileU16(path, "wb");
  if (!file) return false;
  const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose stands first so that it runs even after a short write, and a flush that fails there
  // counts as a failed write.
  return fclose(file) == 0 && written;
}

}  // namespace halvex
