// SHA-512 (and so SHA-384) with the message schedule computed by AVX-512 eight blocks at a
// time and the rounds in general-purpose registers.
//
// The rounds of one message are a chain: every round needs the previous one, so they stay
// scalar, and their speed is bounded by two things, the two dependency chains through e and a,
// and how many integer operations the processor can start per cycle. The schedule, on the
// other hand, has no such chain across blocks, so the vector unit computes it for the eight
// blocks of a group at once, one block per 64-bit lane: a "row" t holds word t of all eight
// blocks. Rows 0 to 15 are the message words themselves (per half block, one 64-byte load from
// each of the eight blocks, transposed and byte-swapped); each further row is
//   row[t] = row[t-16] + sigma0(row[t-15]) + row[t-7] + sigma1(row[t-2])
// with vprorq and vpternlogq doing each sigma in four instructions. The rounds read W + K, so
// the constant is added as the rows are stored; the raw rows are kept for the later rows.
//
// The schedule of the next group is computed while the rounds of this one run, one row after
// every eight rounds (64 rows in the 640 rounds of a group): the vector work then fills slots
// the integer rounds leave free instead of running in a burst that the rounds would wait for.
// Two W + K areas alternate between "being read by the rounds" and "being filled".
//
// The rounds themselves are in sha512_rounds.h.

#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "algo/sha512_rounds.h"
#include "algo/sha_groups.h"
#include "algo/sha_kernels.h"

#if defined(__x86_64__)

#include "algo/avx512_intrinsics.h"

namespace velquist {
namespace {

#define VQ_TARGET __attribute__((target("avx512f,avx512bw,avx512vl,bmi2")))
#define VQ_INLINE __attribute__((always_inline)) inline

constexpr int kLanes = 8;  // blocks per group, one per 64-bit lane
constexpr int kRows = 80;  // schedule words per block
constexpr size_t kBlock = 128;

VQ_TARGET VQ_INLINE __m512i SmallSigma0(__m512i x) {
    return _mm512_ternarylogic_epi64(_mm512_ror_epi64(x, 1), _mm512_ror_epi64(x, 8),
                                     _mm512_srli_epi64(x, 7), 0x96);
}
VQ_TARGET VQ_INLINE __m512i SmallSigma1(__m512i x) {
    return _mm512_ternarylogic_epi64(_mm512_ror_epi64(x, 19), _mm512_ror_epi64(x, 61),
                                     _mm512_srli_epi64(x, 6), 0x96);
}

VQ_TARGET VQ_INLINE __m512i Row(const uint64_t* w, int t) {
    return _mm512_load_si512(w + kLanes * t);
}

VQ_TARGET VQ_INLINE void StoreRow(uint64_t* w, uint64_t* wk, uint64_t k, int t, __m512i row) {
    _mm512_store_si512(w + kLanes * t, row);
    _mm512_store_si512(wk + kLanes * t,
                       _mm512_add_epi64(row, _mm512_set1_epi64(static_cast<long long>(k))));
}

// Row t from the rows before it; w and wk point at a row t0, k at K[t0].
VQ_TARGET VQ_INLINE void ScheduleRow(uint64_t* w, uint64_t* wk, const uint64_t* k, int t) {
    const __m512i row =
        _mm512_add_epi64(_mm512_add_epi64(Row(w, t - 16), Row(w, t - 7)),
                         _mm512_add_epi64(SmallSigma0(Row(w, t - 15)), SmallSigma1(Row(w, t - 2))));
    StoreRow(w, wk, k[t], t, row);
}

// Rows 0 to 15 from the n blocks at data (1 to 8 of them; the lanes past n repeat the last
// block, so nothing past the data is read).
VQ_TARGET void LoadRows(const uint8_t* data, size_t n, uint64_t* w, uint64_t* wk) {
    const __m512i byteSwap =
        _mm512_broadcast_i32x4(_mm_set_epi64x(0x08090a0b0c0d0e0fLL, 0x0001020304050607LL));
    for (int half = 0; half < 2; ++half) {
        __m512i z[kLanes];  // words 8 * half to 8 * half + 7 of each block
        for (int b = 0; b < kLanes; ++b) {
            const size_t block = static_cast<size_t>(b) < n ? b : n - 1;
            z[b] = _mm512_shuffle_epi8(_mm512_loadu_si512(data + kBlock * block + 64 * half),
                                       byteSwap);
        }
        // An 8 x 8 transposition: pairs of words, then pairs of 128-bit lanes, then halves.
        __m512i t[kLanes];
        for (int b = 0; b < kLanes; b += 2) {
            t[b] = _mm512_unpacklo_epi64(z[b], z[b + 1]);      // words 0, 2, 4, 6
            t[b + 1] = _mm512_unpackhi_epi64(z[b], z[b + 1]);  // words 1, 3, 5, 7
        }
        __m512i u[kLanes];
        for (int b = 0; b < kLanes; b += 4) {
            u[b] = _mm512_shuffle_i64x2(t[b], t[b + 2], 0x88);          // words 0, 4
            u[b + 1] = _mm512_shuffle_i64x2(t[b], t[b + 2], 0xDD);      // words 2, 6
            u[b + 2] = _mm512_shuffle_i64x2(t[b + 1], t[b + 3], 0x88);  // words 1, 5
            u[b + 3] = _mm512_shuffle_i64x2(t[b + 1], t[b + 3], 0xDD);  // words 3, 7
        }
        constexpr int kFirstWord[4] = {0, 2, 1, 3};
        for (int j = 0; j < 4; ++j) {
            const int row = 8 * half + kFirstWord[j];
            StoreRow(w, wk, kSha512Round[row], row, _mm512_shuffle_i64x2(u[j], u[j + 4], 0x88));
            StoreRow(w, wk, kSha512Round[row + 4], row + 4,
                     _mm512_shuffle_i64x2(u[j], u[j + 4], 0xDD));
        }
    }
}

// The rounds of the n blocks of a group from wk, with rows 16 to 79 of the next group (whose
// rows 0 to 15 are in w and nextWk already) computed in between: eight rows during each block,
// one after every eight of its first 64 rounds. Without a next group the rows are computed
// again from the current group's, which changes nothing. `ahead` is the address of the group
// after the next one, fetched into the cache for its loads (a prefetch past the end of the data
// is harmless: it never faults).
// The areas never overlap; saying so lets the compiler move the rounds' loads of wk past the
// vector stores of the next group's rows.
VQ_TARGET __attribute__((noinline)) void GroupRounds(uint64_t* __restrict s,
                                                     const uint64_t* __restrict wk, size_t n,
                                                     uint64_t* __restrict w,
                                                     uint64_t* __restrict nextWk, uintptr_t ahead) {
    VQ_SHA512_GROUP_ROUNDS(1)
}

// Rows first to 79 of a group whose rows before first are in place.
VQ_TARGET void ScheduleRows(uint64_t* w, uint64_t* wk, int first) {
    for (int t = first; t < kRows; ++t) ScheduleRow(w, wk, kSha512Round, t);
}

}  // namespace

VQ_TARGET void Sha512CompressAvx512(void* state, const uint8_t* data, size_t blocks) {
    static constexpr sha_groups::GroupKernel<uint64_t> kernel{LoadRows, ScheduleRows, GroupRounds};
    sha_groups::CompressGroups<uint64_t, kRows, kLanes, kBlock, 8>(kernel, state, data, blocks);
}

#undef VQ_INLINE
#undef VQ_TARGET

}  // namespace velquist

#endif
