/*
 * Reads the settings file that lies beside the running executable, by joining the program folder
 * and the file name.
 */
#include "shared/program_folder/program_folder.h"
#include "shared/service_settings/service_settings.h"
#include "shared/text/utf.h"

namespace halvex {

ServiceSettings ReadProgramServiceSettings() {
  wchar_t folder[kProgramPathMax] = {};
  GetProgramFolder(folder);
  return ReadServiceSettings(std::u16string(AsU16(folder)) + kServiceSettingsFile);
}

}  // namespace halvex
