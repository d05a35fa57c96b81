// The device's record of started platform programs: "\Windows\Launches.db",
// a SQLite file to which the stand-ins of "peghelp.exe" and "iexplore.exe"
// append what they were started with. `tools/device launches DIR` lists it.
//
//   launches(id INTEGER PRIMARY KEY, time TEXT,   local "yyyy-MM-dd hh:mm:ss"
//            program TEXT, argument TEXT)         UTF-8
//
// Programs started at nearly the same moment append in the order they get
// to the file, which need not be the order they were started in.
#pragma once

#include <string>
#include <vector>

namespace programs {

struct Launch {
  std::string time;
  std::u16string program;   // the stand-in's file name, e.g. u"peghelp.exe"
  std::u16string argument;  // the command line less the program, if named
};

bool AppendLaunch(const std::u16string& path, const Launch& launch);

// Every launch in the order recorded; an absent file gives none.
bool ReadLaunches(const std::u16string& path, std::vector<Launch>* launches);

}  // namespace programs
