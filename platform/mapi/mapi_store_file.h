// Where the device keeps its message store, and how a store file is made.
#pragma once

#include <string>
#include <vector>

// The store file that MAPILogonEx opens (UTF-8 path): the one set with
// MapiSetStoreFile, else the HALVEX_MAPI_STORE environment value (so that a
// test and the programs it starts share a store), else "\Windows\cemapi.db"
// on the device (relative to the current folder in the native tree).
std::string MapiStoreFile();
void MapiSetStoreFile(const std::string& utf8_path);

// The message stores a new store file gets: "ActiveSync" and "SMS".
std::vector<std::u16string> MapiStandardStores();

// Makes the store file with the named stores, each with its IPM subtree
// holding Inbox, Sent Items, Outbox, Drafts and Deleted Items. False when the
// file exists already or cannot be written.
bool MapiCreateStoreFile(const std::string& utf8_path, const std::vector<std::u16string>& stores);

// Entry ids of the messages that MailDisplayMessage was asked to show, oldest
// first (read from the store file).
std::vector<std::vector<uint8_t>> MapiDisplayRequests();

// What the latest failed message-store call of this thread met: the step
// and SQLite's message and code ("" when none failed since the last clear).
std::string MapiLastStoreError();
void MapiClearStoreError();
