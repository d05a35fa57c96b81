// The real-time check's rules that need no file system: which files the
// monitor file-types setting selects, and the ".dat" twin of a file in a
// "UAContents" folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shared/file_types/file_type_rule.h"

namespace monitor {

// Monitor file types: 600 every file, 601 executables and cabinets (any
// other code acts as 601).
enum : uint32_t {
  kMonitorAllFiles = 600,
  kMonitorExecutables = 601,
};

// The scan's file-type rule under the monitor's codes, as far as the name
// decides: true for every file under 600 and for names ending in "exe" or
// "dll" under 601. Under 601 a cabinet of any name is selected too, which
// only its first bytes tell.
bool MonitorSelectsByName(uint32_t monitor_types, std::u16string_view path);

// For a path holding "UAContents": the path cut at its last "\" with ".dat"
// appended (the file a browser keeps beside the folder of a download);
// empty for any other path.
std::u16string UAContentsTwin(std::u16string_view path);

}  // namespace monitor
