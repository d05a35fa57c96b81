// The package installer behind \Windows\wceload.exe: installs a cabinet
// whose "_setup.xml" describes it, running the package's setup library
// around the placement, and removes an installed application again.
//
// An installation is all or nothing: the cabinet is unpacked and its
// description checked before anything is placed; a failure while placing
// undoes everything placed so far.
#pragma once

#include <windows.h>

#include <string>

namespace halvex::wceload {

enum class Outcome {
  kDone = 0,
  kCancelled = 1,  // the setup library's hook said no; nothing stays
  kRefused = 2,    // bad package, bad location, already (or not) installed
  kFailed = 3,     // placing failed; what was placed has been undone
};

struct InstallRequest {
  std::wstring cabinet;   // a path the installer can open
  std::wstring location;  // "" main memory, or a storage card ("\Storage Card")
  HWND parent = nullptr;  // owner of the hooks' windows
};

Outcome InstallPackage(const InstallRequest& request, std::wstring* message);
Outcome RemoveApplication(const std::wstring& app_name, HWND parent, std::wstring* message);

}  // namespace halvex::wceload
