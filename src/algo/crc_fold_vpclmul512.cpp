// Folding with VPCLMULQDQ on 512-bit registers: four accumulators of 64 bytes, a stride of
// 256 bytes, with the two products and the next data combined by one three-way XOR.
//
// Four are enough to keep the multiplier busy (its latency is a few of its issue intervals).
// More only lengthen the merge at the end of every call and the path for short inputs, and on
// a 64 MiB buffer streamed in 64 KiB calls eight measured a few per cent slower than four.
#include "algo/crc_kernels.h"

#if defined(__x86_64__) || defined(__i386__)

#include "algo/crc_fold_x86.h"

namespace velquist {
namespace {

using crc_fold::FoldPair;
using crc_fold::Reduce128;

constexpr int kAccumulators = 4;

#define VELQUIST_TARGET_512 gnu::target("avx512f,avx512bw,avx512vl,vpclmulqdq,pclmul,sse4.1")

// The intrinsics that leave lanes undefined (plain broadcasts and extracts) trip GCC 12's
// maybe-uninitialized warning inside its own headers; the code below avoids them.
[[VELQUIST_TARGET_512, gnu::always_inline]] inline __m512i Pair512(const CrcFoldConstants& k,
                                                                   int lanes) {
    const auto first = static_cast<long long>(k.fold[lanes][0]);
    const auto second = static_cast<long long>(k.fold[lanes][1]);
    return _mm512_set_epi64(second, first, second, first, second, first, second, first);
}

// v moved forward by the distance of k, XOR w.
[[VELQUIST_TARGET_512, gnu::always_inline]] inline __m512i FoldXor(__m512i v, __m512i k,
                                                                   __m512i w) {
    return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(v, k, 0x00),
                                     _mm512_clmulepi64_epi128(v, k, 0x11), w, 0x96);
}

[[VELQUIST_TARGET_512, gnu::always_inline]] inline __m512i Load(const uint8_t* p) {
    return _mm512_loadu_si512(p);
}

template <const CrcFoldConstants& K>
[[VELQUIST_TARGET_512]] uint32_t FoldBlocks(const uint8_t* data, uint32_t crc, size_t length) {
    size_t blocks = length / 64;
    if (blocks == 0) return crc;
    const __m512i initial = _mm512_maskz_set1_epi32(1, static_cast<int>(crc));
    __m512i x;
    if (blocks >= kAccumulators) {
        __m512i a[kAccumulators];
#pragma GCC unroll 16
        for (int i = 0; i < kAccumulators; ++i) a[i] = Load(data + 64 * i);
        a[0] = _mm512_xor_si512(a[0], initial);
        data += 64 * kAccumulators;
        blocks -= kAccumulators;
        const __m512i stride = Pair512(K, 4 * kAccumulators);
        for (; blocks >= kAccumulators; blocks -= kAccumulators, data += 64 * kAccumulators) {
#pragma GCC unroll 16
            for (int i = 0; i < kAccumulators; ++i) {
                a[i] = FoldXor(a[i], stride, Load(data + 64 * i));
            }
        }
        x = a[kAccumulators - 1];
#pragma GCC unroll 16
        for (int i = 0; i < kAccumulators - 1; ++i) {
            x = FoldXor(a[i], Pair512(K, 4 * (kAccumulators - 1 - i)), x);
        }
    } else {
        x = _mm512_xor_si512(Load(data), initial);
        data += 64;
        blocks -= 1;
    }
    const __m512i next = Pair512(K, 4);
    for (; blocks > 0; --blocks, data += 64) x = FoldXor(x, next, Load(data));
    // The four 128-bit lanes move by 3, 2, 1 and 0 lanes onto the last one.
    const __m512i toLast = _mm512_set_epi64(
        0, 0, static_cast<long long>(K.fold[1][1]), static_cast<long long>(K.fold[1][0]),
        static_cast<long long>(K.fold[2][1]), static_cast<long long>(K.fold[2][0]),
        static_cast<long long>(K.fold[3][1]), static_cast<long long>(K.fold[3][0]));
    const __m512i y = FoldXor(x, toLast, _mm512_maskz_mov_epi64(0xC0, x));
    const __m256i h = _mm256_xor_si256(_mm512_maskz_extracti64x4_epi64(0xF, y, 0),
                                       _mm512_maskz_extracti64x4_epi64(0xF, y, 1));
    const __m128i v = _mm_xor_si128(_mm256_castsi256_si128(h), _mm256_extracti128_si256(h, 1));
    return Reduce128(v, K);
}

}  // namespace

uint32_t Crc16BlocksVpclmul512(const uint8_t* data, uint32_t crc, size_t length) {
    return FoldBlocks<kCrc16FoldConstants>(data, crc, length);
}

uint32_t Crc32BlocksVpclmul512(const uint8_t* data, uint32_t crc, size_t length) {
    return FoldBlocks<kCrc32FoldConstants>(data, crc, length);
}

}  // namespace velquist

#endif
