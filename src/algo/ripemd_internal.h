#pragma once

// What the four RIPEMD classes share: the Boolean functions, the step sequences of both lines
// and the finalisation.
//
// Every RIPEMD block runs two independent lines over the same sixteen message words, each with
// its own word order, rotation amounts, Boolean function order and constants. RIPEMD-128 and
// RIPEMD-256 run four rounds of sixteen steps per line, RIPEMD-160 and RIPEMD-320 five; the
// narrow variants fold both lines into one chaining value at the end of the block, the wide ones
// keep one chaining value per line and exchange one working word between the lines after each
// round instead.
//
// The steps are written out in full with the two lines interleaved, which gives the processor
// two independent dependency chains to overlap. Instead of shifting the working words after each
// step, the step macros rename them: a step writes its new word into the variable that held the
// oldest one, and the next step is called with the names rotated. The lines rotate in lockstep,
// so a word of a given role sits in the same-named variable of both lines (aL and aR, bL and bR,
// ...). After sixteen steps the four-word names are back where they started; the five-word
// names have moved on by one per round, which is why the wide RIPEMD-320 exchanges the words a,
// b, c, d, e after rounds 1 to 5 although the roles it exchanges are B, D, A, C, E.
//
// The macros are expanded inside namespace velquist::ripemd, work on the locals aL..eL and aR..eR
// of the function that expands them and read the message words straight from the block at p.
// The loads are little-endian and alignment-free; compilers turn them into plain loads on
// little-endian machines.
//
// Speed. The new word of a step depends on the new word of the step before through the Boolean
// function, the add, the rotate and (five-round lines) the add of e, so each line is a chain of
// 64 or 80 steps, and the two lines run side by side: the chain, not the number of instructions,
// sets the speed. A step therefore adds everything that does not depend on the newest word
// (the old word, message word and constant, and F4's term without it) before the newest word is
// known, and the Boolean functions use the forms with the fewest operations after it. Settled()
// keeps the compiler to that order: Clang 14 otherwise regroups the sum to add the constant
// after the function and rewrites F4's sum into a select with three operations after the newest
// word, which cost it up to a quarter of its speed. rorx and andn (BMI) shorten no path here and
// measured no faster, so there is one portable kernel.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "algo/hash_algorithm.h"

namespace velquist::ripemd {

// The value as it stands, hidden from the optimiser: the empty asm statement emits no
// instruction, but the compiler can no longer look into the value, so it neither regroups the
// additions that led to it with those that follow nor rewrites the expression it came from.
inline uint32_t Settled(uint32_t value) {
#if defined(__GNUC__)
    __asm__("" : "+r"(value));
#endif
    return value;
}

// F2 is the published (x & y) | (~x & z) in its cheaper select form. F4, the published
// (x & z) | (y & ~z), is written as a sum: its two terms share no bit, so the OR equals the
// addition, the step folds it into its own additions, and the newest working word (x, always
// passed first) reaches the sum through a single AND. That measured 5 to 20 % faster than the
// select form; GCC keeps the sum as written, Clang turns it back into the select unless the
// term without x is settled.
inline uint32_t F1(uint32_t x, uint32_t y, uint32_t z) {
    return x ^ y ^ z;
}
inline uint32_t F2(uint32_t x, uint32_t y, uint32_t z) {
    return z ^ (x & (y ^ z));
}
inline uint32_t F3(uint32_t x, uint32_t y, uint32_t z) {
    return (x | ~y) ^ z;
}
inline uint32_t F4(uint32_t x, uint32_t y, uint32_t z) {
    return Settled(y & ~z) + (x & z);
}
inline uint32_t F5(uint32_t x, uint32_t y, uint32_t z) {
    return x ^ (y | ~z);
}

inline uint32_t Word(const uint8_t* p, int index) {
    return LoadLe32(p + 4 * index);
}

// Compresses blocks whole 64-byte blocks at data into the chaining value at state (any
// alignment).
using BlockFunction = void (*)(void* state, const uint8_t* data, size_t blocks);

// Pads a copy of the pending tail with 0x80, zeros and the message length in bits (least
// significant byte first, taking a second block when fewer than 8 bytes remain) and compresses
// it into a copy of the chaining value, so the object that owns state and buffer stays as it was.
template <size_t Words, BlockFunction Compress>
void FinishDigest(const std::array<uint32_t, Words>& state, const uint8_t* buffer,
                  uint32_t buffered, uint64_t totalBytes, uint8_t* digest) {
    std::array<uint32_t, Words> chain = state;
    uint8_t block[64] = {};
    std::memcpy(block, buffer, buffered);
    block[buffered] = 0x80;
    if (buffered >= 56) {
        Compress(chain.data(), block, 1);
        std::memset(block, 0, 56);
    }
    StoreLe64(block + 56, totalBytes << 3);
    Compress(chain.data(), block, 1);
    for (size_t i = 0; i < Words; ++i) StoreLe32(digest + 4 * i, chain[i]);
}

}  // namespace velquist::ripemd

// One step of each four-round line: the new word replaces a.
#define VQ_RMD4_STEP(p, FL, KL, FR, KR, a, b, c, d, xl, sl, xr, sr)                  \
    a##L = std::rotl(Settled(a##L + Word(p, xl) + (KL)) + FL(b##L, c##L, d##L), sl); \
    a##R = std::rotl(Settled(a##R + Word(p, xr) + (KR)) + FR(b##R, c##R, d##R), sr)

// One step of each five-round line: the new word replaces a, and c is rotated by 10.
#define VQ_RMD5_STEP(p, FL, KL, FR, KR, a, b, c, d, e, xl, sl, xr, sr)                      \
    a##L = std::rotl(Settled(a##L + Word(p, xl) + (KL)) + FL(b##L, c##L, d##L), sl) + e##L; \
    c##L = std::rotl(c##L, 10);                                                             \
    a##R = std::rotl(Settled(a##R + Word(p, xr) + (KR)) + FR(b##R, c##R, d##R), sr) + e##R; \
    c##R = std::rotl(c##R, 10)

// The rounds. Each step row reads: Boolean function and constant of the left line, of the right
// line, the working words in their current order, then message word and rotation of the left
// line and of the right line.
#define VQ_RMD4_ROUND1(p)                                                \
    VQ_RMD4_STEP(p, F1, 0u, F4, 0x50A28BE6u, a, b, c, d, 0, 11, 5, 8);   \
    VQ_RMD4_STEP(p, F1, 0u, F4, 0x50A28BE6u, d, a, b, c, 1, 14, 14, 9);  \
    VQ_RMD4_STEP(p, F1, 0u, F4, 0x50A28BE6u, c, d, a, b, 2, 15, 7, 9);   \
    VQ_RMD4_STEP(p, F1, 0u, F4, 0x50A28BE6u, b, c, d, a, 3, 12, 0, 11);  \
    VQ_RMD4_STEP(p, F1, 0u, F4, 0x50A28BE6u, a, b, c, d, 4, 5, 9, 13);   \
    VQ_RMD4_STEP(p, F1, 0u, F4, 0x50A28BE6u, d, a, b, c, 5, 8, 2, 15);   \
    VQ_RMD4_STEP(p, F1, 0u, F4, 0x50A28BE6u, c, d, a, b, 6, 7, 11, 15);  \
    VQ_RMD4_STEP(p, F1, 0u, F4, 0x50A28BE6u, b, c, d, a, 7, 9, 4, 5);    \
    VQ_RMD4_STEP(p, F1, 0u, F4, 0x50A28BE6u, a, b, c, d, 8, 11, 13, 7);  \
    VQ_RMD4_STEP(p, F1, 0u, F4, 0x50A28BE6u, d, a, b, c, 9, 13, 6, 7);   \
    VQ_RMD4_STEP(p, F1, 0u, F4, 0x50A28BE6u, c, d, a, b, 10, 14, 15, 8); \
    VQ_RMD4_STEP(p, F1, 0u, F4, 0x50A28BE6u, b, c, d, a, 11, 15, 8, 11); \
    VQ_RMD4_STEP(p, F1, 0u, F4, 0x50A28BE6u, a, b, c, d, 12, 6, 1, 14);  \
    VQ_RMD4_STEP(p, F1, 0u, F4, 0x50A28BE6u, d, a, b, c, 13, 7, 10, 14); \
    VQ_RMD4_STEP(p, F1, 0u, F4, 0x50A28BE6u, c, d, a, b, 14, 9, 3, 12);  \
    VQ_RMD4_STEP(p, F1, 0u, F4, 0x50A28BE6u, b, c, d, a, 15, 8, 12, 6)

#define VQ_RMD4_ROUND2(p)                                                         \
    VQ_RMD4_STEP(p, F2, 0x5A827999u, F3, 0x5C4DD124u, a, b, c, d, 7, 7, 6, 9);    \
    VQ_RMD4_STEP(p, F2, 0x5A827999u, F3, 0x5C4DD124u, d, a, b, c, 4, 6, 11, 13);  \
    VQ_RMD4_STEP(p, F2, 0x5A827999u, F3, 0x5C4DD124u, c, d, a, b, 13, 8, 3, 15);  \
    VQ_RMD4_STEP(p, F2, 0x5A827999u, F3, 0x5C4DD124u, b, c, d, a, 1, 13, 7, 7);   \
    VQ_RMD4_STEP(p, F2, 0x5A827999u, F3, 0x5C4DD124u, a, b, c, d, 10, 11, 0, 12); \
    VQ_RMD4_STEP(p, F2, 0x5A827999u, F3, 0x5C4DD124u, d, a, b, c, 6, 9, 13, 8);   \
    VQ_RMD4_STEP(p, F2, 0x5A827999u, F3, 0x5C4DD124u, c, d, a, b, 15, 7, 5, 9);   \
    VQ_RMD4_STEP(p, F2, 0x5A827999u, F3, 0x5C4DD124u, b, c, d, a, 3, 15, 10, 11); \
    VQ_RMD4_STEP(p, F2, 0x5A827999u, F3, 0x5C4DD124u, a, b, c, d, 12, 7, 14, 7);  \
    VQ_RMD4_STEP(p, F2, 0x5A827999u, F3, 0x5C4DD124u, d, a, b, c, 0, 12, 15, 7);  \
    VQ_RMD4_STEP(p, F2, 0x5A827999u, F3, 0x5C4DD124u, c, d, a, b, 9, 15, 8, 12);  \
    VQ_RMD4_STEP(p, F2, 0x5A827999u, F3, 0x5C4DD124u, b, c, d, a, 5, 9, 12, 7);   \
    VQ_RMD4_STEP(p, F2, 0x5A827999u, F3, 0x5C4DD124u, a, b, c, d, 2, 11, 4, 6);   \
    VQ_RMD4_STEP(p, F2, 0x5A827999u, F3, 0x5C4DD124u, d, a, b, c, 14, 7, 9, 15);  \
    VQ_RMD4_STEP(p, F2, 0x5A827999u, F3, 0x5C4DD124u, c, d, a, b, 11, 13, 1, 13); \
    VQ_RMD4_STEP(p, F2, 0x5A827999u, F3, 0x5C4DD124u, b, c, d, a, 8, 12, 2, 11)

#define VQ_RMD4_ROUND3(p)                                                         \
    VQ_RMD4_STEP(p, F3, 0x6ED9EBA1u, F2, 0x6D703EF3u, a, b, c, d, 3, 11, 15, 9);  \
    VQ_RMD4_STEP(p, F3, 0x6ED9EBA1u, F2, 0x6D703EF3u, d, a, b, c, 10, 13, 5, 7);  \
    VQ_RMD4_STEP(p, F3, 0x6ED9EBA1u, F2, 0x6D703EF3u, c, d, a, b, 14, 6, 1, 15);  \
    VQ_RMD4_STEP(p, F3, 0x6ED9EBA1u, F2, 0x6D703EF3u, b, c, d, a, 4, 7, 3, 11);   \
    VQ_RMD4_STEP(p, F3, 0x6ED9EBA1u, F2, 0x6D703EF3u, a, b, c, d, 9, 14, 7, 8);   \
    VQ_RMD4_STEP(p, F3, 0x6ED9EBA1u, F2, 0x6D703EF3u, d, a, b, c, 15, 9, 14, 6);  \
    VQ_RMD4_STEP(p, F3, 0x6ED9EBA1u, F2, 0x6D703EF3u, c, d, a, b, 8, 13, 6, 6);   \
    VQ_RMD4_STEP(p, F3, 0x6ED9EBA1u, F2, 0x6D703EF3u, b, c, d, a, 1, 15, 9, 14);  \
    VQ_RMD4_STEP(p, F3, 0x6ED9EBA1u, F2, 0x6D703EF3u, a, b, c, d, 2, 14, 11, 12); \
    VQ_RMD4_STEP(p, F3, 0x6ED9EBA1u, F2, 0x6D703EF3u, d, a, b, c, 7, 8, 8, 13);   \
    VQ_RMD4_STEP(p, F3, 0x6ED9EBA1u, F2, 0x6D703EF3u, c, d, a, b, 0, 13, 12, 5);  \
    VQ_RMD4_STEP(p, F3, 0x6ED9EBA1u, F2, 0x6D703EF3u, b, c, d, a, 6, 6, 2, 14);   \
    VQ_RMD4_STEP(p, F3, 0x6ED9EBA1u, F2, 0x6D703EF3u, a, b, c, d, 13, 5, 10, 13); \
    VQ_RMD4_STEP(p, F3, 0x6ED9EBA1u, F2, 0x6D703EF3u, d, a, b, c, 11, 12, 0, 13); \
    VQ_RMD4_STEP(p, F3, 0x6ED9EBA1u, F2, 0x6D703EF3u, c, d, a, b, 5, 7, 4, 7);    \
    VQ_RMD4_STEP(p, F3, 0x6ED9EBA1u, F2, 0x6D703EF3u, b, c, d, a, 12, 5, 13, 5)

#define VQ_RMD4_ROUND4(p)                                                \
    VQ_RMD4_STEP(p, F4, 0x8F1BBCDCu, F1, 0u, a, b, c, d, 1, 11, 8, 15);  \
    VQ_RMD4_STEP(p, F4, 0x8F1BBCDCu, F1, 0u, d, a, b, c, 9, 12, 6, 5);   \
    VQ_RMD4_STEP(p, F4, 0x8F1BBCDCu, F1, 0u, c, d, a, b, 11, 14, 4, 8);  \
    VQ_RMD4_STEP(p, F4, 0x8F1BBCDCu, F1, 0u, b, c, d, a, 10, 15, 1, 11); \
    VQ_RMD4_STEP(p, F4, 0x8F1BBCDCu, F1, 0u, a, b, c, d, 0, 14, 3, 14);  \
    VQ_RMD4_STEP(p, F4, 0x8F1BBCDCu, F1, 0u, d, a, b, c, 8, 15, 11, 14); \
    VQ_RMD4_STEP(p, F4, 0x8F1BBCDCu, F1, 0u, c, d, a, b, 12, 9, 15, 6);  \
    VQ_RMD4_STEP(p, F4, 0x8F1BBCDCu, F1, 0u, b, c, d, a, 4, 8, 0, 14);   \
    VQ_RMD4_STEP(p, F4, 0x8F1BBCDCu, F1, 0u, a, b, c, d, 13, 9, 5, 6);   \
    VQ_RMD4_STEP(p, F4, 0x8F1BBCDCu, F1, 0u, d, a, b, c, 3, 14, 12, 9);  \
    VQ_RMD4_STEP(p, F4, 0x8F1BBCDCu, F1, 0u, c, d, a, b, 7, 5, 2, 12);   \
    VQ_RMD4_STEP(p, F4, 0x8F1BBCDCu, F1, 0u, b, c, d, a, 15, 6, 13, 9);  \
    VQ_RMD4_STEP(p, F4, 0x8F1BBCDCu, F1, 0u, a, b, c, d, 14, 8, 9, 12);  \
    VQ_RMD4_STEP(p, F4, 0x8F1BBCDCu, F1, 0u, d, a, b, c, 5, 6, 7, 5);    \
    VQ_RMD4_STEP(p, F4, 0x8F1BBCDCu, F1, 0u, c, d, a, b, 6, 5, 10, 15);  \
    VQ_RMD4_STEP(p, F4, 0x8F1BBCDCu, F1, 0u, b, c, d, a, 2, 12, 14, 8)

#define VQ_RMD5_ROUND1(p)                                                   \
    VQ_RMD5_STEP(p, F1, 0u, F5, 0x50A28BE6u, a, b, c, d, e, 0, 11, 5, 8);   \
    VQ_RMD5_STEP(p, F1, 0u, F5, 0x50A28BE6u, e, a, b, c, d, 1, 14, 14, 9);  \
    VQ_RMD5_STEP(p, F1, 0u, F5, 0x50A28BE6u, d, e, a, b, c, 2, 15, 7, 9);   \
    VQ_RMD5_STEP(p, F1, 0u, F5, 0x50A28BE6u, c, d, e, a, b, 3, 12, 0, 11);  \
    VQ_RMD5_STEP(p, F1, 0u, F5, 0x50A28BE6u, b, c, d, e, a, 4, 5, 9, 13);   \
    VQ_RMD5_STEP(p, F1, 0u, F5, 0x50A28BE6u, a, b, c, d, e, 5, 8, 2, 15);   \
    VQ_RMD5_STEP(p, F1, 0u, F5, 0x50A28BE6u, e, a, b, c, d, 6, 7, 11, 15);  \
    VQ_RMD5_STEP(p, F1, 0u, F5, 0x50A28BE6u, d, e, a, b, c, 7, 9, 4, 5);    \
    VQ_RMD5_STEP(p, F1, 0u, F5, 0x50A28BE6u, c, d, e, a, b, 8, 11, 13, 7);  \
    VQ_RMD5_STEP(p, F1, 0u, F5, 0x50A28BE6u, b, c, d, e, a, 9, 13, 6, 7);   \
    VQ_RMD5_STEP(p, F1, 0u, F5, 0x50A28BE6u, a, b, c, d, e, 10, 14, 15, 8); \
    VQ_RMD5_STEP(p, F1, 0u, F5, 0x50A28BE6u, e, a, b, c, d, 11, 15, 8, 11); \
    VQ_RMD5_STEP(p, F1, 0u, F5, 0x50A28BE6u, d, e, a, b, c, 12, 6, 1, 14);  \
    VQ_RMD5_STEP(p, F1, 0u, F5, 0x50A28BE6u, c, d, e, a, b, 13, 7, 10, 14); \
    VQ_RMD5_STEP(p, F1, 0u, F5, 0x50A28BE6u, b, c, d, e, a, 14, 9, 3, 12);  \
    VQ_RMD5_STEP(p, F1, 0u, F5, 0x50A28BE6u, a, b, c, d, e, 15, 8, 12, 6)

#define VQ_RMD5_ROUND2(p)                                                            \
    VQ_RMD5_STEP(p, F2, 0x5A827999u, F4, 0x5C4DD124u, e, a, b, c, d, 7, 7, 6, 9);    \
    VQ_RMD5_STEP(p, F2, 0x5A827999u, F4, 0x5C4DD124u, d, e, a, b, c, 4, 6, 11, 13);  \
    VQ_RMD5_STEP(p, F2, 0x5A827999u, F4, 0x5C4DD124u, c, d, e, a, b, 13, 8, 3, 15);  \
    VQ_RMD5_STEP(p, F2, 0x5A827999u, F4, 0x5C4DD124u, b, c, d, e, a, 1, 13, 7, 7);   \
    VQ_RMD5_STEP(p, F2, 0x5A827999u, F4, 0x5C4DD124u, a, b, c, d, e, 10, 11, 0, 12); \
    VQ_RMD5_STEP(p, F2, 0x5A827999u, F4, 0x5C4DD124u, e, a, b, c, d, 6, 9, 13, 8);   \
    VQ_RMD5_STEP(p, F2, 0x5A827999u, F4, 0x5C4DD124u, d, e, a, b, c, 15, 7, 5, 9);   \
    VQ_RMD5_STEP(p, F2, 0x5A827999u, F4, 0x5C4DD124u, c, d, e, a, b, 3, 15, 10, 11); \
    VQ_RMD5_STEP(p, F2, 0x5A827999u, F4, 0x5C4DD124u, b, c, d, e, a, 12, 7, 14, 7);  \
    VQ_RMD5_STEP(p, F2, 0x5A827999u, F4, 0x5C4DD124u, a, b, c, d, e, 0, 12, 15, 7);  \
    VQ_RMD5_STEP(p, F2, 0x5A827999u, F4, 0x5C4DD124u, e, a, b, c, d, 9, 15, 8, 12);  \
    VQ_RMD5_STEP(p, F2, 0x5A827999u, F4, 0x5C4DD124u, d, e, a, b, c, 5, 9, 12, 7);   \
    VQ_RMD5_STEP(p, F2, 0x5A827999u, F4, 0x5C4DD124u, c, d, e, a, b, 2, 11, 4, 6);   \
    VQ_RMD5_STEP(p, F2, 0x5A827999u, F4, 0x5C4DD124u, b, c, d, e, a, 14, 7, 9, 15);  \
    VQ_RMD5_STEP(p, F2, 0x5A827999u, F4, 0x5C4DD124u, a, b, c, d, e, 11, 13, 1, 13); \
    VQ_RMD5_STEP(p, F2, 0x5A827999u, F4, 0x5C4DD124u, e, a, b, c, d, 8, 12, 2, 11)

#define VQ_RMD5_ROUND3(p)                                                            \
    VQ_RMD5_STEP(p, F3, 0x6ED9EBA1u, F3, 0x6D703EF3u, d, e, a, b, c, 3, 11, 15, 9);  \
    VQ_RMD5_STEP(p, F3, 0x6ED9EBA1u, F3, 0x6D703EF3u, c, d, e, a, b, 10, 13, 5, 7);  \
    VQ_RMD5_STEP(p, F3, 0x6ED9EBA1u, F3, 0x6D703EF3u, b, c, d, e, a, 14, 6, 1, 15);  \
    VQ_RMD5_STEP(p, F3, 0x6ED9EBA1u, F3, 0x6D703EF3u, a, b, c, d, e, 4, 7, 3, 11);   \
    VQ_RMD5_STEP(p, F3, 0x6ED9EBA1u, F3, 0x6D703EF3u, e, a, b, c, d, 9, 14, 7, 8);   \
    VQ_RMD5_STEP(p, F3, 0x6ED9EBA1u, F3, 0x6D703EF3u, d, e, a, b, c, 15, 9, 14, 6);  \
    VQ_RMD5_STEP(p, F3, 0x6ED9EBA1u, F3, 0x6D703EF3u, c, d, e, a, b, 8, 13, 6, 6);   \
    VQ_RMD5_STEP(p, F3, 0x6ED9EBA1u, F3, 0x6D703EF3u, b, c, d, e, a, 1, 15, 9, 14);  \
    VQ_RMD5_STEP(p, F3, 0x6ED9EBA1u, F3, 0x6D703EF3u, a, b, c, d, e, 2, 14, 11, 12); \
    VQ_RMD5_STEP(p, F3, 0x6ED9EBA1u, F3, 0x6D703EF3u, e, a, b, c, d, 7, 8, 8, 13);   \
    VQ_RMD5_STEP(p, F3, 0x6ED9EBA1u, F3, 0x6D703EF3u, d, e, a, b, c, 0, 13, 12, 5);  \
    VQ_RMD5_STEP(p, F3, 0x6ED9EBA1u, F3, 0x6D703EF3u, c, d, e, a, b, 6, 6, 2, 14);   \
    VQ_RMD5_STEP(p, F3, 0x6ED9EBA1u, F3, 0x6D703EF3u, b, c, d, e, a, 13, 5, 10, 13); \
    VQ_RMD5_STEP(p, F3, 0x6ED9EBA1u, F3, 0x6D703EF3u, a, b, c, d, e, 11, 12, 0, 13); \
    VQ_RMD5_STEP(p, F3, 0x6ED9EBA1u, F3, 0x6D703EF3u, e, a, b, c, d, 5, 7, 4, 7);    \
    VQ_RMD5_STEP(p, F3, 0x6ED9EBA1u, F3, 0x6D703EF3u, d, e, a, b, c, 12, 5, 13, 5)

#define VQ_RMD5_ROUND4(p)                                                            \
    VQ_RMD5_STEP(p, F4, 0x8F1BBCDCu, F2, 0x7A6D76E9u, c, d, e, a, b, 1, 11, 8, 15);  \
    VQ_RMD5_STEP(p, F4, 0x8F1BBCDCu, F2, 0x7A6D76E9u, b, c, d, e, a, 9, 12, 6, 5);   \
    VQ_RMD5_STEP(p, F4, 0x8F1BBCDCu, F2, 0x7A6D76E9u, a, b, c, d, e, 11, 14, 4, 8);  \
    VQ_RMD5_STEP(p, F4, 0x8F1BBCDCu, F2, 0x7A6D76E9u, e, a, b, c, d, 10, 15, 1, 11); \
    VQ_RMD5_STEP(p, F4, 0x8F1BBCDCu, F2, 0x7A6D76E9u, d, e, a, b, c, 0, 14, 3, 14);  \
    VQ_RMD5_STEP(p, F4, 0x8F1BBCDCu, F2, 0x7A6D76E9u, c, d, e, a, b, 8, 15, 11, 14); \
    VQ_RMD5_STEP(p, F4, 0x8F1BBCDCu, F2, 0x7A6D76E9u, b, c, d, e, a, 12, 9, 15, 6);  \
    VQ_RMD5_STEP(p, F4, 0x8F1BBCDCu, F2, 0x7A6D76E9u, a, b, c, d, e, 4, 8, 0, 14);   \
    VQ_RMD5_STEP(p, F4, 0x8F1BBCDCu, F2, 0x7A6D76E9u, e, a, b, c, d, 13, 9, 5, 6);   \
    VQ_RMD5_STEP(p, F4, 0x8F1BBCDCu, F2, 0x7A6D76E9u, d, e, a, b, c, 3, 14, 12, 9);  \
    VQ_RMD5_STEP(p, F4, 0x8F1BBCDCu, F2, 0x7A6D76E9u, c, d, e, a, b, 7, 5, 2, 12);   \
    VQ_RMD5_STEP(p, F4, 0x8F1BBCDCu, F2, 0x7A6D76E9u, b, c, d, e, a, 15, 6, 13, 9);  \
    VQ_RMD5_STEP(p, F4, 0x8F1BBCDCu, F2, 0x7A6D76E9u, a, b, c, d, e, 14, 8, 9, 12);  \
    VQ_RMD5_STEP(p, F4, 0x8F1BBCDCu, F2, 0x7A6D76E9u, e, a, b, c, d, 5, 6, 7, 5);    \
    VQ_RMD5_STEP(p, F4, 0x8F1BBCDCu, F2, 0x7A6D76E9u, d, e, a, b, c, 6, 5, 10, 15);  \
    VQ_RMD5_STEP(p, F4, 0x8F1BBCDCu, F2, 0x7A6D76E9u, c, d, e, a, b, 2, 12, 14, 8)

#define VQ_RMD5_ROUND5(p)                                                   \
    VQ_RMD5_STEP(p, F5, 0xA953FD4Eu, F1, 0u, b, c, d, e, a, 4, 9, 12, 8);   \
    VQ_RMD5_STEP(p, F5, 0xA953FD4Eu, F1, 0u, a, b, c, d, e, 0, 15, 15, 5);  \
    VQ_RMD5_STEP(p, F5, 0xA953FD4Eu, F1, 0u, e, a, b, c, d, 5, 5, 10, 12);  \
    VQ_RMD5_STEP(p, F5, 0xA953FD4Eu, F1, 0u, d, e, a, b, c, 9, 11, 4, 9);   \
    VQ_RMD5_STEP(p, F5, 0xA953FD4Eu, F1, 0u, c, d, e, a, b, 7, 6, 1, 12);   \
    VQ_RMD5_STEP(p, F5, 0xA953FD4Eu, F1, 0u, b, c, d, e, a, 12, 8, 5, 5);   \
    VQ_RMD5_STEP(p, F5, 0xA953FD4Eu, F1, 0u, a, b, c, d, e, 2, 13, 8, 14);  \
    VQ_RMD5_STEP(p, F5, 0xA953FD4Eu, F1, 0u, e, a, b, c, d, 10, 12, 7, 6);  \
    VQ_RMD5_STEP(p, F5, 0xA953FD4Eu, F1, 0u, d, e, a, b, c, 14, 5, 6, 8);   \
    VQ_RMD5_STEP(p, F5, 0xA953FD4Eu, F1, 0u, c, d, e, a, b, 1, 12, 2, 13);  \
    VQ_RMD5_STEP(p, F5, 0xA953FD4Eu, F1, 0u, b, c, d, e, a, 3, 13, 13, 6);  \
    VQ_RMD5_STEP(p, F5, 0xA953FD4Eu, F1, 0u, a, b, c, d, e, 8, 14, 14, 5);  \
    VQ_RMD5_STEP(p, F5, 0xA953FD4Eu, F1, 0u, e, a, b, c, d, 11, 11, 0, 15); \
    VQ_RMD5_STEP(p, F5, 0xA953FD4Eu, F1, 0u, d, e, a, b, c, 6, 8, 3, 13);   \
    VQ_RMD5_STEP(p, F5, 0xA953FD4Eu, F1, 0u, c, d, e, a, b, 15, 5, 9, 11);  \
    VQ_RMD5_STEP(p, F5, 0xA953FD4Eu, F1, 0u, b, c, d, e, a, 13, 6, 11, 11)
