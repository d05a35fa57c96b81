// The program-folder forms of the definition import.
#include "shared/program_folder/program_folder.h"
#include "shared/service_settings/service_settings.h"
#include "shared/text/utf.h"
#include "shared/virusdb/definition_import.h"
#include "shared/virusdb/store_schema.h"

namespace {

std::u16string ProgramFolder() {
  wchar_t folder[kProgramPathMax] = {};
  GetProgramFolder(folder);
  return std::u16string(AsU16(folder));
}

}  // namespace

int BuildDefinitionStore() {
  const std::u16string folder = ProgramFolder();
  const uint8_t mask = halvex::ReadProgramServiceSettings().scramble_key;
  // The names are joined to the folder without adding a separator, so the strings must already
  // contain it.
  return virusdb::BuildDefinitionStoreAt(folder + virusdb::kVolumeFileName, folder + virusdb::kScriptFileName, mask);
}

bool AppendDefinitions(const wchar_t* path) {
  if (!path) return false;
  const uint8_t mask = halvex::ReadProgramServiceSettings().scramble_key;
  // A count of 0 is still success: a script whose records are all held already gives true, and
  // only -1 gives false.
  return virusdb::AppendDefinitionsAt(ProgramFolder() + virusdb::kVolumeFileName, AsU16(path), mask) >= 0;
}
