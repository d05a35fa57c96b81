// "Service.ini": the maker's settings that must not be built into the
// programs (the scrambling byte, the body marker, the server's word and
// address, the key that checks downloaded code).
//
// The file holds UTF-8 lines "Key=Value". Blank lines and lines starting
// with ';' or '#' are ignored, as are unknown keys. A missing file, a
// missing key or a value that does not parse leaves that setting at its
// built-in default.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace halvex {

// Default scrambling byte of definition scripts, service messages and
// information files: 0x5A. Any byte but 0 works; 0 would leave the text as
// it is. A device whose content server uses another value says so in its
// Service.ini.
constexpr uint8_t kDefaultScrambleKey = 0x5A;

struct ServiceSettings {
  uint8_t scramble_key = kDefaultScrambleKey;
  std::string body_marker = "HalvexBodyMark01";     // exactly 16 ASCII characters
  std::string server_word = "HalvexAV";
  std::string server_address = "http://127.0.0.1";  // scheme and host only
  std::string signing_key;                          // empty: nothing verifies
};

// Settings from the text of a Service.ini file.
ServiceSettings ParseServiceSettings(std::string_view text);

// Settings from the file at path (UTF-16); defaults when it cannot be read.
ServiceSettings ReadServiceSettings(const std::u16string& path);

// The name of the file inside the program folder.
constexpr char16_t kServiceSettingsFile[] = u"Service.ini";

#ifdef _WIN32
// Settings of the running program: program folder + "Service.ini".
ServiceSettings ReadProgramServiceSettings();
#endif

}  // namespace halvex
