// XXH3's stripe loop in AVX-512 registers; the loop itself is in xxh3_simd.h.
#include "algo/xxh.h"

#if defined(__x86_64__)
#include "algo/avx512_intrinsics.h"

#define VQ_TARGET __attribute__((target("avx512f,avx512bw,avx512vl")))
#define VQ_INLINE VQ_TARGET __attribute__((always_inline)) static

#include "algo/xxh3_simd.h"

namespace velquist {
namespace {

struct Avx512 {
    using Vector = __m512i;
    static constexpr int kLanes = 8;
    VQ_INLINE Vector Load(const uint64_t* p) { return _mm512_loadu_si512(p); }
    VQ_INLINE void Store(uint64_t* p, Vector v) { _mm512_storeu_si512(p, v); }
    VQ_INLINE Vector Accumulate(Vector acc, const uint8_t* data, const uint8_t* secret) {
        const __m512i d = _mm512_loadu_si512(data);
        const __m512i keyed = _mm512_xor_si512(d, _mm512_loadu_si512(secret));
        const __m512i product = _mm512_mul_epu32(keyed, _mm512_srli_epi64(keyed, 32));
        const __m512i swapped = _mm512_shuffle_epi32(d, _MM_PERM_BADC);
        return _mm512_add_epi64(acc, _mm512_add_epi64(product, swapped));
    }
    VQ_INLINE Vector Scramble(Vector acc, const uint8_t* secret) {
        const __m512i prime = _mm512_set1_epi32(static_cast<int>(kXxhPrime32_1));
        // acc ^ (acc >> 47) ^ secret in one three-way xor.
        acc = _mm512_ternarylogic_epi64(acc, _mm512_srli_epi64(acc, 47), _mm512_loadu_si512(secret),
                                        0x96);
        const __m512i low = _mm512_mul_epu32(acc, prime);
        const __m512i high = _mm512_mul_epu32(_mm512_srli_epi64(acc, 32), prime);
        return _mm512_add_epi64(low, _mm512_slli_epi64(high, 32));
    }
};

}  // namespace

__attribute__((target("avx512f,avx512bw,avx512vl"))) void Xxh3StripesAvx512(
    uint64_t* acc, const uint8_t* data, size_t count, uint32_t stripeInBlock) {
    StripeLoop<Avx512>(acc, data, count, stripeInBlock);
}

}  // namespace velquist
#endif
