// WinINet handles (the session of InternetOpen, a connection, a request)
// that close themselves with InternetCloseHandle.
#pragma once

#include <windows.h>
#include <wininet.h>

#include "shared/scoped/scoped_resource.h"

struct InternetHandleTraits {
  static HINTERNET None() { return nullptr; }
  static bool Valid(HINTERNET handle) { return handle != nullptr; }
  static void Close(HINTERNET handle) { InternetCloseHandle(handle); }
};
using ScopedInternetHandle = ScopedResource<InternetHandleTraits>;
