// Reader of "Service.ini".
#include "shared/service_settings/service_settings.h"

#include <cstdio>

#include "shared/service_settings/portable_file.h"

namespace halvex {
namespace {

constexpr size_t kMaxSettingsFileBytes = 64 * 1024;
constexpr size_t kBodyMarkerLength = 16;

std::string_view Trim(std::string_view text) {
  const char* blanks = " \t\r\n";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  // No npos check is needed: first was found, so there is a last one too.
  const size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

// "0".."255" in decimal, or "0x00".."0xFF" in hexadecimal; nothing else.
bool ParseByte(std::string_view text, uint8_t* out) {
  unsigned base = 10;
  // More than 2 characters are required, so a bare "0x" stays decimal and is refused at the 'x'.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return false;
  unsigned value = 0;
  for (const char c : text) {
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return false;
    }
    value = value * base + digit;
    // Checked after each digit, so value cannot pass 255 * 16 + 15 = 4095 and a long text cannot
    // overflow it. Leading zeros do no harm: "0001" gives 1.
    if (value > 255) return false;
  }
  *out = static_cast<uint8_t>(value);
  return true;
}

// Bytes of 0x80 and above are refused whether char is signed (they are below 0x20) or unsigned
// (they are above 0x7E).
bool IsPrintableAscii(std::string_view text) {
  for (const char c : text)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

// Keys must match in exact case. A refused value leaves the setting as it stands, which may be the
// value of an earlier line with the same key.
void ApplySetting(std::string_view key, std::string_view value, ServiceSettings* settings) {
  if (key == "ScrambleKey") {
    // The result can be ignored because ParseByte writes only on success.
    ParseByte(value, &settings->scramble_key);
  } else if (key == "BodyMarker") {
    if (value.size() == kBodyMarkerLength && IsPrintableAscii(value)) settings->body_marker = std::string(value);
  } else if (key == "ServerWord") {
    if (!value.empty()) settings->server_word = std::string(value);
  } else if (key == "ServerAddress") {
    // rfind from position 0 tests for a prefix only; the scheme must be in lower case.
    if (value.rfind("http://", 0) == 0 || value.rfind("https://", 0) == 0) settings->server_address = std::string(value);
  } else if (key == "SigningKey") {
    if (!value.empty()) settings->signing_key = std::string(value);
  }
}

}  // namespace

ServiceSettings ParseServiceSettings(std::string_view text) {
  ServiceSettings settings;
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // UTF-8 mark
  while (!text.empty()) {
    const size_t end = text.find('\n');
    // Without a newline end is npos and substr takes the rest. Trim also removes the '\r' of a
    // CRLF line.
    const std::string_view line = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    // The first '=' splits the line, so a value may itself contain '='.
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    ApplySetting(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)), &settings);
  }
  return settings;
}

ServiceSettings ReadServiceSettings(const std::u16string& path) {
  std::string text;
  // A file over 64 KB is treated like a missing one: none of it is parsed.
  if (!ReadWholeFile(path.c_str(), kMaxSettingsFileBytes, &text)) return ServiceSettings{};
  return ParseServiceSettings(text);
}

}  // namespace halvex
