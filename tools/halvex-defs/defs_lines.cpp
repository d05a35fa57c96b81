/*
 * Converts between definition records and their text lines, and holds the name check that parsing
 * shares with the command line. Parsing leaves the record alone until both hex fields are valid,
 * then fills it and lets the name check decide, so a refused name still leaves a changed record.
 */
#include "tools/halvex-defs/defs_lines.h"

#include <cstdio>

#include "shared/text/utf.h"

namespace {

// Demands the exact digit count; with at most 8 digits the shifts cannot overflow 32 bits. "1a2B"
// with 4 digits gives 0x1A2B.
bool ParseHex(const std::string& text, size_t digits, uint32_t* value) {
  if (text.size() != digits) return false;
  uint32_t v = 0;
  for (const char c : text) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else return false;
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  *value = v;
  return true;
}

}  // namespace

std::string FormatSignatureLine(const virusdb::DefinitionRecord& record) {
  char head[32];
  snprintf(head, sizeof head, "%08X %04X ", record.key, record.check);
  return head + halvex::Utf16ToUtf8(record.description);
}

bool CheckName(const std::u16string& name, std::string* error) {
  if (name.empty()) {
    *error = "the detection name is empty";
  } else if (name.size() > kMaxNameUnits) {
    *error = "the detection name has " + std::to_string(name.size()) + " UTF-16 units; at most " +
             std::to_string(kMaxNameUnits) + " fit";
  } else if (name.find(u"</D>") != std::u16string::npos || name.find_first_of(u"\r\n") != std::u16string::npos) {
    *error = "the detection name may hold neither \"</D>\" nor a line break";
  } else {
    return true;
  }
  return false;
}

bool ParseSignatureLine(const std::string& line, virusdb::DefinitionRecord* record, std::string* error) {
  std::string text = line;
  // Lines from CR LF text keep their '\r', which the name check would refuse as a line break.
  if (!text.empty() && text.back() == '\r') text.pop_back();
  const size_t first = text.find(' ');
  // Only the first two blanks separate fields, so the name may contain blanks itself.
  const size_t second = first == std::string::npos ? std::string::npos : text.find(' ', first + 1);
  uint32_t key = 0, check = 0;
  if (second == std::string::npos || !ParseHex(text.substr(0, first), 8, &key) ||
      !ParseHex(text.substr(first + 1, second - first - 1), 4, &check)) {
    *error = "expected \"KKKKKKKK CCCC NAME\" (8 and 4 hex digits)";
    return false;
  }
  record->key = key;
  record->check = static_cast<uint16_t>(check);
  record->description = halvex::Utf8ToUtf16(text.substr(second + 1));
  return CheckName(record->description, error);
}
