// MSZIP data blocks: "CK" and one raw deflate stream whose back references
// may reach into the output of the folder's earlier blocks (a 32 KB history
// that carries over inside a folder).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace halvex::cab {

constexpr size_t kMszipHistory = 32768;

// The last kMszipHistory bytes of a folder's output so far.
class MszipHistory {
 public:
  void Clear() { bytes_.clear(); }
  void Append(const uint8_t* data, size_t size);
  const uint8_t* data() const { return bytes_.data(); }
  size_t size() const { return bytes_.size(); }
  bool operator==(const MszipHistory& other) const { return bytes_ == other.bytes_; }
  bool operator!=(const MszipHistory& other) const { return !(*this == other); }

 private:
  std::vector<uint8_t> bytes_;
};

enum class InflateStatus {
  kComplete,  // the stream ended and produced exactly out_size bytes
  kDamaged,   // no "CK", a zlib error, or a stream that ends short or runs long
};

// Inflates one block's data area into out (out_size bytes, the block's
// cbUncomp). Bytes the stream does not produce are zero; produced, when
// given, receives how many it did produce (from the start of out).
InflateStatus InflateMszipBlock(const uint8_t* data, size_t size, const MszipHistory& history,
                                uint8_t* out, size_t out_size, size_t* produced = nullptr);

// Deflates plain into out as a block's data area ("CK" then the stream),
// at most capacity bytes; with a history the stream may refer back into it.
// Returns the bytes used, or 0 when the stream does not fit.
size_t DeflateMszipBlock(const uint8_t* plain, size_t plain_size, const MszipHistory* history,
                         uint8_t* out, size_t capacity);

}  // namespace halvex::cab
