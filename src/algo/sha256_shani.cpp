// SHA-256 with the processor's SHA instructions.
//
// sha256rnds2 performs two rounds. It does not take the eight working variables in their
// natural order but as two registers, one holding A, B, E, F and the other C, D, G, H (A and C
// in the top lane), because those are the pairs it updates: two rounds turn the old ABEF into
// the new CDGH and produce a new ABEF. So four rounds are two instructions with the roles of
// the two registers swapped, fed with W + K for the four rounds (the second pair moved down to
// the low lanes). The chaining value is rearranged into that form once per call.
//
// The schedule is computed four words at a time:
//   sha256msg1(W[t-16..t-13], W[t-12..t-9])  adds sigma0 of the following word to each word,
//   + W[t-7..t-4]                             (a byte shift across two registers),
//   sha256msg2(..., W[t-4..t-1])              adds sigma1 of W[t-2], W[t-1] and, for the last
//                                             two lanes, of the two words it has just made.
// The rounds form one long dependency chain through sha256rnds2; the schedule hangs off it and
// overlaps with it, so the block costs little more than 32 times that instruction's latency.

#include <cstring>

#include "algo/cpu_features.h"
#include "algo/sha_kernels.h"

#if VELQUIST_SHA_X86
#include <immintrin.h>

namespace velquist {

#define VQ_SHA256_TARGET __attribute__((target("sha,sse4.1,ssse3")))

// Four rounds from the four schedule words in m; i is the first round's number.
#define VQ_SHA256_ROUNDS4(m, i)                                                       \
    do {                                                                              \
        __m128i wk = _mm_add_epi32(                                                   \
            m, _mm_load_si128(reinterpret_cast<const __m128i*>(kSha256Round + (i)))); \
        cdgh = _mm_sha256rnds2_epu32(cdgh, abef, wk);                                 \
        abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(wk, 0x0E));        \
    } while (false)

// The next four schedule words into m0, which held the oldest four; m1 to m3 follow it.
#define VQ_SHA256_SCHEDULE(m0, m1, m2, m3) \
    (m0 = _mm_sha256msg2_epu32(            \
         _mm_add_epi32(_mm_sha256msg1_epu32(m0, m1), _mm_alignr_epi8(m3, m2, 4)), m3))

VQ_SHA256_TARGET void Sha256CompressShani(void* state, const uint8_t* data, size_t blocks) {
    ClearUpperVectorState();
    if (blocks == 0) return;
    // Big-endian words: reverse the bytes within each 32-bit lane.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);

    // {A, B, C, D}, {E, F, G, H} (lane 0 first) to {F, E, B, A} and {H, G, D, C}.
    const __m128i dcba = _mm_loadu_si128(static_cast<const __m128i*>(state));
    const __m128i hgfe = _mm_loadu_si128(static_cast<const __m128i*>(state) + 1);
    const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);

    do {
        const __m128i abefBefore = abef;
        const __m128i cdghBefore = cdgh;
        const __m128i* p = reinterpret_cast<const __m128i*>(data);
        __m128i m0 = _mm_shuffle_epi8(_mm_loadu_si128(p + 0), byteSwap);
        __m128i m1 = _mm_shuffle_epi8(_mm_loadu_si128(p + 1), byteSwap);
        __m128i m2 = _mm_shuffle_epi8(_mm_loadu_si128(p + 2), byteSwap);
        __m128i m3 = _mm_shuffle_epi8(_mm_loadu_si128(p + 3), byteSwap);

        VQ_SHA256_ROUNDS4(m0, 0);
        VQ_SHA256_ROUNDS4(m1, 4);
        VQ_SHA256_ROUNDS4(m2, 8);
        VQ_SHA256_ROUNDS4(m3, 12);
        for (int i = 16; i < 64; i += 16) {
            VQ_SHA256_SCHEDULE(m0, m1, m2, m3);
            VQ_SHA256_ROUNDS4(m0, i);
            VQ_SHA256_SCHEDULE(m1, m2, m3, m0);
            VQ_SHA256_ROUNDS4(m1, i + 4);
            VQ_SHA256_SCHEDULE(m2, m3, m0, m1);
            VQ_SHA256_ROUNDS4(m2, i + 8);
            VQ_SHA256_SCHEDULE(m3, m0, m1, m2);
            VQ_SHA256_ROUNDS4(m3, i + 12);
        }

        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
        data += 64;
    } while (--blocks != 0);

    // Back to {A, B, C, D}, {E, F, G, H}.
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(static_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(static_cast<__m128i*>(state) + 1, _mm_alignr_epi8(dchg, feba, 8));
}

#undef VQ_SHA256_SCHEDULE
#undef VQ_SHA256_ROUNDS4
#undef VQ_SHA256_TARGET

}  // namespace velquist

#endif
