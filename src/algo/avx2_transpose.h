#pragma once

// The 8 x 8 transposition of 32-bit words that the AVX2 kernels use to turn eight blocks (one
// per register) into rows (word t of each block, one block per lane). Internal to src/algo.

#include <immintrin.h>

namespace velquist::avx2_transpose {

// out[t] holds word t of in[0] to in[7], in that order.
__attribute__((target("avx2"), always_inline)) inline void Transpose8x8(const __m256i* in,
                                                                        __m256i* out) {
    // Pairs of words, then pairs of pairs, then the 128-bit halves.
    __m256i t[8];
    for (int b = 0; b < 8; b += 2) {
        t[b] = _mm256_unpacklo_epi32(in[b], in[b + 1]);      // words 0, 1 | 4, 5
        t[b + 1] = _mm256_unpackhi_epi32(in[b], in[b + 1]);  // words 2, 3 | 6, 7
    }
    __m256i u[8];
    for (int b = 0; b < 8; b += 4) {
        const int q = b / 4;
        u[q] = _mm256_unpacklo_epi64(t[b], t[b + 2]);          // word 0 | 4
        u[q + 2] = _mm256_unpackhi_epi64(t[b], t[b + 2]);      // word 1 | 5
        u[q + 4] = _mm256_unpacklo_epi64(t[b + 1], t[b + 3]);  // word 2 | 6
        u[q + 6] = _mm256_unpackhi_epi64(t[b + 1], t[b + 3]);  // word 3 | 7
    }
    for (int j = 0; j < 4; ++j) {
        out[j] = _mm256_permute2x128_si256(u[2 * j], u[2 * j + 1], 0x20);
        out[j + 4] = _mm256_permute2x128_si256(u[2 * j], u[2 * j + 1], 0x31);
    }
}

}  // namespace velquist::avx2_transpose
