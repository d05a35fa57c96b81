// The floor of a scan on a device: the same kind of walk as the scan job
// that only opens each file, reads 2,048 bytes and closes it.
//   wine_read_floor.exe FOLDER\   prints "files N seconds S"
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

int g_files = 0;
char g_buffer[2048];

void Walk(const std::wstring& folder) {
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW((folder + L"*.*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring path = folder + name;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      Walk(path + L"\\");
      continue;
    }
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) continue;
    DWORD read = 0;
    ReadFile(file, g_buffer, sizeof g_buffer, &read, nullptr);
    CloseHandle(file);
    ++g_files;
  } while (FindNextFileW(find, &entry));
  FindClose(find);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    fwprintf(stderr, L"usage: wine_read_floor FOLDER\\\n");
    return 2;
  }
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  Walk(argv[1]);
  QueryPerformanceCounter(&end);
  printf("files %d seconds %.3f\n", g_files,
         static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart));
  return 0;
}
