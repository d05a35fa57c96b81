/*
 * Converts between scrambled script bytes, UTF-16 text and signature records. For reading,
 * ReadScriptFile unscrambles a whole file, the reader's constructor takes the record count from
 * the text, and repeated Next calls move one shared position forward through the tagged fields.
 * For writing, FormatScript produces the text and ScrambleScript its bytes.
 */
#include "shared/virusdb/definition_script.h"

#include <cstdio>

#include "shared/service_settings/portable_file.h"

namespace virusdb {
namespace {

// Scripts are read into memory whole; anything larger is not a script.
constexpr size_t kMaxScriptBytes = 256u * 1024 * 1024;

constexpr char16_t kCountOpen[] = u"<Count>";
constexpr char16_t kCountClose[] = u"</Count>";
constexpr char16_t kKeyOpen[] = u"<F>";
constexpr char16_t kKeyClose[] = u"</F>";
constexpr char16_t kCheckOpen[] = u"<S>";
constexpr char16_t kCheckClose[] = u"</S>";
constexpr char16_t kDescriptionOpen[] = u"<D>";
constexpr char16_t kDescriptionClose[] = u"</D>";

bool IsSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

int DigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'z') return c - u'a' + 10;
  if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
  // 99 is at or above the bases used here, so the digit >= base test in ParseUnsigned stops at
  // such a character.
  return 99;
}

bool IsNegative(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  return i < text.size() && text[i] == u'-';
}

// Writes the most significant digit first and pads with zeros: 0x1A with 4 digits gives 001A.
void AppendHex(uint32_t value, int digits, std::u16string* out) {
  static const char kDigits[] = "0123456789ABCDEF";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out->push_back(kDigits[(value >> shift) & 0xF]);
}

}  // namespace

std::u16string UnscrambleScript(const std::string& bytes, uint8_t mask) {
  // Halving the size drops a trailing odd byte, so the loop never reads past the end.
  std::u16string text(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) {
    // Units are stored low byte first and only the low byte is masked: with mask 0x55 the bytes 69
    // 00 (hex) give 0x3C, which is '<'.
    const unsigned lo = static_cast<uint8_t>(bytes[2 * i]) ^ mask;
    const unsigned hi = static_cast<uint8_t>(bytes[2 * i + 1]);
    text[i] = static_cast<char16_t>((hi << 8) | lo);
  }
  return text;
}

std::string ScrambleScript(std::u16string_view text, uint8_t mask) {
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (const char16_t unit : text) {
    bytes.push_back(static_cast<char>((unit & 0xFF) ^ mask));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

// Skips leading blanks, takes an optional sign and stops at the first character that is no digit
// of base. Text without digits gives 0, "-1" wraps to 0xFFFFFFFF, and a value too large gives
// 0xFFFFFFFF whatever its sign.
uint32_t ParseUnsigned(std::u16string_view text, int base) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  // The prefix is skipped only when a hex digit follows it; in "0xZ" the 0 is the number and the x
  // ends it.
  if (base == 16 && i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X') &&
      i + 2 < text.size() && DigitValue(text[i + 2]) < 16) {
    i += 2;
  }
  uint64_t value = 0;
  bool overflow = false;
  for (; i < text.size(); ++i) {
    const int digit = DigitValue(text[i]);
    if (digit >= base) break;
    value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    if (value > 0xFFFFFFFFu) {
      overflow = true;
      // Clamping at each step keeps the next multiplication within 64 bits, however many digits
      // follow.
      value = 0xFFFFFFFFu;
    }
  }
  if (overflow) return 0xFFFFFFFFu;
  const uint32_t result = static_cast<uint32_t>(value);
  return negative ? static_cast<uint32_t>(0u - result) : result;
}

CDefinitionScriptReader::CDefinitionScriptReader(std::u16string_view text) : text_(text) {
  const size_t open = text_.find(kCountOpen);
  const size_t close = text_.find(kCountClose);
  // sizeof includes the terminating NUL, so this adds 7 units for "<Count>". When the tag is
  // absent the sum is meaningless, but the next line returns before it is used.
  const size_t start = open + (sizeof kCountOpen / 2 - 1);
  if (open == std::u16string_view::npos || close == std::u16string_view::npos || close < start) return;
  const std::u16string_view digits = text_.substr(start, close - start);
  // ParseUnsigned would turn "-1" into 4294967295 records, so a negative count is not stored.
  if (!IsNegative(digits)) count_ = ParseUnsigned(digits, 10);
}

// Finds the next open and close pair from position_ on, skipping whatever lies before it. The
// position moves past the closing tag only on success.
bool CDefinitionScriptReader::FindTagged(std::u16string_view open, std::u16string_view close,
                                         std::u16string_view* inner) {
  const size_t at = text_.find(open, position_);
  if (at == std::u16string_view::npos) return false;
  const size_t start = at + open.size();
  const size_t end = text_.find(close, start);
  if (end == std::u16string_view::npos) return false;
  *inner = text_.substr(start, end - start);
  position_ = end + close.size();
  return true;
}

bool CDefinitionScriptReader::Next(DefinitionRecord* record) {
  // Records beyond the stated count are ignored, while a count that is too high ends at the first
  // field not found.
  if (read_ >= count_) return false;
  std::u16string_view key, check, description;
  // Each search starts where the last one ended, so the fields must come in the order key, check,
  // description.
  if (!FindTagged(kKeyOpen, kKeyClose, &key) || !FindTagged(kCheckOpen, kCheckClose, &check) ||
      !FindTagged(kDescriptionOpen, kDescriptionClose, &description)) {
    read_ = count_;  // an incomplete record ends the script
    return false;
  }
  record->key = ParseUnsigned(key, 16);
  // Only the low 16 bits are kept: "12345" gives 0x2345.
  record->check = static_cast<uint16_t>(ParseUnsigned(check, 16) & 0xFFFF);
  record->description.assign(description.data(), description.size());
  ++read_;
  return true;
}

bool ReadScriptFile(const char16_t* path, uint8_t mask, std::u16string* text) {
  std::string bytes;
  // Cleared before the read, so that a failure leaves no old text behind.
  text->clear();
  if (!halvex::ReadWholeFile(path, kMaxScriptBytes, &bytes)) return false;
  *text = UnscrambleScript(bytes, mask);
  return true;
}

bool FormatScript(const std::vector<DefinitionRecord>& records, std::u16string* text) {
  text->clear();
  char count[16];
  snprintf(count, sizeof count, "%zu", records.size());
  *text += kCountOpen;
  for (const char* p = count; *p; ++p) text->push_back(static_cast<char16_t>(*p));
  *text += kCountClose;
  *text += u"\r\n";
  for (const DefinitionRecord& r : records) {
    // A closing tag inside a description would end it early when read back, so one such record, or
    // one with a line break, refuses the whole script and leaves text empty.
    if (r.description.find(kDescriptionClose) != std::u16string::npos ||
        r.description.find_first_of(u"\r\n") != std::u16string::npos) {
      text->clear();
      return false;
    }
    *text += kKeyOpen;
    AppendHex(r.key, 8, text);
    *text += kKeyClose;
    *text += kCheckOpen;
    AppendHex(r.check, 4, text);
    *text += kCheckClose;
    *text += kDescriptionOpen;
    *text += r.description;
    *text += kDescriptionClose;
    *text += u"\r\n";
  }
  return true;
}

}  // namespace virusdb
