// The stand-in of a platform program that the system starts with an
// argument: "peghelp.exe" (the help viewer) and "iexplore.exe" (the web
// browser) are both built from this file. It records its file name and the
// argument it was started with in "\Windows\Launches.db" and ends; it
// shows nothing. Exit code 0 when recorded, 1 otherwise.
#include <windows.h>

#include <string>

#include "platform/programs/launch_record.h"
#include "platform/record_db/record_db.h"
#include "shared/command_line/command_line.h"
#include "shared/text/utf.h"

namespace {

constexpr char16_t kLaunchRecordPath[] = u"\\Windows\\Launches.db";

// The file name of this program, e.g. u"peghelp.exe".
std::u16string OwnFileName() {
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return u"";
  std::u16string name(AsU16(path), length);
  const size_t slash = name.find_last_of(u"\\/");
  if (slash != std::u16string::npos) name.erase(0, slash + 1);
  for (char16_t& c : name) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return name;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  programs::Launch launch;
  launch.time = record_db::LocalTimeText();
  launch.program = OwnFileName();
  launch.argument = halvex::CommandArgument(AsU16(GetCommandLineW()), launch.program);
  return programs::AppendLaunch(kLaunchRecordPath, launch) ? 0 : 1;
}
