#pragma once

// The message rows of the 32-bit SHA kernels for AVX2 (SHA-1 and SHA-256): a "row" t holds
// word t of eight blocks, one per 32-bit lane, so that the vector unit computes the schedule of
// eight blocks at once while the rounds, a chain from one to the next, stay in general-purpose
// registers. The rounds read W + K, so the constant is added as a row is stored; the raw rows
// are kept for the rows computed from them. Internal to the two kernels.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "algo/avx2_transpose.h"

#define VQ_AVX2_TARGET __attribute__((target("avx2,bmi2")))
#define VQ_AVX2_INLINE __attribute__((always_inline)) inline

namespace velquist::sha32_avx2 {

using avx2_transpose::Transpose8x8;

constexpr int kLanes = 8;  // blocks per group, one per 32-bit lane
constexpr size_t kBlock = 64;

VQ_AVX2_TARGET VQ_AVX2_INLINE __m256i Row(const uint32_t* w, int t) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(w + kLanes * t));
}

VQ_AVX2_TARGET VQ_AVX2_INLINE void StoreRow(uint32_t* w, uint32_t* wk, uint32_t k, int t,
                                            __m256i row) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(w + kLanes * t), row);
    _mm256_store_si256(reinterpret_cast<__m256i*>(wk + kLanes * t),
                       _mm256_add_epi32(row, _mm256_set1_epi32(static_cast<int>(k))));
}

// Rows 0 to 15 from the n blocks at data (1 to 8 of them; the lanes past n repeat the last
// block, so nothing past the data is read); k holds the round constant of each row.
VQ_AVX2_TARGET VQ_AVX2_INLINE void LoadRows(const uint8_t* data, size_t n, uint32_t* w,
                                            uint32_t* wk, const uint32_t* k) {
    const __m256i byteSwap = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12,
                                              3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
    for (int half = 0; half < 2; ++half) {
        __m256i z[kLanes];  // words 8 * half to 8 * half + 7 of each block
        for (int b = 0; b < kLanes; ++b) {
            const size_t block = static_cast<size_t>(b) < n ? b : n - 1;
            z[b] = _mm256_shuffle_epi8(
                _mm256_loadu_si256(
                    reinterpret_cast<const __m256i*>(data + kBlock * block + 32 * half)),
                byteSwap);
        }
        __m256i rows[kLanes];
        Transpose8x8(z, rows);
        for (int j = 0; j < kLanes; ++j) {
            const int row = 8 * half + j;
            StoreRow(w, wk, k[row], row, rows[j]);
        }
    }
}

}  // namespace velquist::sha32_avx2
