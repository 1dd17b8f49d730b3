// BLAKE3 over sixteen inputs at once, one per 32-bit lane of an AVX-512 register (see
// blake3_many.inc). AVX-512 rotates in one instruction, and its 32 registers hold the whole
// state and message of a block.

#include <cstring>

#include "algo/avx512_intrinsics.h"
#include "algo/blake3_kernels.h"

#if defined(__x86_64__)

namespace velquist {
namespace {

#define VQ_TARGET __attribute__((target("avx512f,avx512bw,avx512vl")))
#define VQ_INLINE __attribute__((always_inline)) inline

using Vec = __m512i;
constexpr size_t kLanes = 16;

VQ_TARGET VQ_INLINE Vec Add(Vec a, Vec b) { return _mm512_add_epi32(a, b); }
VQ_TARGET VQ_INLINE Vec Xor(Vec a, Vec b) { return _mm512_xor_si512(a, b); }
VQ_TARGET VQ_INLINE Vec Set1(uint32_t x) { return _mm512_set1_epi32(static_cast<int>(x)); }
VQ_TARGET VQ_INLINE Vec LoadWords(const uint32_t* p) { return _mm512_loadu_si512(p); }
VQ_TARGET VQ_INLINE Vec Rotr16(Vec x) { return _mm512_ror_epi32(x, 16); }
VQ_TARGET VQ_INLINE Vec Rotr12(Vec x) { return _mm512_ror_epi32(x, 12); }
VQ_TARGET VQ_INLINE Vec Rotr8(Vec x) { return _mm512_ror_epi32(x, 8); }
VQ_TARGET VQ_INLINE Vec Rotr7(Vec x) { return _mm512_ror_epi32(x, 7); }

// The sixteen rows r[0..15] become columns: first 4x4 transposes of 32-bit words inside each
// 128-bit quarter, then a 4x4 transpose of the quarters.
VQ_TARGET VQ_INLINE void Transpose(Vec r[16]) {
    Vec u[16];
    for (int g = 0; g < 4; ++g) {
        const Vec t0 = _mm512_unpacklo_epi32(r[4 * g], r[4 * g + 1]);
        const Vec t1 = _mm512_unpackhi_epi32(r[4 * g], r[4 * g + 1]);
        const Vec t2 = _mm512_unpacklo_epi32(r[4 * g + 2], r[4 * g + 3]);
        const Vec t3 = _mm512_unpackhi_epi32(r[4 * g + 2], r[4 * g + 3]);
        // Quarter q of u[4 * g + k]: word 4q + k of rows 4g .. 4g + 3.
        u[4 * g] = _mm512_unpacklo_epi64(t0, t2);
        u[4 * g + 1] = _mm512_unpackhi_epi64(t0, t2);
        u[4 * g + 2] = _mm512_unpacklo_epi64(t1, t3);
        u[4 * g + 3] = _mm512_unpackhi_epi64(t1, t3);
    }
    for (int k = 0; k < 4; ++k) {
        const Vec v0 = _mm512_shuffle_i32x4(u[k], u[4 + k], 0x44);
        const Vec v1 = _mm512_shuffle_i32x4(u[k], u[4 + k], 0xEE);
        const Vec v2 = _mm512_shuffle_i32x4(u[8 + k], u[12 + k], 0x44);
        const Vec v3 = _mm512_shuffle_i32x4(u[8 + k], u[12 + k], 0xEE);
        r[k] = _mm512_shuffle_i32x4(v0, v2, 0x88);
        r[4 + k] = _mm512_shuffle_i32x4(v0, v2, 0xDD);
        r[8 + k] = _mm512_shuffle_i32x4(v1, v3, 0x88);
        r[12 + k] = _mm512_shuffle_i32x4(v1, v3, 0xDD);
    }
}

VQ_TARGET VQ_INLINE void LoadMessages(const uint8_t* const* inputs, size_t offset, Vec m[16]) {
    for (int i = 0; i < 16; ++i) m[i] = _mm512_loadu_si512(inputs[i] + offset);
    Transpose(m);
}

VQ_TARGET VQ_INLINE void StoreValues(const Vec h[8], uint8_t* out) {
    Vec r[16];
    for (int w = 0; w < 8; ++w) r[w] = h[w];
    for (int w = 8; w < 16; ++w) r[w] = _mm512_setzero_si512();
    Transpose(r);
    for (int i = 0; i < 16; ++i)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32 * i), _mm512_castsi512_si256(r[i]));
}

}  // namespace

#define VQ_HASH_MANY Blake3HashManyAvx512
#include "algo/blake3_many.inc"

}  // namespace velquist

#endif
