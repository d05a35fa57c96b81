// Reading every signature record of an existing store volume, in the
// property-0 (key, descending) sort order: for listings and counts. The
// volume is mounted to be read only, so a read-only store file serves.
#pragma once

#include <functional>
#include <string>

#include "shared/virusdb/definition_script.h"

namespace virusdb {

// Calls visit for each record; false when the volume does not mount as an
// existing volume or holds no signature database (nothing is created).
bool ForEachSignature(const std::u16string& volume_path, const std::function<void(const DefinitionRecord&)>& visit);

// Number of signature records (one count query); -1 when not a store.
long long CountSignatures(const std::u16string& volume_path);

}  // namespace virusdb
