#include <windows.h>

#include "shared/program_folder/program_folder.h"
#include "shared/text/utf.h"

int GetProgramFolder(wchar_t* folder) {
  if (!folder) return 0;
  folder[0] = 0;
  // One unit more than allowed, to tell a path that was cut off.
  wchar_t path[kProgramPathMax + 1];
  const DWORD n = GetModuleFileNameW(nullptr, path, kProgramPathMax + 1);
  if (n == 0 || n > kProgramPathMax - 1) return 0;
  path[n] = 0;
  return static_cast<int>(ProgramFolderFromPath(AsU16(path), AsU16(folder), kProgramPathMax));
}
