// SHA-1 on processors without the SHA extensions: the message schedule computed by AVX2 eight
// blocks at a time (sha32_avx2_rows.h), the steps in general-purpose registers.
//
// Each further row is row[t] = rotl(row[t-3] ^ row[t-8] ^ row[t-14] ^ row[t-16], 1). The rows
// of the next group are computed while the steps of this one run, one row after every ten steps
// of each block (64 rows in the 640 steps of a group). The steps are the portable code's, with
// W + K read from the rows: e += W + K + f(b, c, d) + rotl(a, 5); b = rotl(b, 30), the terms that
// do not depend on a added first.

#include <array>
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

constexpr int kRows = 80;  // schedule words per block

// The constant of each step.
constexpr auto kStepConstants = [] {
    std::array<uint32_t, kRows> k{};
    for (int t = 0; t < kRows; ++t) {
        k[static_cast<size_t>(t)] = t < 20   ? 0x5A827999u
                                    : t < 40 ? 0x6ED9EBA1u
                                    : t < 60 ? 0x8F1BBCDCu
                                             : 0xCA62C1D6u;
    }
    return k;
}();

// Row t from the rows before it; w and wk point at a row t0, k at the constant of step t0.
VQ_TARGET VQ_INLINE void ScheduleRow(uint32_t* w, uint32_t* wk, const uint32_t* k, int t) {
    const __m256i x = _mm256_xor_si256(_mm256_xor_si256(Row(w, t - 3), Row(w, t - 8)),
                                       _mm256_xor_si256(Row(w, t - 14), Row(w, t - 16)));
    StoreRow(w, wk, k[t], t,
             _mm256_or_si256(_mm256_slli_epi32(x, 1), _mm256_srli_epi32(x, 31)));
}

VQ_TARGET void LoadRows(const uint8_t* data, size_t n, uint32_t* w, uint32_t* wk) {
    sha32_avx2::LoadRows(data, n, w, wk, kStepConstants.data());
}

// Rows first to 79 of a group whose rows before first are in place.
VQ_TARGET void ScheduleRows(uint32_t* w, uint32_t* wk, int first) {
    for (int t = first; t < kRows; ++t) ScheduleRow(w, wk, kStepConstants.data(), t);
}

// One step with each round function; the W + K word of step t is x[kLanes * t].
#define VQ_F1(a, b, c, d, e, t)         \
    do {                                \
        e += x[kLanes * (t)];           \
        e += (d) ^ ((b) & ((c) ^ (d))); \
        e += std::rotl(a, 5);           \
        b = std::rotl(b, 30);           \
    } while (false)

#define VQ_F2(a, b, c, d, e, t) \
    do {                        \
        e += x[kLanes * (t)];   \
        e += (b) ^ (c) ^ (d);   \
        e += std::rotl(a, 5);   \
        b = std::rotl(b, 30);   \
    } while (false)

// Maj = (c & d) + (b & (c ^ d)): the two terms share no set bit, so each is added on its own.
#define VQ_F3(a, b, c, d, e, t)   \
    do {                          \
        e += x[kLanes * (t)];     \
        e += (c) & (d);           \
        e += (b) & ((c) ^ (d));   \
        e += std::rotl(a, 5);     \
        b = std::rotl(b, 30);     \
    } while (false)

// Ten steps of one round function from step t on, the five words renamed instead of moved,
// then one row of the next group.
#define VQ_STEPS10(F, t)             \
    F(a, b, c, d, e, (t) + 0);       \
    F(e, a, b, c, d, (t) + 1);       \
    F(d, e, a, b, c, (t) + 2);       \
    F(c, d, e, a, b, (t) + 3);       \
    F(b, c, d, e, a, (t) + 4);       \
    F(a, b, c, d, e, (t) + 5);       \
    F(e, a, b, c, d, (t) + 6);       \
    F(d, e, a, b, c, (t) + 7);       \
    F(c, d, e, a, b, (t) + 8);       \
    F(b, c, d, e, a, (t) + 9);       \
    ScheduleRow(w, nextWk, k, 0);    \
    w += kLanes;                     \
    nextWk += kLanes;                \
    ++k

// The steps of the n blocks of a group from wk, with rows 16 to 79 of the next group (whose
// rows 0 to 15 are in w and nextWk already) computed in between. Without a next group the rows
// are computed again from the current group's, which changes nothing. `ahead` is the address of
// the group after the next one, fetched into the cache for its loads (a prefetch past the end of
// the data is harmless: it never faults).
VQ_TARGET __attribute__((noinline)) void GroupRounds(uint32_t* __restrict s,
                                                     const uint32_t* __restrict wk, size_t n,
                                                     uint32_t* __restrict w,
                                                     uint32_t* __restrict nextWk, uintptr_t ahead) {
    const uint32_t* k = kStepConstants.data() + 16;
    w += 16 * kLanes;
    nextWk += 16 * kLanes;
    for (const uint32_t* block = wk; block != wk + n; ++block) {
        uint32_t a = s[0], b = s[1], c = s[2], d = s[3], e = s[4];
        _mm_prefetch(reinterpret_cast<const char*>(ahead), _MM_HINT_T0);
        ahead += kBlock;
        const uint32_t* x = block;
        VQ_STEPS10(VQ_F1, 0);
        VQ_STEPS10(VQ_F1, 10);
        VQ_STEPS10(VQ_F2, 20);
        VQ_STEPS10(VQ_F2, 30);
        VQ_STEPS10(VQ_F3, 40);
        VQ_STEPS10(VQ_F3, 50);
        VQ_STEPS10(VQ_F2, 60);
        VQ_STEPS10(VQ_F2, 70);
        s[0] += a;
        s[1] += b;
        s[2] += c;
        s[3] += d;
        s[4] += e;
    }
}

#undef VQ_STEPS10
#undef VQ_F3
#undef VQ_F2
#undef VQ_F1

}  // namespace

VQ_TARGET void Sha1CompressAvx2(void* state, const uint8_t* data, size_t blocks) {
    static constexpr sha_groups::GroupKernel<uint32_t> kernel{LoadRows, ScheduleRows, GroupRounds};
    sha_groups::CompressGroups<uint32_t, kRows, kLanes, kBlock, 5>(kernel, state, data, blocks);
}

#undef VQ_INLINE
#undef VQ_TARGET

}  // namespace velquist

#endif
