// Pieces shared by the x86 folding kernels (see crc_kernels.h for the arithmetic). Each helper
// carries the narrowest target it needs, so it inlines into every wider kernel.
#pragma once

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <cstdint>

#include "algo/crc_fold_constants.h"

namespace velquist::crc_fold {

// The multiplier pair that moves a 128-bit lane forward by lanes * 128 bits.
[[gnu::target("sse2"), gnu::always_inline]] static inline __m128i FoldPair(
    const CrcFoldConstants& k, int lanes) {
    return _mm_set_epi64x(static_cast<long long>(k.fold[lanes][1]),
                          static_cast<long long>(k.fold[lanes][0]));
}

// One 128-bit accumulator (weights x^159 .. x^32) down to the 32-bit register.
[[gnu::target("pclmul,sse4.1"), gnu::always_inline]] static inline uint32_t Reduce128(
    __m128i v, const CrcFoldConstants& k) {
    const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
    const __m128i finals =
        _mm_set_epi64x(static_cast<long long>(k.final63), static_cast<long long>(k.final95));
    const __m128i barrett =
        _mm_set_epi64x(static_cast<long long>(k.barrettPoly), static_cast<long long>(k.barrettMu));
    // 128 bits to 96: the first half moves onto the second.
    const __m128i t = _mm_xor_si128(_mm_clmulepi64_si128(v, finals, 0x00), _mm_srli_si128(v, 8));
    // 96 bits to 64.
    const __m128i n = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(t, low32), finals, 0x10),
                                    _mm_srli_si128(t, 4));
    // Barrett: the quotient from the top 32 bits of n, then n minus quotient * P. The bits of n
    // beyond its top 32 cannot reach the low half of the first product, so n needs no mask.
    const __m128i q = _mm_and_si128(_mm_clmulepi64_si128(n, barrett, 0x00), low32);
    const __m128i r = _mm_xor_si128(_mm_clmulepi64_si128(q, barrett, 0x10), n);
    return static_cast<uint32_t>(_mm_extract_epi32(r, 1));
}

}  // namespace velquist::crc_fold

#endif
