// Walks the files and folders named on a command line: regular files are
// handed to a visitor, folders are entered depth-first with their entries
// in name order. Links and special files met inside a folder are skipped
// (a link named on the command line is followed).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct PathWalkCounts {
  size_t folders = 0;
  size_t errors = 0;
};

class CPathVisitor {
 public:
  virtual ~CPathVisitor() = default;
  virtual void VisitFile(const std::string& path) = 0;
  // A path that could not be read; the walk goes on.
  virtual void ReportError(const std::string& path, const std::string& what) = 0;
};

PathWalkCounts WalkPaths(const std::vector<std::string>& paths, CPathVisitor& visitor);
