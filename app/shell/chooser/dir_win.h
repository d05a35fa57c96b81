// The chooser's file system and its reports on the platform: the device's
// folders through the storage layer (cards carry their attribute), the
// debug output and the error box.
#pragma once

#include <windows.h>

#include "app/shell/chooser/dir.h"

namespace chooser {

class CDeviceFolders : public FolderSource {
 public:
  ListResult List(const std::u16string& pattern, const std::function<bool(const FolderEntry&)>& each) override;
};

class CChooserReports : public ChooserReports {
 public:
  void Debug(const char16_t* text) override;
  void ErrorBox(int line, const char16_t* source, uint32_t error) override;
};

// A message box with no owner: "Generic, Line=%d, File=%s", captioned with
// the error code ("An %ld error occured.").
void ErrorBox(int line, const wchar_t* source, DWORD error);

}  // namespace chooser
