/*
 * Reads a folder through the storage layer, hands its entries one at a time to a callback, and
 * turns debug text and errors into platform output and a message box. A listing ends when the next
 * find fails or the callback returns false; both give kListed, with the find handle closed.
 */
#include "app/shell/chooser/dir_win.h"

#include "platform/storage/storage.h"
#include "shared/text/utf.h"

namespace chooser {

ListResult CDeviceFolders::List(const std::u16string& pattern, const std::function<bool(const FolderEntry&)>& each) {
  WIN32_FIND_DATAW found = {};
  HANDLE find = StorageFindFirstFile(AsWide(pattern.c_str()), &found);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // Finding nothing is not a failure: these two codes give kNothing, other codes kFailed.
    const bool empty = error == kErrorNoMoreFiles || error == kErrorFileNotFound;
    return {empty ? ListResult::kNothing : ListResult::kFailed, error};
  }
  do {
    if (!each(EntryFromListing(AsU16(found.cFileName), MAX_PATH, found.dwFileAttributes))) break;
  } while (StorageFindNextFile(find, &found));
  StorageFindClose(find);
  return {ListResult::kListed, 0};
}

void CChooserReports::Debug(const char16_t* text) { OutputDebugStringW(AsWide(text)); }

void CChooserReports::ErrorBox(int line, const char16_t* source, uint32_t error) {
  // The qualifier is needed because the member hides the free function of the same name.
  chooser::ErrorBox(line, AsWide(source), error);
}

void ErrorBox(int line, const wchar_t* source, DWORD error) {
  wchar_t text[128];
  wchar_t caption[64];
  wsprintfW(text, L"Generic, Line=%d, File=%s", line, source);
  wsprintfW(caption, L"An %ld error occured.", static_cast<long>(error));
  MessageBoxW(nullptr, text, caption, MB_ICONEXCLAMATION);
}

}  // namespace chooser
