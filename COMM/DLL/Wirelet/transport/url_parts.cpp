/*
 * Splits an address in one forward pass: the scheme is searched for, the host is scanned up to its
 * delimiter, an optional port is parsed, and the remainder becomes the path. The outputs are
 * written after the last check, so a refused address leaves host, port and path as the caller had
 * them.
 */
#include "COMM/DLL/Wirelet/transport/url_parts.h"

namespace wirelet {

namespace {

constexpr char16_t kScheme[] = u"http://";

// Matches the scheme at any position, in lower case only, and returns the place just after it.
const char16_t* FindScheme(const char16_t* url) {
  for (const char16_t* p = url; *p; ++p) {
    size_t i = 0;
    while (kScheme[i] && p[i] == kScheme[i]) ++i;
    if (!kScheme[i]) return p + i;
  }
  return nullptr;
}

void CopyCut(const char16_t* from, const char16_t* to, char16_t* out, size_t units) {
  size_t n = 0;
  while (from + n < to && n + 1 < units) {
    out[n] = from[n];
    ++n;
  }
  out[n] = 0;
}

const char16_t* EndOf(const char16_t* text) {
  while (*text) ++text;
  return text;
}

}  // namespace

bool SplitUrl(const char16_t* url, char16_t* host, uint16_t* port, char16_t* path) {
  if (!url) return false;
  const char16_t* host_start = FindScheme(url);
  if (!host_start) return false;
  const char16_t* p = host_start;
  while (*p && *p != u'/' && *p != u'?' && *p != u':') ++p;
  if (!*p) return false;
  const char16_t* host_end = p;
  uint32_t number = 80;
  if (*p == u':') {
    const char16_t* digits = ++p;
    while (*p && *p != u'/' && *p != u'?') ++p;
    if (!*p) return false;
    const size_t count = static_cast<size_t>(p - digits);
    if (count == 0 || count > kPortDigits) return false;
    number = 0;
    for (const char16_t* d = digits; d < p; ++d) {
      if (*d < u'0' || *d > u'9') return false;
      // For ":8080/" the value goes 8, 80, 808, 8080; the range check after each digit keeps it
      // from overflowing.
      number = number * 10 + static_cast<uint32_t>(*d - u'0');
      if (number > 65535) return false;
    }
  }
  CopyCut(host_start, host_end, host, kHostUnits);
  CopyCut(p, EndOf(p), path, kPathUnits);
  *port = static_cast<uint16_t>(number);
  return true;
}

}  // namespace wirelet
