// MD5 of sixteen messages at once in the 32-bit lanes of AVX-512 registers: each round function
// is one ternary-logic instruction and each rotation one instruction.

#include "algo/md5_many.h"

#if defined(__x86_64__)

#include "algo/avx512_intrinsics.h"

#define VQ_TARGET __attribute__((target("avx512f")))
#define VQ_INLINE __attribute__((always_inline)) inline

#include "algo/md5_lanes_steps.h"

namespace velquist {
namespace {

constexpr int kLanes = 16;

// The immediate of vpternlogd for f(A, B, C), the operands in that order.
template <typename F>
constexpr int TernaryImmediate(F f) {
    int immediate = 0;
    for (int i = 0; i < 8; ++i) {
        if (f((i & 4) != 0, (i & 2) != 0, (i & 1) != 0)) immediate |= 1 << i;
    }
    return immediate;
}

constexpr int kSelect = TernaryImmediate([](bool a, bool b, bool c) { return a ? b : c; });
constexpr int kParity = TernaryImmediate([](bool a, bool b, bool c) { return a ^ b ^ c; });
constexpr int kRoundI = TernaryImmediate([](bool b, bool c, bool d) { return c ^ (b || !d); });

struct Avx512Lanes {
    using Vec = __m512i;
    VQ_TARGET VQ_INLINE static Vec Add(Vec a, Vec b) { return _mm512_add_epi32(a, b); }
    VQ_TARGET VQ_INLINE static Vec Set1(uint32_t w) {
        return _mm512_set1_epi32(static_cast<int>(w));
    }
    template <int S>
    VQ_TARGET VQ_INLINE static Vec Rotl(Vec a) {
        return _mm512_rol_epi32(a, S);
    }
    // F selects c or d by b, G selects b or c by d.
    VQ_TARGET VQ_INLINE static Vec F(Vec b, Vec c, Vec d) {
        return _mm512_ternarylogic_epi32(b, c, d, kSelect);
    }
    VQ_TARGET VQ_INLINE static Vec G(Vec b, Vec c, Vec d) {
        return _mm512_ternarylogic_epi32(d, b, c, kSelect);
    }
    VQ_TARGET VQ_INLINE static Vec H(Vec b, Vec c, Vec d) {
        return _mm512_ternarylogic_epi32(b, c, d, kParity);
    }
    VQ_TARGET VQ_INLINE static Vec I(Vec b, Vec c, Vec d) {
        return _mm512_ternarylogic_epi32(b, c, d, kRoundI);
    }
};

// x[t] = word t of the sixteen blocks, one per lane: a 16 x 16 transposition of words.
VQ_TARGET VQ_INLINE void LoadWords(const uint8_t* const* blocks, __m512i* x) {
    __m512i r[kLanes];
    for (int lane = 0; lane < kLanes; ++lane) r[lane] = _mm512_loadu_si512(blocks[lane]);
    // Within each 128-bit quarter: pairs of words, then words 4q + k of four blocks.
    __m512i a[kLanes];
    for (int i = 0; i < kLanes; i += 2) {
        a[i] = _mm512_unpacklo_epi32(r[i], r[i + 1]);
        a[i + 1] = _mm512_unpackhi_epi32(r[i], r[i + 1]);
    }
    __m512i b[kLanes];  // b[4g + k], quarter q: word 4q + k of blocks 4g to 4g + 3
    for (int g = 0; g < kLanes; g += 4) {
        b[g] = _mm512_unpacklo_epi64(a[g], a[g + 2]);
        b[g + 1] = _mm512_unpackhi_epi64(a[g], a[g + 2]);
        b[g + 2] = _mm512_unpacklo_epi64(a[g + 1], a[g + 3]);
        b[g + 3] = _mm512_unpackhi_epi64(a[g + 1], a[g + 3]);
    }
    // Then a 4 x 4 transposition of quarters: word 4q + k takes quarter q of b[k], b[4 + k],
    // b[8 + k] and b[12 + k].
    for (int k = 0; k < 4; ++k) {
        const __m512i c0 = _mm512_shuffle_i32x4(b[k], b[4 + k], 0x44);       // 0 1 | 0 1
        const __m512i c1 = _mm512_shuffle_i32x4(b[k], b[4 + k], 0xEE);       // 2 3 | 2 3
        const __m512i c2 = _mm512_shuffle_i32x4(b[8 + k], b[12 + k], 0x44);  // 0 1 | 0 1
        const __m512i c3 = _mm512_shuffle_i32x4(b[8 + k], b[12 + k], 0xEE);  // 2 3 | 2 3
        x[k] = _mm512_shuffle_i32x4(c0, c2, 0x88);
        x[4 + k] = _mm512_shuffle_i32x4(c0, c2, 0xDD);
        x[8 + k] = _mm512_shuffle_i32x4(c1, c3, 0x88);
        x[12 + k] = _mm512_shuffle_i32x4(c1, c3, 0xDD);
    }
}

}  // namespace

VQ_TARGET void Md5LanesAvx512(uint32_t* state, const uint8_t* const* blocks) {
    __m512i x[16];
    LoadWords(blocks, x);
    __m512i v[4];
    for (int i = 0; i < 4; ++i) v[i] = _mm512_loadu_si512(state + kLanes * i);
    Md5LaneBlock<Avx512Lanes>(v, x);
    for (int i = 0; i < 4; ++i) _mm512_storeu_si512(state + kLanes * i, v[i]);
}

}  // namespace velquist

#undef VQ_INLINE
#undef VQ_TARGET

#endif
