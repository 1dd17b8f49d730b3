#pragma once

// The SHA-512 rounds that the vector kernels share: the schedule is theirs to compute, the
// rounds stay in general-purpose registers. Each includer defines kLanes, the stride between the
// W + K words of one block (the blocks of a group are interleaved word by word), and keeps the
// words of the block being hashed at x.
//
// A round is written so that each chain is four operations long:
//   e' = ((d + h + WK) + Ch(e, f, g)) + Sigma1(e)     d + h + WK does not depend on e
//   a' = e' + ((b & c) - d) + (a & (b ^ c)) + Sigma0(a)
// The second line is T1 + Maj + Sigma0 with T1 = e' - d and Maj in the form
// (a & (b ^ c)) + (b & c) (the two terms share no set bit), so only one AND waits for a; the
// textbook order costs five operations on each chain. It spends two more operations per round
// and still came out about 8% faster than the textbook order on the machine it was tuned on.

#include <bit>
#include <cstdint>

namespace velquist::sha512_rounds {

[[gnu::always_inline]] inline uint64_t BigSigma0(uint64_t x) {
    return std::rotr(x, 28) ^ std::rotr(x, 34) ^ std::rotr(x, 39);
}
[[gnu::always_inline]] inline uint64_t BigSigma1(uint64_t x) {
    return std::rotr(x, 14) ^ std::rotr(x, 18) ^ std::rotr(x, 41);
}

}  // namespace velquist::sha512_rounds

// One round; the W + K word of round t is x[kLanes * t]. d becomes the new e, h the new a.
#define VQ_SHA512_ROUND(a, b, c, d, e, f, g, h, t)    \
    do {                                              \
        const uint64_t m = (b & c) - d;               \
        h += x[kLanes * (t)];                         \
        d += h;                                       \
        d += g ^ (e & (f ^ g));                       \
        d += ::velquist::sha512_rounds::BigSigma1(e); \
        h = d + m;                                    \
        h += a & (b ^ c);                             \
        h += ::velquist::sha512_rounds::BigSigma0(a); \
    } while (false)

// Eight rounds from round t on, the working variables a to h renamed instead of moved.
#define VQ_SHA512_ROUNDS8(t)                           \
    VQ_SHA512_ROUND(a, b, c, d, e, f, g, h, (t) + 0); \
    VQ_SHA512_ROUND(h, a, b, c, d, e, f, g, (t) + 1); \
    VQ_SHA512_ROUND(g, h, a, b, c, d, e, f, (t) + 2); \
    VQ_SHA512_ROUND(f, g, h, a, b, c, d, e, (t) + 3); \
    VQ_SHA512_ROUND(e, f, g, h, a, b, c, d, (t) + 4); \
    VQ_SHA512_ROUND(d, e, f, g, h, a, b, c, (t) + 5); \
    VQ_SHA512_ROUND(c, d, e, f, g, h, a, b, (t) + 6); \
    VQ_SHA512_ROUND(b, c, d, e, f, g, h, a, (t) + 7)

// The rounds of the n blocks of a group from wk (see sha_groups.h), with rowsPerEight rows of
// the next group computed after every eight of the first 64 rounds of each block, so that the
// vector work fills slots the integer rounds leave free instead of running in a burst that the
// rounds would wait for. Expects the parameters s, wk, n, w, nextWk and ahead of a group's rounds
// (see sha_groups.h), and kLanes, kBlock and ScheduleRow(w, wk, k, t) of the kernel.
#define VQ_SHA512_GROUP_ROUNDS(rowsPerEight)                                      \
    const uint64_t* k = kSha512Round + 16;                                        \
    w += 16 * kLanes;                                                             \
    nextWk += 16 * kLanes;                                                        \
    for (const uint64_t* block = wk; block != wk + n; ++block) {                  \
        uint64_t a = s[0], b = s[1], c = s[2], d = s[3];                          \
        uint64_t e = s[4], f = s[5], g = s[6], h = s[7];                          \
        _mm_prefetch(reinterpret_cast<const char*>(ahead), _MM_HINT_T0);          \
        _mm_prefetch(reinterpret_cast<const char*>(ahead + 64), _MM_HINT_T0);     \
        ahead += kBlock;                                                          \
        const uint64_t* x = block;                                                \
        _Pragma("GCC unroll 1") for (int i = 0; i < 4; ++i) {                     \
            VQ_SHA512_ROUNDS8(0);                                                 \
            for (int r = 0; r < (rowsPerEight); ++r) ScheduleRow(w, nextWk, k, r); \
            VQ_SHA512_ROUNDS8(8);                                                 \
            for (int r = 0; r < (rowsPerEight); ++r) {                            \
                ScheduleRow(w, nextWk, k, (rowsPerEight) + r);                    \
            }                                                                     \
            w += 2 * (rowsPerEight) * kLanes;                                     \
            nextWk += 2 * (rowsPerEight) * kLanes;                                \
            k += 2 * (rowsPerEight);                                              \
            x += 16 * kLanes;                                                     \
        }                                                                         \
        VQ_SHA512_ROUNDS8(0);                                                     \
        VQ_SHA512_ROUNDS8(8);                                                     \
        s[0] += a;                                                                \
        s[1] += b;                                                                \
        s[2] += c;                                                                \
        s[3] += d;                                                                \
        s[4] += e;                                                                \
        s[5] += f;                                                                \
        s[6] += g;                                                                \
        s[7] += h;                                                                \
    }
