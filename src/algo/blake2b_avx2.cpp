// BLAKE2b with the state as four rows of four 64-bit words, one row per AVX2 register: the four
// column steps of a round run as one vector step, the rows are rotated by lanes to line the
// diagonals up as columns, and rotated back. The message words of each step are gathered into
// a register from the block in the round's order.

#include <cstring>

#include "algo/blake2b.h"

#if defined(__x86_64__)

#include <immintrin.h>

namespace velquist {
namespace {

#define VQ_TARGET __attribute__((target("avx2")))
#define VQ_INLINE __attribute__((always_inline)) inline

VQ_TARGET VQ_INLINE __m256i Rotr32(__m256i x) { return _mm256_shuffle_epi32(x, 0xB1); }
VQ_TARGET VQ_INLINE __m256i Rotr24(__m256i x) {
    const __m256i rotate = _mm256_setr_epi8(3, 4, 5, 6, 7, 0, 1, 2, 11, 12, 13, 14, 15, 8, 9, 10,
                                            3, 4, 5, 6, 7, 0, 1, 2, 11, 12, 13, 14, 15, 8, 9, 10);
    return _mm256_shuffle_epi8(x, rotate);
}
VQ_TARGET VQ_INLINE __m256i Rotr16(__m256i x) {
    const __m256i rotate = _mm256_setr_epi8(2, 3, 4, 5, 6, 7, 0, 1, 10, 11, 12, 13, 14, 15, 8, 9,
                                            2, 3, 4, 5, 6, 7, 0, 1, 10, 11, 12, 13, 14, 15, 8, 9);
    return _mm256_shuffle_epi8(x, rotate);
}
VQ_TARGET VQ_INLINE __m256i Rotr63(__m256i x) {
    return _mm256_or_si256(_mm256_srli_epi64(x, 63), _mm256_add_epi64(x, x));
}

VQ_TARGET VQ_INLINE void HalfG(__m256i& a, __m256i& b, __m256i& c, __m256i& d, __m256i x,
                               __m256i y) {
    a = _mm256_add_epi64(_mm256_add_epi64(a, b), x);
    d = Rotr32(_mm256_xor_si256(d, a));
    c = _mm256_add_epi64(c, d);
    b = Rotr24(_mm256_xor_si256(b, c));
    a = _mm256_add_epi64(_mm256_add_epi64(a, b), y);
    d = Rotr16(_mm256_xor_si256(d, a));
    c = _mm256_add_epi64(c, d);
    b = Rotr63(_mm256_xor_si256(b, c));
}

template <int r>
VQ_TARGET VQ_INLINE void Round(__m256i& a, __m256i& b, __m256i& c, __m256i& d,
                               const uint64_t* m) {
    constexpr const uint8_t* s = kBlake2bSigma[r];
    HalfG(a, b, c, d, _mm256_setr_epi64x(m[s[0]], m[s[2]], m[s[4]], m[s[6]]),
          _mm256_setr_epi64x(m[s[1]], m[s[3]], m[s[5]], m[s[7]]));
    // Diagonals into columns: row b left by one word, c by two, d by three.
    b = _mm256_permute4x64_epi64(b, 0x39);
    c = _mm256_permute4x64_epi64(c, 0x4E);
    d = _mm256_permute4x64_epi64(d, 0x93);
    HalfG(a, b, c, d, _mm256_setr_epi64x(m[s[8]], m[s[10]], m[s[12]], m[s[14]]),
          _mm256_setr_epi64x(m[s[9]], m[s[11]], m[s[13]], m[s[15]]));
    b = _mm256_permute4x64_epi64(b, 0x93);
    c = _mm256_permute4x64_epi64(c, 0x4E);
    d = _mm256_permute4x64_epi64(d, 0x39);
}

}  // namespace

VQ_TARGET void Blake2bCompressAvx2(uint64_t* h, const uint8_t* data, size_t blocks,
                                   uint64_t counter, bool last) {
    const __m256i iv0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kBlake2bIv));
    const __m256i iv1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kBlake2bIv + 4));
    __m256i h0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h));
    __m256i h1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + 4));
    for (; blocks > 0; --blocks, data += 128, counter += 128) {
        uint64_t m[16];
        std::memcpy(m, data, sizeof m);  // x86 is little-endian, as the message words are
        __m256i a = h0, b = h1, c = iv0;
        __m256i d = _mm256_xor_si256(
            iv1, _mm256_setr_epi64x(static_cast<long long>(counter), 0, last ? -1 : 0, 0));
        Round<0>(a, b, c, d, m);
        Round<1>(a, b, c, d, m);
        Round<2>(a, b, c, d, m);
        Round<3>(a, b, c, d, m);
        Round<4>(a, b, c, d, m);
        Round<5>(a, b, c, d, m);
        Round<6>(a, b, c, d, m);
        Round<7>(a, b, c, d, m);
        Round<8>(a, b, c, d, m);
        Round<9>(a, b, c, d, m);
        Round<10>(a, b, c, d, m);
        Round<11>(a, b, c, d, m);
        h0 = _mm256_xor_si256(h0, _mm256_xor_si256(a, c));
        h1 = _mm256_xor_si256(h1, _mm256_xor_si256(b, d));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(h), h0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(h + 4), h1);
}

}  // namespace velquist

#endif
