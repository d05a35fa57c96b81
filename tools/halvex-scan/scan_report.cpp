/*
 * Reports that either print a line at once or keep it for a later WriteTo. Kept detections and
 * errors share one list, so their order among each other survives.
 */
#include "tools/halvex-scan/scan_report.h"

#include <cstdio>

void CPrintedReport::Found(const std::string& shown, const std::string& name) {
  printf("%s: %s FOUND\n", shown.c_str(), name.c_str());
}

void CPrintedReport::Error(const std::string& shown, const std::string& what) {
  fflush(stdout);
  fprintf(stderr, "%s: %s ERROR\n", shown.c_str(), what.c_str());
}

void CHeldReport::Found(const std::string& shown, const std::string& name) { lines_.push_back({false, shown, name}); }

void CHeldReport::Error(const std::string& shown, const std::string& what) { lines_.push_back({true, shown, what}); }

// Leaves the lines in place: without Clear, a second call writes them again.
void CHeldReport::WriteTo(CScanReport& out) const {
  for (const Line& line : lines_) {
    if (line.error) {
      out.Error(line.shown, line.text);
    } else {
      out.Found(line.shown, line.text);
    }
  }
}
