/*
 * Turns the byte counts of a download into a whole percentage, with fractions rounded down.
 */
#include "COMM/DLL/Wirelet/boundary/download_progress.h"

namespace wirelet {

uint32_t DownloadPercent(DownloadMode mode, uint64_t done_before, uint32_t current, uint64_t total) {
  if (mode == DownloadMode::kNone || total == 0) return 0;
  return static_cast<uint32_t>((done_before + current) * 100 / total);
}

}  // namespace wirelet
