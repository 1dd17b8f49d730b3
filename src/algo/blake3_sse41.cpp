// BLAKE3 over four inputs at once, one per 32-bit lane of an SSE register (see blake3_many.inc).

#include <cstring>

#include "algo/blake3_kernels.h"

#if defined(__x86_64__)

#include <immintrin.h>

namespace velquist {
namespace {

#define VQ_TARGET __attribute__((target("sse4.1")))
#define VQ_INLINE __attribute__((always_inline)) inline

using Vec = __m128i;
constexpr size_t kLanes = 4;

VQ_TARGET VQ_INLINE Vec Add(Vec a, Vec b) { return _mm_add_epi32(a, b); }
VQ_TARGET VQ_INLINE Vec Xor(Vec a, Vec b) { return _mm_xor_si128(a, b); }
VQ_TARGET VQ_INLINE Vec Set1(uint32_t x) { return _mm_set1_epi32(static_cast<int>(x)); }
VQ_TARGET VQ_INLINE Vec LoadWords(const uint32_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const Vec*>(p));
}
VQ_TARGET VQ_INLINE Vec Rotr16(Vec x) {
    return _mm_shuffle_epi8(x, _mm_setr_epi8(2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13));
}
VQ_TARGET VQ_INLINE Vec Rotr8(Vec x) {
    return _mm_shuffle_epi8(x, _mm_setr_epi8(1, 2, 3, 0, 5, 6, 7, 4, 9, 10, 11, 8, 13, 14, 15, 12));
}
VQ_TARGET VQ_INLINE Vec Rotr12(Vec x) { return _mm_or_si128(_mm_srli_epi32(x, 12), _mm_slli_epi32(x, 20)); }
VQ_TARGET VQ_INLINE Vec Rotr7(Vec x) { return _mm_or_si128(_mm_srli_epi32(x, 7), _mm_slli_epi32(x, 25)); }

// Rows a, b, c, d become columns.
VQ_TARGET VQ_INLINE void Transpose(Vec& a, Vec& b, Vec& c, Vec& d) {
    const Vec ab01 = _mm_unpacklo_epi32(a, b);
    const Vec cd01 = _mm_unpacklo_epi32(c, d);
    const Vec ab23 = _mm_unpackhi_epi32(a, b);
    const Vec cd23 = _mm_unpackhi_epi32(c, d);
    a = _mm_unpacklo_epi64(ab01, cd01);
    b = _mm_unpackhi_epi64(ab01, cd01);
    c = _mm_unpacklo_epi64(ab23, cd23);
    d = _mm_unpackhi_epi64(ab23, cd23);
}

VQ_TARGET VQ_INLINE void LoadMessages(const uint8_t* const* inputs, size_t offset, Vec m[16]) {
    for (int q = 0; q < 4; ++q) {
        for (int i = 0; i < 4; ++i)
            m[4 * q + i] = _mm_loadu_si128(reinterpret_cast<const Vec*>(inputs[i] + offset + 16 * q));
        Transpose(m[4 * q], m[4 * q + 1], m[4 * q + 2], m[4 * q + 3]);
    }
}

VQ_TARGET VQ_INLINE void StoreValues(const Vec h[8], uint8_t* out) {
    for (int half = 0; half < 2; ++half) {
        Vec a = h[4 * half], b = h[4 * half + 1], c = h[4 * half + 2], d = h[4 * half + 3];
        Transpose(a, b, c, d);
        _mm_storeu_si128(reinterpret_cast<Vec*>(out + 16 * half), a);
        _mm_storeu_si128(reinterpret_cast<Vec*>(out + 32 + 16 * half), b);
        _mm_storeu_si128(reinterpret_cast<Vec*>(out + 64 + 16 * half), c);
        _mm_storeu_si128(reinterpret_cast<Vec*>(out + 96 + 16 * half), d);
    }
}

}  // namespace

#define VQ_HASH_MANY Blake3HashManySse41
#include "algo/blake3_many.inc"

}  // namespace velquist

#endif
