// XXH3's stripe loop in SSE2 registers; the loop itself is in xxh3_simd.h.
#include "algo/xxh.h"

#if defined(__x86_64__)
#include <immintrin.h>

#define VQ_TARGET __attribute__((target("sse2")))
#define VQ_INLINE VQ_TARGET __attribute__((always_inline)) static

#include "algo/xxh3_simd.h"

namespace velquist {
namespace {

struct Sse2 {
    using Vector = __m128i;
    static constexpr int kLanes = 2;
    VQ_INLINE Vector Load(const uint64_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
    VQ_INLINE void Store(uint64_t* p, Vector v) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    }
    VQ_INLINE Vector Accumulate(Vector acc, const uint8_t* data, const uint8_t* secret) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
        const __m128i keyed =
            _mm_xor_si128(d, _mm_loadu_si128(reinterpret_cast<const __m128i*>(secret)));
        const __m128i product = _mm_mul_epu32(keyed, _mm_srli_epi64(keyed, 32));
        const __m128i swapped = _mm_shuffle_epi32(d, _MM_SHUFFLE(1, 0, 3, 2));
        return _mm_add_epi64(acc, _mm_add_epi64(product, swapped));
    }
    VQ_INLINE Vector Scramble(Vector acc, const uint8_t* secret) {
        const __m128i prime = _mm_set1_epi32(static_cast<int>(kXxhPrime32_1));
        acc = _mm_xor_si128(acc, _mm_srli_epi64(acc, 47));
        acc = _mm_xor_si128(acc, _mm_loadu_si128(reinterpret_cast<const __m128i*>(secret)));
        const __m128i low = _mm_mul_epu32(acc, prime);
        const __m128i high = _mm_mul_epu32(_mm_srli_epi64(acc, 32), prime);
        return _mm_add_epi64(low, _mm_slli_epi64(high, 32));
    }
};

}  // namespace

__attribute__((target("sse2"))) void Xxh3StripesSse2(uint64_t* acc, const uint8_t* data,
                                                     size_t count, uint32_t stripeInBlock) {
    StripeLoop<Sse2>(acc, data, count, stripeInBlock);
}

}  // namespace velquist
#endif
