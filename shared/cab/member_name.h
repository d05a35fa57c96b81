// The file name a cabinet member is written under inside the output folder.
#pragma once

#include <string>

namespace halvex::cab {

// Returns name unchanged when it is a plain file name; otherwise a flattened
// name that stays inside the folder: path separators ("\" and "/"), the drive
// colon, the other characters Windows refuses in a name and control
// characters become "_"; a name of only dots (".", "..") or an empty name
// becomes "_" per unit (at least one); a name Windows opens as a device
// (CON, NUL, AUX, PRN, CONIN$, CONOUT$, COM0-9, LPT0-9, compared on the part
// before the first dot with trailing blanks and dots removed, case
// ignored) gains a leading "_"; and the result is cut to 127 units.
std::u16string SafeMemberFileName(const std::u16string& name);

}  // namespace halvex::cab
