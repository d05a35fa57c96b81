// Storage cards as the handset shows them: a card's mount point in the
// device root carries FILE_ATTRIBUTE_TEMPORARY in attribute queries and in
// listings of the root. (Wine keeps no such attribute on a folder, so this
// layer supplies it from the device's card list.) Everything else is the
// file system's own answer.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The device's list of inserted cards (see card_list.h).
constexpr wchar_t kStorageCardListPath[] = L"\\Windows\\StorageCards.txt";

// The names of the inserted cards, read afresh.
std::vector<std::u16string> StorageCardNames();

// GetFileAttributesW, with FILE_ATTRIBUTE_TEMPORARY on a card's mount point.
DWORD StorageGetFileAttributes(const wchar_t* path);

// FindFirstFileW/FindNextFileW/FindClose over pattern ("folder\*.*"), with
// FILE_ATTRIBUTE_TEMPORARY on the card entries of a root listing. The handle
// is this layer's: close it with StorageFindClose only.
HANDLE StorageFindFirstFile(const wchar_t* pattern, WIN32_FIND_DATAW* data);
BOOL StorageFindNextFile(HANDLE find, WIN32_FIND_DATAW* data);
BOOL StorageFindClose(HANDLE find);
