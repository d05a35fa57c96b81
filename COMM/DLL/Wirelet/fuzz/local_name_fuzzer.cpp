// Whatever a server sends as a file name, the local name is one plain name
// inside the download folder, or refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "COMM/DLL/Wirelet/boundary/local_name.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string server;
  for (size_t i = 0; i + 1 < size; i += 2) server.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  std::u16string name;
  const bool ok = wirelet::PlainLocalName(server, 128, &name);
  if (!ok) {
    if (!name.empty()) std::abort();
    return 0;
  }
  if (name.empty() || name.size() > 127 || name == u"." || name == u"..") std::abort();
  for (char16_t c : name) {
    if (c == u'\\' || c == u'/' || c == u':' || c < 0x20) std::abort();
  }
  if (!wirelet::IsPlainFileName(name, 128)) std::abort();
  return 0;
}
