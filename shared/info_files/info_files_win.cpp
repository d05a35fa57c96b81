/*
 * Connects the general read and write functions to the running program: each wrapper asks for the
 * program folder and the scramble key anew and passes them on, so nothing is kept here between
 * calls.
 */
#include "shared/info_files/info_files.h"

#include "shared/program_folder/program_folder.h"
#include "shared/service_settings/service_settings.h"
#include "shared/text/utf.h"

namespace halvex {
namespace {

std::u16string ProgramFolder() {
  // Zeroed first, so the buffer is a terminated empty string until GetProgramFolder fills it.
  wchar_t folder[kProgramPathMax] = {};
  GetProgramFolder(folder);
  return AsU16(folder);
}

uint8_t ProgramScrambleKey() { return ReadProgramServiceSettings().scramble_key; }

}  // namespace

bool ReadProgramInfoFile(PublicInfo* info) { return ReadInfoFile(ProgramFolder(), info, ProgramScrambleKey()); }
bool ReadProgramInfoFile(UpdateInfo* info) { return ReadInfoFile(ProgramFolder(), info, ProgramScrambleKey()); }

bool WriteProgramInfoFile(const PublicInfo& info) {
  return WriteInfoFile(ProgramFolder(), info, ProgramScrambleKey());
}

bool WriteProgramInfoFile(const UpdateInfo& info) {
  return WriteInfoFile(ProgramFolder(), info, ProgramScrambleKey());
}

}  // namespace halvex
