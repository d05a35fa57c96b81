/*
 * Turns a list of paths into visitor calls, in an order that does not depend on how a directory
 * happens to list its entries. WalkPaths sorts out each named path with stat, and WalkFolder goes
 * down from a folder with a stack of its own instead of recursion. A folder is listed in full and
 * closed before its entries are visited, so the walk holds one directory open at a time.
 */
#include "tools/halvex-scan/path_walk.h"

#include <dirent.h>
#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>

namespace {

enum class Kind { kFile, kFolder, kOther };

struct Entry {
  std::string name;
  Kind kind;
};

// "a" and "b" give "a/b", "/" and "etc" give "/etc" without a doubled slash, and an empty folder
// gives the bare name.
std::string Join(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

Kind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return Kind::kFile;
  if (S_ISDIR(mode)) return Kind::kFolder;
  return Kind::kOther;
}

// Kind of an entry without following links; the listing's own type when
// it has one, otherwise lstat.
Kind KindOfEntry(const std::string& path, const dirent* d) {
  switch (d->d_type) {
    case DT_REG: return Kind::kFile;
    case DT_DIR: return Kind::kFolder;
    case DT_UNKNOWN: break;
    default: return Kind::kOther;
  }
  struct stat st;
  // An entry that vanished since it was listed becomes kOther, so it is skipped without an error.
  return lstat(path.c_str(), &st) == 0 ? KindOfMode(st.st_mode) : Kind::kOther;
}

bool ListFolder(const std::string& folder, std::vector<Entry>* entries, CPathVisitor& visitor) {
  entries->clear();
  DIR* dir = opendir(folder.c_str());
  if (!dir) {
    visitor.ReportError(folder, strerror(errno));
    return false;
  }
  while (const dirent* d = readdir(dir)) {
    if (strcmp(d->d_name, ".") == 0 || strcmp(d->d_name, "..") == 0) continue;
    entries->push_back({d->d_name, KindOfEntry(Join(folder, d->d_name), d)});
  }
  closedir(dir);
  std::sort(entries->begin(), entries->end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return true;
}

void WalkFolder(const std::string& root, CPathVisitor& visitor, PathWalkCounts* counts) {
  std::vector<std::string> pending{root};
  std::vector<Entry> entries;
  while (!pending.empty()) {
    // Copied, since pop_back destroys the string.
    const std::string folder = pending.back();
    pending.pop_back();
    if (!ListFolder(folder, &entries, visitor)) {
      ++counts->errors;
      continue;
    }
    ++counts->folders;
    // Subfolders pushed from here on belong to this folder. Listed as a, b they are turned into b,
    // a, so back() gives a first and all of a is walked before b.
    const size_t first_sub = pending.size();
    for (const Entry& e : entries) {
      if (e.kind == Kind::kFile) visitor.VisitFile(Join(folder, e.name));
      if (e.kind == Kind::kFolder) pending.push_back(Join(folder, e.name));
    }
    std::reverse(pending.begin() + static_cast<long>(first_sub), pending.end());  // name order on the way down
  }
}

}  // namespace

PathWalkCounts WalkPaths(const std::vector<std::string>& paths, CPathVisitor& visitor) {
  PathWalkCounts counts;
  for (const std::string& path : paths) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
      visitor.ReportError(path, strerror(errno));
      ++counts.errors;
      continue;
    }
    switch (KindOfMode(st.st_mode)) {
      case Kind::kFile: visitor.VisitFile(path); break;
      case Kind::kFolder: WalkFolder(path, visitor, &counts); break;
      case Kind::kOther:
        visitor.ReportError(path, "not a regular file or folder");
        ++counts.errors;
        break;
    }
  }
  return counts;
}
