// The keys a store may hold, in memory, so that most clean files need no
// lookup at all: one bit of 2**24 per key hash, set for every key of the
// store. A clear bit means that no record has the key; a set bit is only a
// maybe (about 6 % of the bits are set at a million keys), which the
// store's own seek answers. Built on a thread beside the scan, from one
// pass over the store's key order on a connection of its own, so opening
// a store costs nothing more; until it is built every key is a maybe. It
// holds the keys the store had when the scan began.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class CKeyFilter {
 public:
  CKeyFilter();

  // Reads every key of the store at volume and then lets MayHold use them;
  // false (and MayHold stays true) when the store cannot be read. keys:
  // how many records the store has.
  bool Build(const std::u16string& volume, uint64_t* keys);

  // Safe to call on any thread while Build runs.
  bool MayHold(uint32_t key) const {
    if (!ready_.load(std::memory_order_acquire)) return true;
    const uint32_t bit = Hash(key);
    return (bits_[bit >> 6] >> (bit & 63)) & 1;
  }

 private:
  static constexpr int kBits = 24;
  static uint32_t Hash(uint32_t key) { return (key * 0x9E3779B1u) >> (32 - kBits); }
  static void AddKey(void* context, uint32_t key);

  std::unique_ptr<uint64_t[]> bits_;
  uint64_t keys_ = 0;
  std::atomic<bool> ready_{false};
};
