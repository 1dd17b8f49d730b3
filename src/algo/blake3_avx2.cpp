// BLAKE3 over eight inputs at once, one per 32-bit lane of an AVX2 register (see
// blake3_many.inc).

#include <cstring>

#include "algo/blake3_kernels.h"

#if defined(__x86_64__)

#include <immintrin.h>

namespace velquist {
namespace {

#define VQ_TARGET __attribute__((target("avx2")))
#define VQ_INLINE __attribute__((always_inline)) inline

using Vec = __m256i;
constexpr size_t kLanes = 8;

VQ_TARGET VQ_INLINE Vec Add(Vec a, Vec b) { return _mm256_add_epi32(a, b); }
VQ_TARGET VQ_INLINE Vec Xor(Vec a, Vec b) { return _mm256_xor_si256(a, b); }
VQ_TARGET VQ_INLINE Vec Set1(uint32_t x) { return _mm256_set1_epi32(static_cast<int>(x)); }
VQ_TARGET VQ_INLINE Vec LoadWords(const uint32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const Vec*>(p));
}
VQ_TARGET VQ_INLINE Vec Rotr16(Vec x) {
    return _mm256_shuffle_epi8(x, _mm256_setr_epi8(2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12,
                                                   13, 2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14,
                                                   15, 12, 13));
}
VQ_TARGET VQ_INLINE Vec Rotr8(Vec x) {
    return _mm256_shuffle_epi8(x, _mm256_setr_epi8(1, 2, 3, 0, 5, 6, 7, 4, 9, 10, 11, 8, 13, 14, 15,
                                                   12, 1, 2, 3, 0, 5, 6, 7, 4, 9, 10, 11, 8, 13,
                                                   14, 15, 12));
}
VQ_TARGET VQ_INLINE Vec Rotr12(Vec x) {
    return _mm256_or_si256(_mm256_srli_epi32(x, 12), _mm256_slli_epi32(x, 20));
}
VQ_TARGET VQ_INLINE Vec Rotr7(Vec x) {
    return _mm256_or_si256(_mm256_srli_epi32(x, 7), _mm256_slli_epi32(x, 25));
}

// The eight rows r[0..7] become columns.
VQ_TARGET VQ_INLINE void Transpose(Vec r[8]) {
    const Vec t0 = _mm256_unpacklo_epi32(r[0], r[1]);
    const Vec t1 = _mm256_unpackhi_epi32(r[0], r[1]);
    const Vec t2 = _mm256_unpacklo_epi32(r[2], r[3]);
    const Vec t3 = _mm256_unpackhi_epi32(r[2], r[3]);
    const Vec t4 = _mm256_unpacklo_epi32(r[4], r[5]);
    const Vec t5 = _mm256_unpackhi_epi32(r[4], r[5]);
    const Vec t6 = _mm256_unpacklo_epi32(r[6], r[7]);
    const Vec t7 = _mm256_unpackhi_epi32(r[6], r[7]);
    // Within each 128-bit half, u_k holds word k (low half) and word k + 4 (high half) of rows
    // 0-3, and u_{k+4} the same of rows 4-7.
    const Vec u0 = _mm256_unpacklo_epi64(t0, t2);
    const Vec u1 = _mm256_unpackhi_epi64(t0, t2);
    const Vec u2 = _mm256_unpacklo_epi64(t1, t3);
    const Vec u3 = _mm256_unpackhi_epi64(t1, t3);
    const Vec u4 = _mm256_unpacklo_epi64(t4, t6);
    const Vec u5 = _mm256_unpackhi_epi64(t4, t6);
    const Vec u6 = _mm256_unpacklo_epi64(t5, t7);
    const Vec u7 = _mm256_unpackhi_epi64(t5, t7);
    r[0] = _mm256_permute2x128_si256(u0, u4, 0x20);
    r[1] = _mm256_permute2x128_si256(u1, u5, 0x20);
    r[2] = _mm256_permute2x128_si256(u2, u6, 0x20);
    r[3] = _mm256_permute2x128_si256(u3, u7, 0x20);
    r[4] = _mm256_permute2x128_si256(u0, u4, 0x31);
    r[5] = _mm256_permute2x128_si256(u1, u5, 0x31);
    r[6] = _mm256_permute2x128_si256(u2, u6, 0x31);
    r[7] = _mm256_permute2x128_si256(u3, u7, 0x31);
}

VQ_TARGET VQ_INLINE void LoadMessages(const uint8_t* const* inputs, size_t offset, Vec m[16]) {
    for (int half = 0; half < 2; ++half) {
        for (int i = 0; i < 8; ++i)
            m[8 * half + i] =
                _mm256_loadu_si256(reinterpret_cast<const Vec*>(inputs[i] + offset + 32 * half));
        Transpose(m + 8 * half);
    }
}

VQ_TARGET VQ_INLINE void StoreValues(const Vec h[8], uint8_t* out) {
    Vec r[8] = {h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7]};
    Transpose(r);
    for (int i = 0; i < 8; ++i) _mm256_storeu_si256(reinterpret_cast<Vec*>(out + 32 * i), r[i]);
}

}  // namespace

#define VQ_HASH_MANY Blake3HashManyAvx2
#include "algo/blake3_many.inc"

}  // namespace velquist

#endif
