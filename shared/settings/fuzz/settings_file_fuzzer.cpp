// Feeds arbitrary files, of any length, as "Config.dat" and "HXConfig.dat":
// the start-up read, one writer of each kind and the connection record read.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "shared/settings/settings_store.h"

namespace {

// The process id in the name keeps fuzzer processes that run side by side on separate files; the
// string is built once, on the first call.
const std::string& TempFile() {
  static const std::string path = "/tmp/halvex-settings-fuzz-" + std::to_string(getpid());
  return path;
}

void WriteInput(const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(TempFile().c_str(), "wb");
  if (!f) return;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string path(TempFile().begin(), TempFile().end());
  WriteInput(data, size);
  SettingsMirror mirror;
  LoadSettingsAtStartup(path.c_str(), &mirror);
  // These three lists hold two choices each, so an index of 2 or more means Normalize was not
  // applied: a stored 5 has to come out as 0.
  for (uint32_t index : {mirror.scanFileTypes, mirror.handling, mirror.monitorFileTypes}) {
    if (index >= 2) __builtin_trap();
  }
  if (mirror.lastScanText[kLastScanTextUnits - 1] != 0) __builtin_trap();
  StoreLogSize(path.c_str(), &mirror, size % 3);
  StoreScanJobEnd(path.c_str(), &mirror, u"2008-03-06 16:20:05", nullptr);
  ConnectionEntry entry;
  // entry starts uninitialized, so its name is looked at only after the read has reported success.
  if (ReadConnectionFile(path.c_str(), &entry) && entry.name[kConnectionNameUnits - 1] != 0) __builtin_trap();
  unlink(TempFile().c_str());
  return 0;
}
