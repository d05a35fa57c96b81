// The scrambling byte of the native tools: from the Service.ini named with
// --service-ini FILE, or the built-in default without one.
#pragma once

#include <cstdint>
#include <string>

// False (with a message in error) when a named file cannot be read.
bool LoadScrambleKey(const std::string& service_ini, uint8_t* mask, std::string* error);
