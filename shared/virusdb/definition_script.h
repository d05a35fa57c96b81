// Definition scripts: UTF-16 little-endian text, every code unit XORed with
// one mask byte, holding "<Count>n</Count>" and then n records
// "<F>key</F><S>check</S><D>description</D>". Tags are searched for, not
// parsed as a grammar; text outside them is ignored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace virusdb {

struct DefinitionRecord {
  uint32_t key = 0;
  uint16_t check = 0;  // low 16 bits of the script's value
  std::u16string description;
};

// XORs the low byte of every code unit of bytes (whole units only) with
// mask and returns the units; a trailing odd byte is dropped.
std::u16string UnscrambleScript(const std::string& bytes, uint8_t mask);
std::string ScrambleScript(std::u16string_view text, uint8_t mask);

// wcstoul-like conversion of the start of text: leading white space, an
// optional sign, for base 16 an optional 0x, then digits up to the first
// character that is not one; saturates at 0xFFFFFFFF.
uint32_t ParseUnsigned(std::u16string_view text, int base);

// Reads the records of an unscrambled script one by one, never past the end
// of the text. The reader keeps a view: text must outlive it.
class CDefinitionScriptReader {
 public:
  explicit CDefinitionScriptReader(std::u16string_view text);

  // Number of records the script announces (0 without a count, or when it
  // is negative).
  uint32_t count() const { return count_; }

  // The next record; false after count records, or at the first record
  // whose tags are not all there.
  bool Next(DefinitionRecord* record);

 private:
  bool FindTagged(std::u16string_view open, std::u16string_view close, std::u16string_view* inner);

  std::u16string_view text_;
  size_t position_ = 0;
  uint32_t count_ = 0;
  uint32_t read_ = 0;
};

// Reads and unscrambles the script file at path; false when it cannot be
// read (the caller then has no records).
bool ReadScriptFile(const char16_t* path, uint8_t mask, std::u16string* text);

// The unscrambled text of a script holding records, one per line. False
// when a description holds "</D>" or a line break, which no reader could
// tell apart from the record's end.
bool FormatScript(const std::vector<DefinitionRecord>& records, std::u16string* text);

}  // namespace virusdb
