// The percentage GetProgress reports for the running download.
#pragma once

#include <cstdint>

namespace wirelet {

enum class DownloadMode { kNone = 0, kComponents = 1, kFiles = 2 };

// (done_before + current) * 100 / total in unsigned integer arithmetic: 0
// with no download running or a total of 0. The value may exceed 100 (the
// caller ignores values above 150).
uint32_t DownloadPercent(DownloadMode mode, uint64_t done_before, uint32_t current, uint64_t total);

}  // namespace wirelet
