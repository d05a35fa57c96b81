/*
 * Decides from the text alone, without touching the disk, which request paths name a fetchable
 * catalog file, and tells a signature's path from that of the file it signs.
 */
#include "tools/halvex-content-server/catalog_files.h"

namespace content_server {

namespace {

const char* const kServedFolders[] = {"tools", "components"};

bool IsSafeSegment(const std::string& segment) {
  if (segment.empty() || segment[0] == '.') return false;
  for (unsigned char c : segment) {
    if (c < 0x20 || c == 0x7F || c == '\\' || c == ':') return false;
  }
  return true;
}

}  // namespace

bool CatalogFileForPath(const std::string& request_path, std::string* relative) {
  if (request_path.size() < 2 || request_path[0] != '/') return false;
  const std::string path = request_path.substr(1);
  const size_t slash = path.find('/');
  if (slash == std::string::npos) return false;
  bool served = false;
  for (const char* folder : kServedFolders) served = served || path.compare(0, slash, folder) == 0;
  if (!served) return false;
  size_t start = 0;
  // The bound includes path.size() so that a trailing slash yields one last, empty segment and is
  // refused: "tools/" has size 6, and the second pass starts at 6.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (!IsSafeSegment(path.substr(start, end - start))) return false;
    start = end + 1;
  }
  *relative = path;
  return true;
}

bool SplitSignaturePath(const std::string& relative, std::string* signed_file) {
  const size_t suffix = sizeof kSignatureSuffix - 1;
  // The strict comparison leaves a bare ".sig" unsplit, as it would name no signed file.
  if (relative.size() > suffix && relative.compare(relative.size() - suffix, suffix, kSignatureSuffix) == 0) {
    *signed_file = relative.substr(0, relative.size() - suffix);
    return true;
  }
  *signed_file = relative;
  return false;
}

}  // namespace content_server
