// The kind of a data connection, from its HTTP proxy: "CMWAP" for the
// operator's WAP proxy "10.0.0.172:80" (exact text), "CMNET" for no proxy,
// empty for any other proxy.
#pragma once

#include <cstddef>

constexpr char16_t kOperatorWapProxy[] = u"10.0.0.172:80";

// Writes the kind into `kind` (`units` units, NUL-terminated).
void ConnectionKindForProxy(const char16_t* proxy, char16_t* kind, size_t units);
