/*
 * Wraps the Win32 attribute and find calls and adds the temporary attribute to folders of the
 * device root that the card list names. A search lives in a heap StorageFind whose pointer serves
 * as the caller's handle; it is made by the first call, used by the next ones and freed by the
 * close.
 */
#include "platform/storage/storage.h"

#include <string>
#include <vector>

#include "platform/storage/card_list.h"
#include "shared/text/utf.h"

namespace {

// Anything in the list file beyond this size is not read.
constexpr DWORD kCardListMaxBytes = 64 * 1024;

// The card list is read afresh on each query, so an inserted or removed
// card shows at once; it is a few bytes.
std::vector<std::u16string> ReadCards() {
  // Sharing read, write and delete lets another program edit or replace the list while it is open
  // here.
  HANDLE file = CreateFileW(kStorageCardListPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string text(kCardListMaxBytes, '\0');
  DWORD read = 0;
  // A failed read, like a missing file, counts as no cards.
  if (!ReadFile(file, &text[0], kCardListMaxBytes, &read, nullptr)) read = 0;
  CloseHandle(file);
  text.resize(read);
  return storage::ParseCardList(text);
}

struct StorageFind {
  HANDLE real;
  bool root_listing;
};

void MarkCard(const StorageFind& find, WIN32_FIND_DATAW* data) {
  // Tested first so that files and listings of other folders do not cost a read of the list.
  if (!find.root_listing || !(data->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return;
  // cFileName is a bare name; the backslash makes it the root path that CardRootIndex expects.
  const std::u16string path = u"\\" + std::u16string(AsU16(data->cFileName));
  if (storage::CardRootIndex(ReadCards(), path) >= 0) data->dwFileAttributes |= FILE_ATTRIBUTE_TEMPORARY;
}

}  // namespace

std::vector<std::u16string> StorageCardNames() { return ReadCards(); }

DWORD StorageGetFileAttributes(const wchar_t* path) {
  DWORD attributes = GetFileAttributesW(path);
  // Only an entry of the device root can be a card: the list is read for
  // those alone, not for every file a scan looks at.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
      storage::IsRootEntryPath(AsU16(path)) && storage::CardRootIndex(ReadCards(), AsU16(path)) >= 0) {
    attributes |= FILE_ATTRIBUTE_TEMPORARY;
  }
  return attributes;
}

HANDLE StorageFindFirstFile(const wchar_t* pattern, WIN32_FIND_DATAW* data) {
  if (!pattern || !data) return INVALID_HANDLE_VALUE;
  HANDLE real = FindFirstFileW(pattern, data);
  if (real == INVALID_HANDLE_VALUE) return INVALID_HANDLE_VALUE;
  std::u16string folder(AsU16(pattern));
  // Keeps the text through the last backslash: "\Card2\*.*" gives "\Card2\", and "*.*" gives an
  // empty folder.
  folder.resize(folder.rfind(u'\\') == std::u16string::npos ? 0 : folder.rfind(u'\\') + 1);
  // An empty folder means a relative pattern, which need not refer to the root, so it is excluded
  // here although IsDeviceRootFolder accepts it.
  auto* find = new StorageFind{real, storage::IsDeviceRootFolder(folder) && !folder.empty()};
  MarkCard(*find, data);
  return reinterpret_cast<HANDLE>(find);
}

BOOL StorageFindNextFile(HANDLE handle, WIN32_FIND_DATAW* data) {
  auto* find = reinterpret_cast<StorageFind*>(handle);
  // INVALID_HANDLE_VALUE is not null, so it needs its own test before the pointer is used.
  if (!find || handle == INVALID_HANDLE_VALUE || !data) return FALSE;
  if (!FindNextFileW(find->real, data)) return FALSE;
  MarkCard(*find, data);
  return TRUE;
}

BOOL StorageFindClose(HANDLE handle) {
  auto* find = reinterpret_cast<StorageFind*>(handle);
  if (!find || handle == INVALID_HANDLE_VALUE) return FALSE;
  const BOOL closed = FindClose(find->real);
  delete find;
  return closed;
}
