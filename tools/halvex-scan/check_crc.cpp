#include "tools/halvex-scan/check_crc.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define HALVEX_CARRY_LESS 1
#include <immintrin.h>
#endif

namespace {

#ifdef HALVEX_CARRY_LESS

constexpr uint32_t kPolynomial = 0x11021;  // x**16 + x**12 + x**5 + 1

// x**n mod P.
constexpr uint64_t PowerOfX(unsigned n) {
  uint32_t r = 1;
  for (unsigned i = 0; i < n; ++i) {
    r <<= 1;
    if (r & 0x10000) r ^= kPolynomial;
  }
  return r;
}

#define HALVEX_CLMUL_TARGET __attribute__((target("pclmul,ssse3")))

// Sixteen bytes as one 128-bit polynomial, the first byte highest.
HALVEX_CLMUL_TARGET inline __m128i Load(const uint8_t* p) {
  const __m128i reverse = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), reverse);
}

// The factors that move a 128-bit value up by N bits, modulo P: for its
// upper half x**(N + 64), for its lower half x**N.
template <unsigned N>
HALVEX_CLMUL_TARGET inline __m128i Shift() {
  constexpr uint64_t kUpper = PowerOfX(N + 64);
  constexpr uint64_t kLower = PowerOfX(N);
  return _mm_set_epi64x(static_cast<long long>(kUpper), static_cast<long long>(kLower));
}

// v times x**n modulo P, as a value of at most 80 bits, with the factors
// of Shift<n>.
HALVEX_CLMUL_TARGET inline __m128i Fold(__m128i v, __m128i factors) {
  return _mm_xor_si128(_mm_clmulepi64_si128(v, factors, 0x00), _mm_clmulepi64_si128(v, factors, 0x11));
}

// The register after n >= 32 bytes at p, from register crc; table is left
// holding the same value.
HALVEX_CLMUL_TARGET uint16_t FoldRun(uint16_t crc, const uint8_t* p, size_t n, CCrc16& table) {
  const __m128i first = _mm_xor_si128(Load(p), _mm_set_epi64x(static_cast<long long>(uint64_t{crc} << 48), 0));
  __m128i v = first;
  size_t done = 16;
  if (n >= 128) {  // four runs of every fourth 16 bytes side by side, then joined
    __m128i lanes[4] = {first, Load(p + 16), Load(p + 32), Load(p + 48)};
    const __m128i by64 = Shift<512>();
    for (done = 64; n - done >= 64; done += 64)
      for (int i = 0; i < 4; ++i) lanes[i] = _mm_xor_si128(Fold(lanes[i], by64), Load(p + done + 16 * i));
    v = _mm_xor_si128(_mm_xor_si128(Fold(lanes[0], Shift<384>()), Fold(lanes[1], Shift<256>())),
                      _mm_xor_si128(Fold(lanes[2], Shift<128>()), lanes[3]));
  }
  const __m128i by16 = Shift<128>();
  for (; n - done >= 16; done += 16) v = _mm_xor_si128(Fold(v, by16), Load(p + done));
  const __m128i reverse = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  uint8_t bytes[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), _mm_shuffle_epi8(v, reverse));
  table.Reset();
  table.Update(bytes, sizeof bytes);
  table.Update(p + done, n - done);
  return table.Value();
}

bool HasCarryLess() { return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3"); }

#else

bool HasCarryLess() { return false; }

#endif

constexpr size_t kShortestRun = 32;

}  // namespace

CCheckValueCrc::CCheckValueCrc() : fast_(HasCarryLess()) {}

void CCheckValueCrc::Update(const uint8_t* bytes, size_t count) {
  if (!fast_) {
    table_.Update(bytes, count);
    return;
  }
#ifdef HALVEX_CARRY_LESS
  if (count >= kShortestRun) {
    register_ = FoldRun(register_, bytes, count, table_);
    return;
  }
#endif
  for (size_t i = 0; i < count; ++i) {
    const uint8_t index = static_cast<uint8_t>((register_ >> 8) ^ bytes[i]);
    register_ = static_cast<uint16_t>((register_ << 8) ^ CCrc16::TableEntry(index));
  }
}
