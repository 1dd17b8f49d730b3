// SHA-1 with the processor's SHA instructions.
//
// sha1rnds4 performs four steps on A, B, C, D held in one register (A in the top lane, so the
// message words are loaded with all sixteen bytes reversed, which puts W[t] in the top lane
// too). Its second operand is the four message words with E already added to the first; E is
// not kept as a variable at all: after four steps it equals the A of four steps before rotated
// by 30, and sha1nexte computes exactly that sum from the previous A, B, C, D and the next four
// words. The step function (0 to 3) is an immediate, so the twenty groups are written out.
//
// The schedule makes four words at a time: sha1msg1 xors each word with the one two places on,
// a plain xor adds W[t-8], and sha1msg2 adds W[t-3] and rotates, feeding its own first result
// into the last lane. The chain through sha1rnds4 bounds the speed; the rest overlaps it.

#include <cstring>

#include "algo/cpu_features.h"
#include "algo/sha_kernels.h"

#if VELQUIST_SHA_X86
#include <immintrin.h>

namespace velquist {

#define VQ_SHA1_TARGET __attribute__((target("sha,sse4.1,ssse3")))

// Four steps with step function f on the words in m; `previous` keeps A, B, C, D from before
// them for the next group's E.
#define VQ_SHA1_ROUNDS4(m, f)                                \
    do {                                                     \
        const __m128i ew = _mm_sha1nexte_epu32(previous, m); \
        previous = abcd;                                     \
        abcd = _mm_sha1rnds4_epu32(abcd, ew, f);             \
    } while (false)

// The next four schedule words into m0, which held the oldest four; m1 to m3 follow it.
#define VQ_SHA1_SCHEDULE(m0, m1, m2, m3) \
    (m0 = _mm_sha1msg2_epu32(_mm_xor_si128(_mm_sha1msg1_epu32(m0, m1), m2), m3))

VQ_SHA1_TARGET void Sha1CompressShani(void* state, const uint8_t* data, size_t blocks) {
    ClearUpperVectorState();
    if (blocks == 0) return;
    const __m128i byteReverse = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);

    uint32_t h4;
    std::memcpy(&h4, static_cast<const uint8_t*>(state) + 16, sizeof h4);
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(static_cast<const __m128i*>(state)), 0x1B);
    __m128i e = _mm_set_epi32(static_cast<int>(h4), 0, 0, 0);

    do {
        const __m128i abcdBefore = abcd;
        const __m128i eBefore = e;
        const __m128i* p = reinterpret_cast<const __m128i*>(data);
        __m128i m0 = _mm_shuffle_epi8(_mm_loadu_si128(p + 0), byteReverse);
        __m128i m1 = _mm_shuffle_epi8(_mm_loadu_si128(p + 1), byteReverse);
        __m128i m2 = _mm_shuffle_epi8(_mm_loadu_si128(p + 2), byteReverse);
        __m128i m3 = _mm_shuffle_epi8(_mm_loadu_si128(p + 3), byteReverse);

        __m128i previous = abcd;
        abcd = _mm_sha1rnds4_epu32(abcd, _mm_add_epi32(e, m0), 0);
        VQ_SHA1_ROUNDS4(m1, 0);
        VQ_SHA1_ROUNDS4(m2, 0);
        VQ_SHA1_ROUNDS4(m3, 0);
        VQ_SHA1_SCHEDULE(m0, m1, m2, m3);
        VQ_SHA1_ROUNDS4(m0, 0);  // steps 16 to 19

        VQ_SHA1_SCHEDULE(m1, m2, m3, m0);
        VQ_SHA1_ROUNDS4(m1, 1);
        VQ_SHA1_SCHEDULE(m2, m3, m0, m1);
        VQ_SHA1_ROUNDS4(m2, 1);
        VQ_SHA1_SCHEDULE(m3, m0, m1, m2);
        VQ_SHA1_ROUNDS4(m3, 1);
        VQ_SHA1_SCHEDULE(m0, m1, m2, m3);
        VQ_SHA1_ROUNDS4(m0, 1);
        VQ_SHA1_SCHEDULE(m1, m2, m3, m0);
        VQ_SHA1_ROUNDS4(m1, 1);  // steps 36 to 39

        VQ_SHA1_SCHEDULE(m2, m3, m0, m1);
        VQ_SHA1_ROUNDS4(m2, 2);
        VQ_SHA1_SCHEDULE(m3, m0, m1, m2);
        VQ_SHA1_ROUNDS4(m3, 2);
        VQ_SHA1_SCHEDULE(m0, m1, m2, m3);
        VQ_SHA1_ROUNDS4(m0, 2);
        VQ_SHA1_SCHEDULE(m1, m2, m3, m0);
        VQ_SHA1_ROUNDS4(m1, 2);
        VQ_SHA1_SCHEDULE(m2, m3, m0, m1);
        VQ_SHA1_ROUNDS4(m2, 2);  // steps 56 to 59

        VQ_SHA1_SCHEDULE(m3, m0, m1, m2);
        VQ_SHA1_ROUNDS4(m3, 3);
        VQ_SHA1_SCHEDULE(m0, m1, m2, m3);
        VQ_SHA1_ROUNDS4(m0, 3);
        VQ_SHA1_SCHEDULE(m1, m2, m3, m0);
        VQ_SHA1_ROUNDS4(m1, 3);
        VQ_SHA1_SCHEDULE(m2, m3, m0, m1);
        VQ_SHA1_ROUNDS4(m2, 3);
        VQ_SHA1_SCHEDULE(m3, m0, m1, m2);
        VQ_SHA1_ROUNDS4(m3, 3);  // steps 76 to 79

        // E after the last step, plus E before the block.
        e = _mm_sha1nexte_epu32(previous, eBefore);
        abcd = _mm_add_epi32(abcd, abcdBefore);
        data += 64;
    } while (--blocks != 0);

    _mm_storeu_si128(static_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
    h4 = static_cast<uint32_t>(_mm_extract_epi32(e, 3));
    std::memcpy(static_cast<uint8_t*>(state) + 16, &h4, sizeof h4);
}

#undef VQ_SHA1_SCHEDULE
#undef VQ_SHA1_ROUNDS4
#undef VQ_SHA1_TARGET

}  // namespace velquist

#endif
