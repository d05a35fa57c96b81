// Feeds arbitrary bytes to the script reader as a script scrambled with the
// default byte, the one its seed corpus (fuzz/corpus) is in.
#include <cstddef>
#include <cstdint>
#include <string>

#include "shared/service_settings/service_settings.h"
#include "shared/virusdb/definition_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::u16string text = virusdb::UnscrambleScript(bytes, halvex::kDefaultScrambleKey);
  virusdb::CDefinitionScriptReader reader(text);
  virusdb::DefinitionRecord record;
  size_t n = 0;
  while (reader.Next(&record) && n < 1000000) ++n;
  return 0;
}
