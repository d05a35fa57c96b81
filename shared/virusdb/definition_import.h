// Filling the definition store from definition scripts: the first build at
// program start and the append of a downloaded script.
//
// The build is one database transaction: a build that dies leaves no store.
// An append runs in short batches that leave the store free in between, so
// that log writes and other imports never wait long behind it; it adds only
// the records the store does not hold yet, so a script whose append was cut
// short (and which is therefore still there) is completed by running it
// again, and two appends at once both finish.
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
// deletes the script. False when the append failed (no store, or the store
// stayed busy); the script is then kept for another try.
bool AppendDefinitions(const wchar_t* path);
#endif

namespace virusdb {

// The same with explicit paths and scrambling byte. A volume is usable when
// it mounts as an existing volume and holds the signature database; any
// other file at volume_path is replaced. A missing script gives an empty
// signature database.
int BuildDefinitionStoreAt(const std::u16string& volume_path, const std::u16string& script_path, uint8_t mask);

// Returns the number of records added (records the store already holds
// are not added again), or -1 when the volume is missing or a batch could
// not be written; the script is deleted unless the answer is -1.
long AppendDefinitionsAt(const std::u16string& volume_path, const std::u16string& script_path, uint8_t mask);

}  // namespace virusdb
