/*
 * Inflates and deflates single MSZIP blocks through zlib, and keeps the sliding window of output
 * that links one block to the next. Both codec functions hand that window to zlib as a preset
 * dictionary and leave it unchanged. The caller must therefore append each block's uncompressed
 * bytes, in folder order, before handling the next block.
 */
#include "shared/cab/mszip.h"

#include <zlib.h>

#include <cstring>

namespace halvex::cab {
namespace {

// The minus sign selects a raw stream without zlib header or checksum; 15 gives a 32 KB window,
// the size of kMszipHistory.
constexpr int kRawWindowBits = -15;
constexpr size_t kSignatureSize = 2;

bool HasSignature(const uint8_t* data, size_t size) {
  return size >= kSignatureSize && data[0] == 'C' && data[1] == 'K';
}

}  // namespace

void MszipHistory::Append(const uint8_t* data, size_t size) {
  if (size >= kMszipHistory) {
    bytes_.assign(data + size - kMszipHistory, data + size);
    return;
  }
  // Holding 30000 bytes and adding 5000 keeps 27768 and drops the oldest 2232. data must not point
  // into bytes_, which is changed before data is read.
  const size_t keep = bytes_.size() + size > kMszipHistory ? kMszipHistory - size : bytes_.size();
  bytes_.erase(bytes_.begin(), bytes_.end() - static_cast<std::ptrdiff_t>(keep));
  bytes_.insert(bytes_.end(), data, data + size);
}

InflateStatus InflateMszipBlock(const uint8_t* data, size_t size, const MszipHistory& history,
                                uint8_t* out, size_t out_size, size_t* produced) {
  if (out_size != 0) std::memset(out, 0, out_size);
  if (produced != nullptr) *produced = 0;
  if (!HasSignature(data, size)) return InflateStatus::kDamaged;
  z_stream z;
  std::memset(&z, 0, sizeof z);
  if (inflateInit2(&z, kRawWindowBits) != Z_OK) return InflateStatus::kDamaged;
  int rc = Z_OK;
  if (history.size() != 0) rc = inflateSetDictionary(&z, history.data(), static_cast<uInt>(history.size()));
  z.next_in = const_cast<Bytef*>(data + kSignatureSize);
  z.avail_in = static_cast<uInt>(size - kSignatureSize);
  z.next_out = out;
  z.avail_out = static_cast<uInt>(out_size);
  while (rc == Z_OK && z.avail_out != 0) rc = inflate(&z, Z_NO_FLUSH);
  // A stream that filled the block must also end there.
  if (rc == Z_OK && z.avail_out == 0) {
    // inflate can fill the output before it has read the end-of-stream code, so it gets one spare
    // byte of room. If that byte is written, the stream runs long.
    uint8_t extra;
    z.next_out = &extra;
    z.avail_out = 1;
    rc = inflate(&z, Z_NO_FLUSH);
    if (z.avail_out == 0) rc = Z_DATA_ERROR;
    z.avail_out = 0;
  }
  const bool complete = rc == Z_STREAM_END && z.total_out == out_size;
  // total_out also counts the spare byte, hence the clamp: 5000 bytes inflated into 4000 give a
  // total of 4001 but report 4000.
  if (produced != nullptr) *produced = z.total_out < out_size ? z.total_out : out_size;
  inflateEnd(&z);
  return complete ? InflateStatus::kComplete : InflateStatus::kDamaged;
}

size_t DeflateMszipBlock(const uint8_t* plain, size_t plain_size, const MszipHistory* history,
                         uint8_t* out, size_t capacity) {
  if (capacity <= kSignatureSize) return 0;
  z_stream z;
  std::memset(&z, 0, sizeof z);
  if (deflateInit2(&z, 9, Z_DEFLATED, kRawWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) return 0;
  int rc = Z_OK;
  if (history != nullptr && history->size() != 0) {
    rc = deflateSetDictionary(&z, history->data(), static_cast<uInt>(history->size()));
  }
  out[0] = 'C';
  out[1] = 'K';
  z.next_in = const_cast<Bytef*>(plain);
  z.avail_in = static_cast<uInt>(plain_size);
  z.next_out = out + kSignatureSize;
  z.avail_out = static_cast<uInt>(capacity - kSignatureSize);
  // A single Z_FINISH call returns Z_STREAM_END only when the whole stream fitted; on any other
  // result out may hold a partial stream.
  if (rc == Z_OK) rc = deflate(&z, Z_FINISH);
  const size_t used = kSignatureSize + z.total_out;
  deflateEnd(&z);
  return rc == Z_STREAM_END ? used : 0;
}

}  // namespace halvex::cab
