/*
 * Pure text parsing and arithmetic with no system calls: one function turns the clock file's text
 * into a start time, the other turns that start and the current time into an age.
 */
#include "platform/clock/device_clock.h"

namespace device_clock {

bool ParseStart(std::string_view text, uint64_t* start_ms) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  uint64_t value = 0;
  size_t digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    // Eighteen digits, leading zeros included, stay below 10^18, so the multiplication by ten
    // cannot overflow 64 bits.
    if (digits == 18) return false;  // no real time has this many
    value = value * 10 + static_cast<uint64_t>(text[i] - '0');
  }
  if (digits == 0) return false;
  for (; i < text.size(); ++i)
    if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '\n') return false;
  *start_ms = value;
  return true;
}

uint32_t AgeMs(uint64_t start_ms, uint64_t now_ms) {
  return now_ms <= start_ms ? 0 : static_cast<uint32_t>(now_ms - start_ms);
}

}  // namespace device_clock
