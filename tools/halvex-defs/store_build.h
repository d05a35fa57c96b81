// Building a definition store file from a definition script for the native
// tools. The store is built in a work file beside its path and moved into
// place only when it holds every record of the script, so a build that
// fails or is killed never leaves a file at the store's path. A work file
// that a killed build left behind is cleared by the next build of the path.
#pragma once

#include <cstdint>
#include <string>

// False, with the reason in error, when the script cannot be read, holds
// fewer complete records than it announces, a file is at store_path
// already, or the store cannot be built or moved into place.
bool BuildStoreFile(const std::string& script, const std::string& store_path, uint8_t mask, std::string* error);
