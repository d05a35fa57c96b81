// The removal tools the library downloaded into "SpecialKillerDir": each
// runs only when its detached signature checks against the SigningKey of
// Service.ini; one that does not is deleted unopened.
#pragma once

// names: the library's "#a.exe#b.exe#". Closes the package installer's
// window first, then runs the tools one after another, each to its end.
// Returns the number of tools started.
int RunDownloadedTools(const wchar_t* names);
