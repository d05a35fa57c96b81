/*
 * Defines the counts and the class id text that the library's objects and exports share, and
 * formats its debug lines.
 */
#include "SMSModule/SetupHalvexSMSF/HalvexSMSF/smsf_module.h"

#include <cstdarg>

const wchar_t kRuleClassText[] = L"{3AB4C10E-673C-494c-98A2-CC2E91A48125}";
LONG g_lock_count = 0;
LONG g_object_count = 0;

void DebugLine(const wchar_t* format, ...) {
  wchar_t line[256];
  va_list args;
  va_start(args, format);
  wvsprintfW(line, format, args);
  va_end(args);
  OutputDebugStringW(line);
}
