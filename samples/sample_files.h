// Harmless sample "infected" items for tests and demonstrations: small
// PE-looking executables and a text-message body. They contain no code that
// does anything; the definitions list them by their signatures only.
#pragma once

#include <cstddef>
#include <string>

namespace halvexsamples {

// A PE-shaped file (MZ header, PE signature, an ARM machine type) of size
// bytes (at least 2,048) carrying a readable marker with name, and filler
// that differs from one name to the next.
std::string SampleExecutable(const std::string& name, size_t size);

// The body of the sample infected text message.
extern const char kSampleSmsBody[];

}  // namespace halvexsamples
