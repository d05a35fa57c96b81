/*
 * Gives the command verbs their common tools: polling for a window, reading a timeout argument,
 * printing UTF-8 and exchanging data with another process through memory allocated there.
 */
#include "platform/programs/hxctl_common.h"

#include <cstdio>

namespace hxctl {

HWND WaitForWindow(const wchar_t* cls, const wchar_t* title, DWORD timeout) {
  const DWORD start = GetTickCount();
  for (;;) {
    HWND window = FindWindowW(cls, title);
    if (window && IsWindowVisible(window)) return window;
    // Tested after the look, so a timeout of 0 still checks once. The unsigned difference stays
    // right when the tick count wraps.
    if (GetTickCount() - start >= timeout) return nullptr;
    Sleep(50);
  }
}

DWORD Timeout(int argc, wchar_t** argv, int index) {
  return argc > index ? static_cast<DWORD>(_wtoi(argv[index])) : kDefaultTimeoutMs;
}

void PrintUtf8(const std::wstring& text) {
  // The length -1 makes the count include the terminating null, so an empty text needs 1 byte.
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(bytes > 0 ? bytes : 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], bytes, nullptr, nullptr);
  printf("%s\n", out.c_str());
}

RemoteBlock::RemoteBlock(HWND owner, SIZE_T bytes) {
  DWORD process_id = 0;
  GetWindowThreadProcessId(owner, &process_id);
  process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, process_id);
  // If either step fails, block_ stays null, ok() is false and both transfers refuse.
  if (process_) block_ = VirtualAllocEx(process_, nullptr, bytes, MEM_COMMIT, PAGE_READWRITE);
  if (block_) bytes_ = bytes;
}

RemoteBlock::~RemoteBlock() {
  // Freeing needs the process handle, so it comes before CloseHandle. MEM_RELEASE requires a size
  // of 0.
  if (block_) VirtualFreeEx(process_, block_, 0, MEM_RELEASE);
  if (process_) CloseHandle(process_);
}

bool RemoteBlock::Write(SIZE_T offset, const void* data, SIZE_T bytes) const {
  // Subtracting avoids overflow in offset + bytes: in a block of 100, offset 90 leaves 10, so 20
  // bytes are refused.
  if (!block_ || offset > bytes_ || bytes > bytes_ - offset) return false;
  return WriteProcessMemory(process_, at(offset), data, bytes, nullptr) != 0;
}

bool RemoteBlock::Read(SIZE_T offset, void* data, SIZE_T bytes) const {
  if (!block_ || offset > bytes_ || bytes > bytes_ - offset) return false;
  return ReadProcessMemory(process_, at(offset), data, bytes, nullptr) != 0;
}

}  // namespace hxctl
