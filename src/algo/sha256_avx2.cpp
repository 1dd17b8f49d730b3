// SHA-256 on processors without the SHA extensions: the message schedule computed by AVX2 eight
// blocks at a time, the rounds in general-purpose registers with BMI2's rotations.
//
// The plan is the 64-bit kernels' (see sha512_avx512.cpp) with 32-bit words: a "row" t holds
// word t of eight blocks, one per 32-bit lane, rows 0 to 15 are the message words (one 32-byte
// load per half block from each block, byte-swapped and transposed), and each further row is
//   row[t] = row[t-16] + sigma0(row[t-15]) + row[t-7] + sigma1(row[t-2]).
// The rows of the next group are computed while the rounds of this one run, one row after every
// eight of the first 48 rounds of each block, so that the vector work fills issue slots the
// integer rounds leave free. AVX2 has no rotation, so each is two shifts and an OR.
//
// The rounds keep each dependency chain four operations long, as the 64-bit kernels' do:
//   e' = ((d + h + WK) + Ch(e, f, g)) + Sigma1(e)
//   a' = e' + ((b & c) - d) + (a & (b ^ c)) + Sigma0(a)
// with Maj(a, b, c) = (b & c) + (a & (b ^ c)), whose two terms share no set bit.

#include <bit>
#include <cstdint>

#include "algo/sha_kernels.h"

#if defined(__x86_64__)

#include "algo/sha32_avx2_rows.h"
#include "algo/sha_groups.h"

namespace velquist {
namespace {

#define VQ_TARGET VQ_AVX2_TARGET
#define VQ_INLINE VQ_AVX2_INLINE

using sha32_avx2::kBlock;
using sha32_avx2::kLanes;
using sha32_avx2::Row;
using sha32_avx2::StoreRow;

constexpr int kRows = 64;  // schedule words per block

VQ_INLINE uint32_t BigSigma0(uint32_t x) {
    return std::rotr(x, 2) ^ std::rotr(x, 13) ^ std::rotr(x, 22);
}
VQ_INLINE uint32_t BigSigma1(uint32_t x) {
    return std::rotr(x, 6) ^ std::rotr(x, 11) ^ std::rotr(x, 25);
}

template <int n>
VQ_TARGET VQ_INLINE __m256i Rotr(__m256i x) {
    return _mm256_or_si256(_mm256_srli_epi32(x, n), _mm256_slli_epi32(x, 32 - n));
}

VQ_TARGET VQ_INLINE __m256i SmallSigma0(__m256i x) {
    return _mm256_xor_si256(_mm256_xor_si256(Rotr<7>(x), Rotr<18>(x)), _mm256_srli_epi32(x, 3));
}
VQ_TARGET VQ_INLINE __m256i SmallSigma1(__m256i x) {
    return _mm256_xor_si256(_mm256_xor_si256(Rotr<17>(x), Rotr<19>(x)), _mm256_srli_epi32(x, 10));
}

// Row t from the rows before it; w and wk point at a row t0, k at K[t0].
VQ_TARGET VQ_INLINE void ScheduleRow(uint32_t* w, uint32_t* wk, const uint32_t* k, int t) {
    const __m256i row =
        _mm256_add_epi32(_mm256_add_epi32(Row(w, t - 16), Row(w, t - 7)),
                         _mm256_add_epi32(SmallSigma0(Row(w, t - 15)), SmallSigma1(Row(w, t - 2))));
    StoreRow(w, wk, k[t], t, row);
}

// One round; the W + K word of round t is x[kLanes * t]. d becomes the new e, h the new a.
#define VQ_ROUND(a, b, c, d, e, f, g, h, t) \
    do {                                    \
        const uint32_t m = (b & c) - d;     \
        h += x[kLanes * (t)];               \
        d += h;                             \
        d += g ^ (e & (f ^ g));             \
        d += BigSigma1(e);                  \
        h = d + m;                          \
        h += a & (b ^ c);                   \
        h += BigSigma0(a);                  \
    } while (false)

#define VQ_ROUNDS8(t)                          \
    VQ_ROUND(a, b, c, d, e, f, g, h, (t) + 0); \
    VQ_ROUND(h, a, b, c, d, e, f, g, (t) + 1); \
    VQ_ROUND(g, h, a, b, c, d, e, f, (t) + 2); \
    VQ_ROUND(f, g, h, a, b, c, d, e, (t) + 3); \
    VQ_ROUND(e, f, g, h, a, b, c, d, (t) + 4); \
    VQ_ROUND(d, e, f, g, h, a, b, c, (t) + 5); \
    VQ_ROUND(c, d, e, f, g, h, a, b, (t) + 6); \
    VQ_ROUND(b, c, d, e, f, g, h, a, (t) + 7)

// The rounds of the n blocks of a group from wk, with rows 16 to 63 of the next group (whose
// rows 0 to 15 are in w and nextWk already) computed in between: six rows during each block,
// one after every eight of its first 48 rounds. Without a next group the rows are computed
// again from the current group's, which changes nothing. `ahead` is the address of the group
// after the next one, fetched into the cache for its loads (a prefetch past the end of the data
// is harmless: it never faults).
VQ_TARGET __attribute__((noinline)) void GroupRounds(uint32_t* __restrict s,
                                                     const uint32_t* __restrict wk, size_t n,
                                                     uint32_t* __restrict w,
                                                     uint32_t* __restrict nextWk, uintptr_t ahead) {
    const uint32_t* k = kSha256Round + 16;
    w += 16 * kLanes;
    nextWk += 16 * kLanes;
    for (const uint32_t* block = wk; block != wk + n; ++block) {
        uint32_t a = s[0], b = s[1], c = s[2], d = s[3];
        uint32_t e = s[4], f = s[5], g = s[6], h = s[7];
        _mm_prefetch(reinterpret_cast<const char*>(ahead), _MM_HINT_T0);
        ahead += kBlock;
        const uint32_t* x = block;
#pragma GCC unroll 1
        for (int i = 0; i < 6; ++i) {
            VQ_ROUNDS8(0);
            ScheduleRow(w, nextWk, k, 0);
            w += kLanes;
            nextWk += kLanes;
            k += 1;
            x += 8 * kLanes;
        }
        VQ_ROUNDS8(0);
        VQ_ROUNDS8(8);
        s[0] += a;
        s[1] += b;
        s[2] += c;
        s[3] += d;
        s[4] += e;
        s[5] += f;
        s[6] += g;
        s[7] += h;
    }
}

#undef VQ_ROUNDS8
#undef VQ_ROUND

VQ_TARGET void LoadRows(const uint8_t* data, size_t n, uint32_t* w, uint32_t* wk) {
    sha32_avx2::LoadRows(data, n, w, wk, kSha256Round);
}

// Rows first to 63 of a group whose rows before first are in place.
VQ_TARGET void ScheduleRows(uint32_t* w, uint32_t* wk, int first) {
    for (int t = first; t < kRows; ++t) ScheduleRow(w, wk, kSha256Round, t);
}

}  // namespace

VQ_TARGET void Sha256CompressAvx2(void* state, const uint8_t* data, size_t blocks) {
    static constexpr sha_groups::GroupKernel<uint32_t> kernel{LoadRows, ScheduleRows, GroupRounds};
    sha_groups::CompressGroups<uint32_t, kRows, kLanes, kBlock, 8>(kernel, state, data, blocks);
}

#undef VQ_INLINE
#undef VQ_TARGET

}  // namespace velquist

#endif
