// What hxctl's verbs share: finding a program's windows, printing, and a
// block of another program's memory for the control messages that carry
// pointers the system does not carry across programs.
#pragma once

#include <windows.h>

#include <string>

namespace hxctl {

constexpr DWORD kDefaultTimeoutMs = 10000;

// Polls for a shown top-level window until the timeout (message boxes and
// dialogs have the class "#32770").
HWND WaitForWindow(const wchar_t* cls, const wchar_t* title, DWORD timeout);

// argv[index] as milliseconds, or the default when it is not given.
DWORD Timeout(int argc, wchar_t** argv, int index);

// One line of UTF-8 on standard output, so that the caller reads any text.
void PrintUtf8(const std::wstring& text);

// Writable memory in the program that owns a window, freed on destruction.
class RemoteBlock {
 public:
  RemoteBlock(HWND owner, SIZE_T bytes);
  ~RemoteBlock();
  RemoteBlock(const RemoteBlock&) = delete;
  RemoteBlock& operator=(const RemoteBlock&) = delete;

  bool ok() const { return block_ != nullptr; }
  // The block's address in the other program, at offset bytes in.
  void* at(SIZE_T offset = 0) const { return static_cast<char*>(block_) + offset; }
  LPARAM address() const { return reinterpret_cast<LPARAM>(block_); }

  // Both false when the range does not lie inside the block.
  bool Write(SIZE_T offset, const void* data, SIZE_T bytes) const;
  bool Read(SIZE_T offset, void* data, SIZE_T bytes) const;

 private:
  HANDLE process_ = nullptr;
  void* block_ = nullptr;
  SIZE_T bytes_ = 0;
};

// The verbs that live in files of their own.
int Tree(int argc, wchar_t** argv);
int TreeOpen(int argc, wchar_t** argv);
int Controls(int argc, wchar_t** argv);

}  // namespace hxctl
