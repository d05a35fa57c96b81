/*
 * Joins input bytes in pairs, low byte first, into a UTF-16 URL for SplitUrl; an odd last byte is
 * dropped.
 */
#include <cstddef>
#include <cstdint>
#include <string>

#include "COMM/DLL/Wirelet/transport/url_parts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string url(size / 2, u'\0');
  for (size_t i = 0; i < url.size(); ++i) url[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  char16_t host[wirelet::kHostUnits];
  char16_t path[wirelet::kPathUnits];
  uint16_t port = 0;
  wirelet::SplitUrl(url.c_str(), host, &port, path);
  return 0;
}
