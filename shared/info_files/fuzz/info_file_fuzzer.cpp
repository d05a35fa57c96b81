// Feeds arbitrary bytes to the information-file readers as the contents of
// "Public.ini" and "Update.ini", scrambled with the default key and with
// the key that makes the input plain text.
#include <cstdint>
#include <string_view>

#include "shared/info_files/info_files.h"

namespace {

void CheckWidth(const std::u16string& value, size_t width) {
  if (value.size() >= width) __builtin_trap();
}

void Decode(std::string_view bytes, uint8_t key) {
  halvex::PublicInfo public_info;
  halvex::DecodeInfoFile(bytes, key, &public_info);
  CheckWidth(public_info.client_id, halvex::kClientIdUnits);
  halvex::UpdateInfo update;
  halvex::DecodeInfoFile(bytes, key, &update);
  for (const std::u16string* version : {&update.local_definition_version, &update.local_module_version,
                                        &update.ad_version, &update.partner_version, &update.subscribe_info_version}) {
    CheckWidth(*version, halvex::kVersionUnits);
  }
  CheckWidth(update.last_update, halvex::kLastUpdateUnits);
  CheckWidth(update.component_flag, halvex::kComponentFlagUnits);
  if (halvex::DottedVersion(update.local_module_version).size() > 9) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Decode(bytes, 0x5A);
  Decode(bytes, 0);
  return 0;
}
