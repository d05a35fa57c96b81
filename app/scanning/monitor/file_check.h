// The real-time check of one file, on a check thread: the monitor's
// file-type and archive settings, a cabinet member by member in a folder of
// its own until the first infected member, every other file as a whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/cab/cab_reader.h"
#include "shared/virusdb/virus_db.h"

namespace monitor {

struct CheckRequest {
  std::u16string path;
  uint32_t monitorTypes = 601;  // 600 every file, 601 executables and cabinets
  uint32_t archives = 301;      // 300 a cabinet as one file, 301 member by member
  uint32_t handling = 400;      // 400 ask, 401 delete at once
};

// What a check thread keeps for its life: its own store object (opened on
// first use, and again while it cannot be opened) and cabinet reader.
struct CheckWorker {
  CVirusDB store;
  halvex::cab::CCabReader reader;
  std::vector<uint8_t> work = std::vector<uint8_t>(4096);
};

struct CheckPlaces {
  std::u16string store;       // the definition store volume
  std::u16string tempFolder;  // program folder + "HXTemp\"; each check uses a folder inside it
};

// True when the request's file (or, for a cabinet, its first infected
// member) matches; name (64 units) then holds the detection name. A file
// the settings do not select is not read beyond its first bytes.
bool CheckFile(CheckWorker& worker, const CheckPlaces& places, const CheckRequest& request, char16_t* name);

}  // namespace monitor
