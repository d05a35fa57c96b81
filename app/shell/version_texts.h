// The version and identity texts the main screen shows.
#pragma once

// Fills the shell's virus-definition version, program version (the module
// version shown as "2.4.00.20") and client id from the program folder's
// "Update.ini" and "Public.ini"; a file that cannot be read gives its
// defaults.
void ReadVersionTexts();
