#include "shared/ui/resource_text.h"

#include <cstdarg>

// With no buffer LoadString hands out a pointer into the string table. The
// table's entries are counted, not NUL-terminated, so every string of the
// resource libraries ends with an explicit "\0"; an entry without one is
// refused (empty text) rather than read past its end.
const wchar_t* ResourceString(HMODULE module, UINT id) {
  const wchar_t* text = nullptr;
  if (!module) return L"";
  const int length = LoadStringW(module, id, reinterpret_cast<wchar_t*>(&text), 0);
  if (length <= 0 || !text || text[length - 1] != 0) return L"";
  return text;
}

int FormatString(wchar_t* buffer, DWORD units, const wchar_t* format_template, ...) {
  if (!buffer || !units) return 0;
  va_list args;
  va_start(args, format_template);
  const DWORD written = FormatMessageW(FORMAT_MESSAGE_FROM_STRING, format_template, 0, 0, buffer, units, &args);
  va_end(args);
  if (!written) buffer[0] = 0;
  return static_cast<int>(written);
}
