// File access by UTF-16 path on both trees (the Windows wide-character
// functions there, the UTF-8 path natively), for the portable core.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace halvex {

// The separator of the paths these functions take.
#ifdef _WIN32
constexpr char16_t kPathSeparator = u'\\';
#else
constexpr char16_t kPathSeparator = u'/';
#endif

// fopen with a UTF-16 path; null when the file cannot be opened.
FILE* OpenFileU16(const char16_t* path, const char* mode);

// Reads the whole file when it exists and holds at most max_bytes.
bool ReadWholeFile(const char16_t* path, size_t max_bytes, std::string* bytes);

// Size in bytes of the file at path, or -1 when there is none.
long long FileSizeU16(const char16_t* path);

bool FileExistsU16(const char16_t* path);
bool DeleteFileU16(const char16_t* path);
bool WriteWholeFile(const char16_t* path, const std::string& bytes);

}  // namespace halvex
