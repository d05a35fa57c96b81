// Bounds on what one cabinet may make the reader do. A real cabinet on a
// handset stays far below them; one that reaches them is treated as damaged.
#pragma once

#include <cstdint>

namespace halvex::cab {

// Bytes written for all members of one cabinet together.
constexpr uint64_t kMaxCabinetOutput = 64ull * 1024 * 1024;
// Bytes decoded for one cabinet, counting blocks decoded again for members
// whose data overlap, and blocks decoded only to reach a member.
constexpr uint64_t kMaxCabinetDecode = 2 * kMaxCabinetOutput;

}  // namespace halvex::cab
