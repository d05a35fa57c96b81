// Filling the definition store from definition scripts: the first build at
// program start and the append of a downloaded script.
//
// Each script is imported in one database transaction, so an import that
// dies midway leaves the store as it was before that script.
#pragma once

#include <cstdint>
#include <string>

enum : int {
  kStorePresent = 200,   // a usable volume existed; nothing done
  kStoreBuilt = 201,     // the volume was built
  kStoreNotBuilt = -1,   // no volume could be created
};

#ifdef _WIN32
// Builds program folder + "HalvexDB.cdb" from program folder + "script.txt"
// when no usable volume exists; the scrambling byte comes from Service.ini.
int BuildDefinitionStore();

// Appends the records of the downloaded script at path to the store and
// deletes the script, whether or not anything was written.
void AppendDefinitions(const wchar_t* path);
#endif

namespace virusdb {

// The same with explicit paths and scrambling byte. A volume is usable when
// it mounts as an existing volume and holds the signature database; any
// other file at volume_path is replaced. A missing script gives an empty
// signature database.
int BuildDefinitionStoreAt(const std::u16string& volume_path, const std::u16string& script_path, uint8_t mask);

// Returns the number of records added, or -1 when the volume is missing or
// the import failed (then nothing of this script was kept). The script is
// deleted in every case.
long AppendDefinitionsAt(const std::u16string& volume_path, const std::u16string& script_path, uint8_t mask);

}  // namespace virusdb
