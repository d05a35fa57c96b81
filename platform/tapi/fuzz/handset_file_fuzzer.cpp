/*
 * Feeds arbitrary bytes to the handset file parser, then looks up a key in each "Line" section
 * found.
 */
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/tapi/handset_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto sections = handset::ParseHandsetFile(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const auto* line : handset::SectionsNamed(sections, "Line")) line->Find("SubscriberNumber");
  return 0;
}
