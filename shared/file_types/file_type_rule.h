// Which files a scan selects under the file-types setting.
//
// 200 (executable files) selects a file whose path ends in "exe" or "dll"
// (case ignored, no dot needed) or that is a cabinet (its first four bytes
// are "MSCF"); 201 (all files) selects every file. Any other code acts as
// 200.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

enum : uint32_t {
  kFileTypesExecutable = 200,
  kFileTypesAll = 201,
};

// Bytes a caller reads from the start of a file for the cabinet test.
constexpr size_t kCabinetMagicBytes = 4;

// text ends in lower_suffix (given in lower case), ASCII case ignored.
bool EndsWithIgnoringCase(std::u16string_view text, std::u16string_view lower_suffix);

// The last three characters of path are "exe" or "dll", case ignored.
bool HasExecutableSuffix(std::u16string_view path);

// head holds a file's first size bytes; true when they start with "MSCF".
bool HasCabinetMagic(const uint8_t* head, size_t size);

// Reads up to kCabinetMagicBytes of the file into head; returns the count.
using ReadFileHead = size_t (*)(void* context, uint8_t* head);

// The rule. read_head is called only when the name alone does not decide.
bool FileTypeSelects(uint32_t file_types, std::u16string_view path, ReadFileHead read_head, void* context);
