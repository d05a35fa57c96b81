// Splitting a service address "http://host[:port]/path" into the parts
// WinINet is given.
#pragma once

#include <cstddef>
#include <cstdint>

namespace wirelet {

constexpr size_t kHostUnits = 64;   // 63 characters and the terminator
constexpr size_t kPathUnits = 512;  // 511 characters and the terminator
constexpr size_t kPortDigits = 15;

// host and path take kHostUnits and kPathUnits units. The host runs from
// after "http://" to the first '/', '?' or ':'; a ':' starts a decimal port
// that must be followed by '/' or '?'; without one the port is 80. The path
// is the rest from that '/' or '?' on. False when there is no "http://",
// the host runs to the end, or the port is not followed by a path. Host
// and path are cut to their buffers; a port past 65535 or with non-digits
// is refused too (it could not be connected to).
bool SplitUrl(const char16_t* url, char16_t* host, uint16_t* port, char16_t* path);

}  // namespace wirelet
