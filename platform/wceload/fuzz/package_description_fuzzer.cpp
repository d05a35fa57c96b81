// Feeds arbitrary bytes to the package description reader.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/wceload/package_description.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  halvex::wceload::PackageDescription description;
  std::string error;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  halvex::wceload::ParsePackageDescription(text, u"", &description, &error);
  halvex::wceload::ParsePackageDescription(text, u"\\Storage Card", &description, &error);
  return 0;
}
