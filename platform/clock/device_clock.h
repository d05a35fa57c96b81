// The device's clock: the handset's tick count counts from the device's
// start, not from the start of the machine that runs the emulator.
//
// The device keeps its start in "\Windows\DeviceClock.txt": one decimal
// number, the wall-clock time of the start in milliseconds since
// 1970-01-01 UTC. `tools/device start` writes it when the device's first
// program starts (`--uptime-ms N` makes the device N ms old), `device
// stop` removes it. Without the file the machine's own tick count stands in.
#pragma once

#include <cstdint>
#include <string_view>

namespace device_clock {

// The start time in a clock file's text; false when it holds no number.
bool ParseStart(std::string_view text, uint64_t* start_ms);

// Milliseconds from start to now, as a 32-bit tick count (it wraps after
// 49.7 days as the handset's does); 0 when now lies before the start.
uint32_t AgeMs(uint64_t start_ms, uint64_t now_ms);

}  // namespace device_clock

#ifdef _WIN32
#include <windows.h>

constexpr wchar_t kDeviceClockPath[] = L"\\Windows\\DeviceClock.txt";

// What GetTickCount gives on the handset: milliseconds since the device
// started.
DWORD DeviceTickCount();

// Makes the device age_ms old now (for tests); false when the clock file
// cannot be written.
bool SetDeviceAge(DWORD age_ms);
#endif
