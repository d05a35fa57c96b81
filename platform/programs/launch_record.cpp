/*
 * Appends launches as rows of a SQLite table and reads them back in order of their ids, leaving
 * the file itself to record_db. Program and argument are converted to UTF-8 on the way in and back
 * to UTF-16 on the way out, while the time passes unchanged.
 */
#include "platform/programs/launch_record.h"

#include "platform/record_db/record_db.h"
#include "shared/text/utf.h"

namespace programs {
namespace {

// Goes along with each append; IF NOT EXISTS leaves a table that is already there alone.
constexpr char kSchema[] =
    "CREATE TABLE IF NOT EXISTS launches(id INTEGER PRIMARY KEY, time TEXT NOT NULL, program TEXT NOT NULL,"
    " argument TEXT NOT NULL)";

}  // namespace

bool AppendLaunch(const std::u16string& path, const Launch& launch) {
  return record_db::AppendTextRow(path, kSchema, "INSERT INTO launches(time, program, argument) VALUES(?, ?, ?)",
                                  {launch.time, halvex::Utf16ToUtf8(launch.program),
                                   halvex::Utf16ToUtf8(launch.argument)});
}

// The list is cleared first, so it is empty after a failure too.
bool ReadLaunches(const std::u16string& path, std::vector<Launch>* launches) {
  launches->clear();
  std::vector<std::vector<std::string>> rows;
  if (!record_db::ReadTextRows(path, "SELECT time, program, argument FROM launches ORDER BY id", 3, &rows)) {
    return false;
  }
  for (const auto& row : rows) {
    launches->push_back({row[0], halvex::Utf8ToUtf16(row[1]), halvex::Utf8ToUtf16(row[2])});
  }
  return true;
}

}  // namespace programs
