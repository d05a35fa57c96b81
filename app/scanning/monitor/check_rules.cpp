/*
 * Turns the monitor's setting into the shared file-type rule's own, and derives a second path from
 * a first by cutting text; neither function keeps state between calls.
 */
#include "app/scanning/monitor/check_rules.h"

namespace monitor {

bool MonitorSelectsByName(uint32_t monitor_types, std::u16string_view path) {
  return FileTypeSelects(monitor_types == kMonitorAllFiles ? kFileTypesAll : kFileTypesExecutable, path, nullptr,
                         nullptr);
}

std::u16string UAContentsTwin(std::u16string_view path) {
  if (path.find(u"UAContents") == std::u16string_view::npos) return u"";
  // The cut is at the last backslash wherever the match was: "\a\UAContents" gives "\a.dat".
  const size_t slash = path.rfind(u'\\');
  if (slash == std::u16string_view::npos) return u"";
  return std::u16string(path.substr(0, slash)) + u".dat";
}

}  // namespace monitor
