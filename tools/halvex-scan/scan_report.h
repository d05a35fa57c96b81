// What a scan finds, item by item: detections and errors with the text they
// are shown under, and the counts of the summary.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct ScanCounts {
  size_t scanned = 0;
  size_t found = 0;
  size_t errors = 0;  // files that could not be read

  void Add(const ScanCounts& other) {
    scanned += other.scanned;
    found += other.found;
    errors += other.errors;
  }
};

class CScanReport {
 public:
  virtual ~CScanReport() = default;
  // "SHOWN: NAME FOUND" on standard output.
  virtual void Found(const std::string& shown, const std::string& name) = 0;
  // "SHOWN: WHAT ERROR" on standard error.
  virtual void Error(const std::string& shown, const std::string& what) = 0;
};

// Writes each line as it comes (standard output flushed before an error,
// so the two keep their order on one terminal or file).
class CPrintedReport : public CScanReport {
 public:
  void Found(const std::string& shown, const std::string& name) override;
  void Error(const std::string& shown, const std::string& what) override;
};

// Keeps the lines, in order, to be written later.
class CHeldReport : public CScanReport {
 public:
  void Found(const std::string& shown, const std::string& name) override;
  void Error(const std::string& shown, const std::string& what) override;
  void WriteTo(CScanReport& out) const;
  void Clear() { lines_.clear(); }

 private:
  struct Line {
    bool error;
    std::string shown;
    std::string text;
  };
  std::vector<Line> lines_;
};
