// The small SQLite files the emulated device keeps its records in (sent
// text messages, contacts, program launches): opening with the busy
// timeout every writer of them waits with, and UTF-8 texts in and out.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

namespace record_db {

// A connection, or null (nothing left open) when the file cannot be opened.
sqlite3* Open(const std::u16string& path, int flags);

// A text column; empty for NULL.
std::string ColumnText(sqlite3_stmt* stmt, int index);
std::u16string ColumnText16(sqlite3_stmt* stmt, int index);

void BindText(sqlite3_stmt* stmt, int index, const std::string& text);
void BindText16(sqlite3_stmt* stmt, int index, const std::u16string& text);

// Creates the table when needed (schema) and inserts one row of texts with
// the insert statement's parameters 1..n; false when the file cannot be
// opened or written.
bool AppendTextRow(const std::u16string& path, const char* schema, const char* insert,
                   const std::vector<std::string>& texts);

// Every row of the select statement as texts (columns of it); an absent
// file gives none and true. False, and no rows, when the file cannot be
// read.
bool ReadTextRows(const std::u16string& path, const char* select, int columns,
                  std::vector<std::vector<std::string>>* rows);

#ifdef _WIN32
// The device's local time as the records keep it: "yyyy-MM-dd hh:mm:ss".
std::string LocalTimeText();
#endif

}  // namespace record_db
