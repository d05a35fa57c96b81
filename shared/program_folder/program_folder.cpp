/*
 * Finds the folder part of a path in one pass that remembers the last backslash; folder is emptied
 * first, so later refusals leave it empty.
 */
#include "shared/program_folder/program_folder.h"

size_t ProgramFolderFromPath(const char16_t* path, char16_t* folder, size_t capacity) {
  if (!folder || capacity == 0) return 0;
  folder[0] = 0;
  if (!path) return 0;
  size_t cut = 0;  // characters up to and including the last backslash
  for (size_t i = 0; path[i] != 0; ++i)
    if (path[i] == u'\\') cut = i + 1;
  if (cut == 0 || cut >= capacity) return 0;
  for (size_t i = 0; i < cut; ++i) folder[i] = path[i];
  folder[cut] = 0;
  return cut;
}
