// UTF-8 <-> UTF-16 conversion for the portable core.
//
// Text in memory and in the program's files is UTF-16 (char16_t here,
// wchar_t on the Win32 side); the wire, the information files and the
// command lines of the native tools are UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace halvex {

// Malformed UTF-8 sequences become U+FFFD; nothing is dropped silently.
std::u16string Utf8ToUtf16(std::string_view utf8);

// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

// Length of a NUL-terminated UTF-16 text, at most max_units.
size_t U16Length(const char16_t* text, size_t max_units);

}  // namespace halvex

#ifdef _WIN32
// On Windows wchar_t and char16_t are both 16-bit code units.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 wchar_t expected");
inline const char16_t* AsU16(const wchar_t* text) { return reinterpret_cast<const char16_t*>(text); }
inline char16_t* AsU16(wchar_t* text) { return reinterpret_cast<char16_t*>(text); }
inline const wchar_t* AsWide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }
inline wchar_t* AsWide(char16_t* text) { return reinterpret_cast<wchar_t*>(text); }
#endif
