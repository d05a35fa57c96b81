/*
 * Builds each sample in layers over a zeroed buffer, first filler seeded from the name, then the
 * headers and marker on top, so the same name and size give the same bytes.
 */
#include "samples/sample_files.h"

#include <cstdint>

namespace halvexsamples {
namespace {

constexpr size_t kPeHeaderOffset = 0x80;
constexpr size_t kMarkerOffset = 0x200;
constexpr uint16_t kMachineArm = 0x01C0;

void Put16(std::string& b, size_t at, uint16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}

void Put32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

uint32_t NameSeed(const std::string& name) {
  uint32_t h = 2166136261u;
  for (const char c : name) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  // The xorshift steps that use this seed would stay at zero forever if started there.
  return h ? h : 1;
}

}  // namespace

const char kSampleSmsBody[] =
    "HALVEX-SAMPLE text message: harmless test body, not a virus. Free ringtones at sample.invalid!";

std::string SampleExecutable(const std::string& name, size_t size) {
  // The minimum leaves 1536 bytes from kMarkerOffset for the marker.
  if (size < 2048) size = 2048;
  std::string b(size, '\0');
  uint32_t x = NameSeed(name);
  for (size_t i = kMarkerOffset; i < size; ++i) {  // filler after the marker area
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b[i] = static_cast<char>(x & 0xFF);
  }
  b[0] = 'M';
  b[1] = 'Z';
  Put32(b, 0x3C, kPeHeaderOffset);
  // The explicit length keeps the two zero bytes, which would otherwise end the string.
  b.replace(kPeHeaderOffset, 4, std::string("PE\0\0", 4));
  Put16(b, kPeHeaderOffset + 4, kMachineArm);
  Put16(b, kPeHeaderOffset + 6, 0);  // no sections: nothing to load or run
  const std::string marker = "HALVEX-SAMPLE: harmless test file, not a virus: " + name + "\n";
  // Must come after the filler loop, which starts at this same offset.
  b.replace(kMarkerOffset, marker.size(), marker);
  return b;
}

}  // namespace halvexsamples
