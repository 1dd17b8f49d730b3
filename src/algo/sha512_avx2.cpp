// SHA-512 (and so SHA-384) on processors without AVX-512: the message schedule computed by AVX2
// four blocks at a time, the rounds in general-purpose registers with BMI2's rotations.
//
// The plan is the AVX-512 kernel's (see sha512_avx512.cpp) at half the width: a "row" t holds
// word t of four blocks, one per 64-bit lane, and the rows of the next group are computed
// while the rounds of this one run, two rows after every eight of the first 64 rounds of
// each block. AVX2 has no 64-bit rotation, so a rotation is two shifts and an OR, except the
// rotation by 8 of sigma0, which is a byte shuffle.

#include <cstdint>
#include <cstring>
#include <utility>

#include "algo/sha512_rounds.h"
#include "algo/sha_groups.h"
#include "algo/sha_kernels.h"

#if defined(__x86_64__)

#include <immintrin.h>

namespace velquist {
namespace {

#define VQ_TARGET __attribute__((target("avx2,bmi2")))
#define VQ_INLINE __attribute__((always_inline)) inline

constexpr int kLanes = 4;  // blocks per group, one per 64-bit lane
constexpr int kRows = 80;  // schedule words per block
constexpr size_t kBlock = 128;

template <int n>
VQ_TARGET VQ_INLINE __m256i Rotr(__m256i x) {
    return _mm256_or_si256(_mm256_srli_epi64(x, n), _mm256_slli_epi64(x, 64 - n));
}

VQ_TARGET VQ_INLINE __m256i SmallSigma0(__m256i x) {
    const __m256i rotr8 = _mm256_setr_epi8(1, 2, 3, 4, 5, 6, 7, 0, 9, 10, 11, 12, 13, 14, 15, 8,
                                           1, 2, 3, 4, 5, 6, 7, 0, 9, 10, 11, 12, 13, 14, 15, 8);
    return _mm256_xor_si256(_mm256_xor_si256(Rotr<1>(x), _mm256_shuffle_epi8(x, rotr8)),
                            _mm256_srli_epi64(x, 7));
}
VQ_TARGET VQ_INLINE __m256i SmallSigma1(__m256i x) {
    return _mm256_xor_si256(_mm256_xor_si256(Rotr<19>(x), Rotr<61>(x)), _mm256_srli_epi64(x, 6));
}

VQ_TARGET VQ_INLINE __m256i Row(const uint64_t* w, int t) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(w + kLanes * t));
}

VQ_TARGET VQ_INLINE void StoreRow(uint64_t* w, uint64_t* wk, uint64_t k, int t, __m256i row) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(w + kLanes * t), row);
    _mm256_store_si256(reinterpret_cast<__m256i*>(wk + kLanes * t),
                       _mm256_add_epi64(row, _mm256_set1_epi64x(static_cast<long long>(k))));
}

// Row t from the rows before it; w and wk point at a row t0, k at K[t0].
VQ_TARGET VQ_INLINE void ScheduleRow(uint64_t* w, uint64_t* wk, const uint64_t* k, int t) {
    const __m256i row =
        _mm256_add_epi64(_mm256_add_epi64(Row(w, t - 16), Row(w, t - 7)),
                         _mm256_add_epi64(SmallSigma0(Row(w, t - 15)), SmallSigma1(Row(w, t - 2))));
    StoreRow(w, wk, k[t], t, row);
}

// Rows 0 to 15 from the n blocks at data (1 to 4 of them; the lanes past n repeat the last
// block, so nothing past the data is read).
VQ_TARGET void LoadRows(const uint8_t* data, size_t n, uint64_t* w, uint64_t* wk) {
    const __m256i byteSwap = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8,
                                              7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
    for (int quarter = 0; quarter < 4; ++quarter) {
        __m256i z[kLanes];  // words 4 * quarter to 4 * quarter + 3 of each block
        for (int b = 0; b < kLanes; ++b) {
            const size_t block = static_cast<size_t>(b) < n ? b : n - 1;
            z[b] = _mm256_shuffle_epi8(
                _mm256_loadu_si256(
                    reinterpret_cast<const __m256i*>(data + kBlock * block + 32 * quarter)),
                byteSwap);
        }
        // A 4 x 4 transposition: pairs of words, then 128-bit halves.
        const __m256i even01 = _mm256_unpacklo_epi64(z[0], z[1]);  // words 0, 2
        const __m256i odd01 = _mm256_unpackhi_epi64(z[0], z[1]);   // words 1, 3
        const __m256i even23 = _mm256_unpacklo_epi64(z[2], z[3]);
        const __m256i odd23 = _mm256_unpackhi_epi64(z[2], z[3]);
        const int row = 4 * quarter;
        StoreRow(w, wk, kSha512Round[row], row, _mm256_permute2x128_si256(even01, even23, 0x20));
        StoreRow(w, wk, kSha512Round[row + 1], row + 1,
                 _mm256_permute2x128_si256(odd01, odd23, 0x20));
        StoreRow(w, wk, kSha512Round[row + 2], row + 2,
                 _mm256_permute2x128_si256(even01, even23, 0x31));
        StoreRow(w, wk, kSha512Round[row + 3], row + 3,
                 _mm256_permute2x128_si256(odd01, odd23, 0x31));
    }
}

// The rounds of the n blocks of a group from wk, with rows 16 to 79 of the next group (whose
// rows 0 to 15 are in w and nextWk already) computed in between: sixteen rows during each
// block, two after every eight of its first 64 rounds. Without a next group the rows are
// computed again from the current group's, which changes nothing. `ahead` is the address of the
// group after the next one, fetched into the cache for its loads (a prefetch past the end of
// the data is harmless: it never faults).
VQ_TARGET __attribute__((noinline)) void GroupRounds(uint64_t* __restrict s,
                                                     const uint64_t* __restrict wk, size_t n,
                                                     uint64_t* __restrict w,
                                                     uint64_t* __restrict nextWk, uintptr_t ahead) {
    VQ_SHA512_GROUP_ROUNDS(2)
}

// Rows first to 79 of a group whose rows before first are in place.
VQ_TARGET void ScheduleRows(uint64_t* w, uint64_t* wk, int first) {
    for (int t = first; t < kRows; ++t) ScheduleRow(w, wk, kSha512Round, t);
}

}  // namespace

VQ_TARGET void Sha512CompressAvx2(void* state, const uint8_t* data, size_t blocks) {
    static constexpr sha_groups::GroupKernel<uint64_t> kernel{LoadRows, ScheduleRows, GroupRounds};
    sha_groups::CompressGroups<uint64_t, kRows, kLanes, kBlock, 8>(kernel, state, data, blocks);
}

#undef VQ_INLINE
#undef VQ_TARGET

}  // namespace velquist

#endif
