// MD5 of eight messages at once in the 32-bit lanes of AVX2 registers.

#include "algo/md5_many.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "algo/avx2_transpose.h"

#define VQ_TARGET __attribute__((target("avx2")))
#define VQ_INLINE __attribute__((always_inline)) inline

#include "algo/md5_lanes_steps.h"

namespace velquist {
namespace {

constexpr int kLanes = 8;

struct Avx2Lanes {
    using Vec = __m256i;
    VQ_TARGET VQ_INLINE static Vec Add(Vec a, Vec b) { return _mm256_add_epi32(a, b); }
    VQ_TARGET VQ_INLINE static Vec Set1(uint32_t w) {
        return _mm256_set1_epi32(static_cast<int>(w));
    }
    template <int S>
    VQ_TARGET VQ_INLINE static Vec Rotl(Vec a) {
        return _mm256_or_si256(_mm256_slli_epi32(a, S), _mm256_srli_epi32(a, 32 - S));
    }
    VQ_TARGET VQ_INLINE static Vec F(Vec b, Vec c, Vec d) {
        return _mm256_xor_si256(d, _mm256_and_si256(b, _mm256_xor_si256(c, d)));
    }
    // (b & d) | (c & ~d)
    VQ_TARGET VQ_INLINE static Vec G(Vec b, Vec c, Vec d) {
        return _mm256_or_si256(_mm256_and_si256(b, d), _mm256_andnot_si256(d, c));
    }
    VQ_TARGET VQ_INLINE static Vec H(Vec b, Vec c, Vec d) {
        return _mm256_xor_si256(_mm256_xor_si256(b, c), d);
    }
    // c ^ (b | ~d)
    VQ_TARGET VQ_INLINE static Vec I(Vec b, Vec c, Vec d) {
        const Vec notD = _mm256_xor_si256(d, _mm256_set1_epi32(-1));
        return _mm256_xor_si256(c, _mm256_or_si256(b, notD));
    }
};

}  // namespace

VQ_TARGET void Md5LanesAvx2(uint32_t* state, const uint8_t* const* blocks) {
    __m256i x[16];
    for (int half = 0; half < 2; ++half) {
        __m256i rows[kLanes];
        for (int lane = 0; lane < kLanes; ++lane) {
            rows[lane] =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(blocks[lane] + 32 * half));
        }
        avx2_transpose::Transpose8x8(rows, x + 8 * half);
    }
    __m256i v[4];
    for (int i = 0; i < 4; ++i) {
        v[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(state + kLanes * i));
    }
    Md5LaneBlock<Avx2Lanes>(v, x);
    for (int i = 0; i < 4; ++i) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(state + kLanes * i), v[i]);
    }
}

}  // namespace velquist

#undef VQ_INLINE
#undef VQ_TARGET

#endif
