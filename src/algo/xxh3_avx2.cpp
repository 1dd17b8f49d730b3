// XXH3's stripe loop in AVX2 registers; the loop itself is in xxh3_simd.h.
#include "algo/xxh.h"

#if defined(__x86_64__)
#include <immintrin.h>

#define VQ_TARGET __attribute__((target("avx2")))
#define VQ_INLINE VQ_TARGET __attribute__((always_inline)) static

#include "algo/xxh3_simd.h"

namespace velquist {
namespace {

struct Avx2 {
    using Vector = __m256i;
    static constexpr int kLanes = 4;
    VQ_INLINE Vector Load(const uint64_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    VQ_INLINE void Store(uint64_t* p, Vector v) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
    }
    VQ_INLINE Vector Accumulate(Vector acc, const uint8_t* data, const uint8_t* secret) {
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data));
        const __m256i keyed =
            _mm256_xor_si256(d, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(secret)));
        const __m256i product = _mm256_mul_epu32(keyed, _mm256_srli_epi64(keyed, 32));
        const __m256i swapped = _mm256_shuffle_epi32(d, _MM_SHUFFLE(1, 0, 3, 2));
        return _mm256_add_epi64(acc, _mm256_add_epi64(product, swapped));
    }
    VQ_INLINE Vector Scramble(Vector acc, const uint8_t* secret) {
        const __m256i prime = _mm256_set1_epi32(static_cast<int>(kXxhPrime32_1));
        acc = _mm256_xor_si256(acc, _mm256_srli_epi64(acc, 47));
        acc = _mm256_xor_si256(acc, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(secret)));
        const __m256i low = _mm256_mul_epu32(acc, prime);
        const __m256i high = _mm256_mul_epu32(_mm256_srli_epi64(acc, 32), prime);
        return _mm256_add_epi64(low, _mm256_slli_epi64(high, 32));
    }
};

}  // namespace

__attribute__((target("avx2"))) void Xxh3StripesAvx2(uint64_t* acc, const uint8_t* data,
                                                     size_t count, uint32_t stripeInBlock) {
    StripeLoop<Avx2>(acc, data, count, stripeInBlock);
}

}  // namespace velquist
#endif
