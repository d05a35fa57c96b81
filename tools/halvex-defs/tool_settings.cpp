/*
 * Takes the byte from a default-built ServiceSettings when no path is given and otherwise from the
 * parsed file; a file that cannot be read leaves mask untouched.
 */
#include "tools/halvex-defs/tool_settings.h"

#include "shared/service_settings/portable_file.h"
#include "shared/service_settings/service_settings.h"
#include "shared/text/utf.h"

bool LoadScrambleKey(const std::string& service_ini, uint8_t* mask, std::string* error) {
  if (service_ini.empty()) {
    *mask = halvex::ServiceSettings{}.scramble_key;
    return true;
  }
  std::string text;
  if (!halvex::ReadWholeFile(halvex::Utf8ToUtf16(service_ini).c_str(), 64 * 1024, &text)) {
    *error = service_ini + ": cannot read the settings file";
    return false;
  }
  *mask = halvex::ParseServiceSettings(text).scramble_key;
  return true;
}
