// Deleting a folder with everything in it.
#pragma once

#include <string>

namespace halvex::setup {

// Deletes folder's entries (sub-folders by recursion, everything else as
// files) and then the folder; the result is the folder's removal. An entry
// that cannot be deleted stays, and so does the folder.
bool DeleteTree(const std::wstring& folder);

}  // namespace halvex::setup
