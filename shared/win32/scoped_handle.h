// Kernel handles (files, processes, threads, snapshots, events) that close
// themselves, so that no path out of a function leaks one. Null and
// INVALID_HANDLE_VALUE both mean "none".
#pragma once

#include <windows.h>

#include "shared/scoped/scoped_resource.h"

struct KernelHandleTraits {
  static HANDLE None() { return nullptr; }
  static bool Valid(HANDLE handle) { return handle && handle != INVALID_HANDLE_VALUE; }
  static void Close(HANDLE handle) { CloseHandle(handle); }
};
using ScopedHandle = ScopedResource<KernelHandleTraits>;

// The two handles CreateProcess hands out, closed together.
struct ScopedProcess {
  ScopedHandle process;
  ScopedHandle thread;
  explicit ScopedProcess(const PROCESS_INFORMATION& info) : process(info.hProcess), thread(info.hThread) {}
};
