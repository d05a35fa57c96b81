// The keys a store may hold, in memory, so that most files need no lookup
// at all: one bit of 2**24 per key, set for every key of the store.
//
// A block's key has 24 free bits, not 32: its lower half is its upper half
// plus a value that depends on the block's first byte alone (one of 256,
// a different one for each byte; signature_rules.cpp). The bit of a key is
// its upper half and the byte that its two halves' difference gives back,
// so two blocks with different keys never share a bit: for a block's key a
// clear bit means that no record has it, and a set bit that a record has
// it (or, rarely, that a text's key, which is not of that form, shares the
// bit). The record itself is still looked up by key and check value.
//
// Built on a thread beside the scan, from one pass over the store's key
// order on a connection of its own, so opening a store costs nothing more;
// until it is built every key is a maybe. It holds the keys the store had
// when the scan began. A filter kept from an earlier run
// (key_filter_cache.h) is ready before the first file.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class CKeyFilter {
 public:
  static constexpr int kBits = 24;
  static constexpr size_t kWords = (size_t{1} << kBits) / 64;

  CKeyFilter();

  // Reads every key of the store at volume and then lets MayHold use them;
  // false (and MayHold stays true) when the store cannot be read. keys:
  // how many records the store has.
  bool Build(const std::u16string& volume, uint64_t* keys);

  // Safe to call on any thread while Build runs.
  bool MayHold(uint32_t key) const {
    if (!ready()) return true;
    const uint32_t bit = Bit(key);
    return (bits_[bit >> 6] >> (bit & 63)) & 1;
  }
  // Once true, MayHold answers from the store's keys.
  bool ready() const { return ready_.load(std::memory_order_acquire); }

  // The bit of a key: one of its own for every key a block can have.
  static uint32_t Bit(uint32_t key);

 private:
  friend class CKeyFilterCache;  // fills the bits from a file, and writes them out

  static void AddKey(void* context, uint32_t key);

  std::unique_ptr<uint64_t[]> bits_;
  uint64_t keys_ = 0;
  std::atomic<bool> ready_{false};
};
