// Feeds arbitrary bytes to the script reader as a scrambled script.
#include <cstddef>
#include <cstdint>
#include <string>

#include "shared/virusdb/definition_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::u16string text = virusdb::UnscrambleScript(bytes, 0x5A);
  virusdb::CDefinitionScriptReader reader(text);
  virusdb::DefinitionRecord record;
  size_t n = 0;
  while (reader.Next(&record) && n < 1000000) ++n;
  return 0;
}
