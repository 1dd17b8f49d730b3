// Folding with VPCLMULQDQ on 256-bit registers (AVX2 machines without AVX-512): eight
// accumulators of 32 bytes, a stride of 256 bytes.
#include "algo/crc_kernels.h"

#if defined(__x86_64__) || defined(__i386__)

#include "algo/crc_fold_x86.h"

namespace velquist {
namespace {

using crc_fold::FoldPair;
using crc_fold::Reduce128;

constexpr int kAccumulators = 8;

#define VELQUIST_TARGET_256 gnu::target("avx2,vpclmulqdq,pclmul,sse4.1")

[[VELQUIST_TARGET_256, gnu::always_inline]] inline __m256i Pair256(const CrcFoldConstants& k,
                                                                   int lanes) {
    return _mm256_broadcastsi128_si256(FoldPair(k, lanes));
}

[[VELQUIST_TARGET_256, gnu::always_inline]] inline __m256i Fold(__m256i v, __m256i k) {
    return _mm256_xor_si256(_mm256_clmulepi64_epi128(v, k, 0x00),
                            _mm256_clmulepi64_epi128(v, k, 0x11));
}

[[VELQUIST_TARGET_256, gnu::always_inline]] inline __m256i Load(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

template <const CrcFoldConstants& K>
[[VELQUIST_TARGET_256]] uint32_t FoldBlocks(const uint8_t* data, uint32_t crc, size_t length) {
    size_t lanes = length / 64 * 2;
    if (lanes == 0) return crc;
    const __m256i initial = _mm256_set_epi32(0, 0, 0, 0, 0, 0, 0, static_cast<int>(crc));
    __m256i x;
    if (lanes >= kAccumulators) {
        __m256i a[kAccumulators];
#pragma GCC unroll 16
        for (int i = 0; i < kAccumulators; ++i) a[i] = Load(data + 32 * i);
        a[0] = _mm256_xor_si256(a[0], initial);
        data += 32 * kAccumulators;
        lanes -= kAccumulators;
        const __m256i stride = Pair256(K, 2 * kAccumulators);
        for (; lanes >= kAccumulators; lanes -= kAccumulators, data += 32 * kAccumulators) {
#pragma GCC unroll 16
            for (int i = 0; i < kAccumulators; ++i) {
                a[i] = _mm256_xor_si256(Fold(a[i], stride), Load(data + 32 * i));
            }
        }
        x = a[kAccumulators - 1];
#pragma GCC unroll 16
        for (int i = 0; i < kAccumulators - 1; ++i) {
            x = _mm256_xor_si256(x, Fold(a[i], Pair256(K, 2 * (kAccumulators - 1 - i))));
        }
    } else {
        x = _mm256_xor_si256(Load(data), initial);
        data += 32;
        lanes -= 1;
    }
    const __m256i next = Pair256(K, 2);
    for (; lanes > 0; --lanes, data += 32) x = _mm256_xor_si256(Fold(x, next), Load(data));
    // The first 128-bit half moves onto the second.
    const __m128i first = _mm256_castsi256_si128(x);
    const __m128i k1 = FoldPair(K, 1);
    const __m128i v = _mm_xor_si128(
        _mm_xor_si128(_mm_clmulepi64_si128(first, k1, 0x00), _mm_clmulepi64_si128(first, k1, 0x11)),
        _mm256_extracti128_si256(x, 1));
    return Reduce128(v, K);
}

}  // namespace

uint32_t Crc16BlocksVpclmul256(const uint8_t* data, uint32_t crc, size_t length) {
    return FoldBlocks<kCrc16FoldConstants>(data, crc, length);
}

uint32_t Crc32BlocksVpclmul256(const uint8_t* data, uint32_t crc, size_t length) {
    return FoldBlocks<kCrc32FoldConstants>(data, crc, length);
}

}  // namespace velquist

#endif
