#pragma once

// Keccak-f[1600] absorbing whole blocks, written once and compiled into each kernel's translation
// unit (the portable one, and one built for BMI1/BMI2, where `andn` folds chi's complement and
// `rorx` rotates without first copying the register). Internal to src/algo.
//
// The 25 lanes live in named variables, lane (x, y) in `aXY`, so the compiler can keep as many
// as it has registers for; a round reads one set and writes the other, which lets the steps be
// fused per output row: theta's column parities, then for each row the five lanes it gathers
// through rho and pi, combined by chi (and iota on the first lane). Two rounds per loop pass
// bring the lanes back to the first set.
//
// Output row y takes its lane x from lane ((x + 3y) mod 5, x) of the input, since pi moves
// (x, y) to (y, 2x + 3y); the rotation of each lane is rho's triangular-number offset of where
// it came from.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velquist {

inline constexpr uint64_t kKeccakRound[24] = {
    0x0000000000000001, 0x0000000000008082, 0x800000000000808a, 0x8000000080008000,
    0x000000000000808b, 0x0000000080000001, 0x8000000080008081, 0x8000000000008009,
    0x000000000000008a, 0x0000000000000088, 0x0000000080008009, 0x000000008000000a,
    0x000000008000808b, 0x800000000000008b, 0x8000000000008089, 0x8000000000008003,
    0x8000000000008002, 0x8000000000000080, 0x000000000000800a, 0x800000008000000a,
    0x8000000080008081, 0x8000000000008080, 0x0000000080000001, 0x8000000080008008};

namespace keccak_detail {

[[gnu::always_inline]] inline uint64_t Rotl(uint64_t x, int n) {
    return std::rotl(x, n);
}
[[gnu::always_inline]] inline uint64_t AndNot(uint64_t a, uint64_t b) {
    return ~a & b;
}

[[gnu::always_inline]] inline uint64_t LoadLane(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}

#define VQ_KECCAK_ROUND(src, dst, rc)                                        \
    do {                                                                     \
        const uint64_t c0 = src##00 ^ src##01 ^ src##02 ^ src##03 ^ src##04; \
        const uint64_t c1 = src##10 ^ src##11 ^ src##12 ^ src##13 ^ src##14; \
        const uint64_t c2 = src##20 ^ src##21 ^ src##22 ^ src##23 ^ src##24; \
        const uint64_t c3 = src##30 ^ src##31 ^ src##32 ^ src##33 ^ src##34; \
        const uint64_t c4 = src##40 ^ src##41 ^ src##42 ^ src##43 ^ src##44; \
        const uint64_t d0 = c4 ^ Rotl(c1, 1);                                \
        const uint64_t d1 = c0 ^ Rotl(c2, 1);                                \
        const uint64_t d2 = c1 ^ Rotl(c3, 1);                                \
        const uint64_t d3 = c2 ^ Rotl(c4, 1);                                \
        const uint64_t d4 = c3 ^ Rotl(c0, 1);                                \
        {                                                                    \
            const uint64_t b0 = (src##00 ^ d0);                              \
            const uint64_t b1 = Rotl(src##11 ^ d1, 44);                      \
            const uint64_t b2 = Rotl(src##22 ^ d2, 43);                      \
            const uint64_t b3 = Rotl(src##33 ^ d3, 21);                      \
            const uint64_t b4 = Rotl(src##44 ^ d4, 14);                      \
            dst##00 = b0 ^ AndNot(b1, b2) ^ (rc);                            \
            dst##10 = b1 ^ AndNot(b2, b3);                                   \
            dst##20 = b2 ^ AndNot(b3, b4);                                   \
            dst##30 = b3 ^ AndNot(b4, b0);                                   \
            dst##40 = b4 ^ AndNot(b0, b1);                                   \
        }                                                                    \
        {                                                                    \
            const uint64_t b0 = Rotl(src##30 ^ d3, 28);                      \
            const uint64_t b1 = Rotl(src##41 ^ d4, 20);                      \
            const uint64_t b2 = Rotl(src##02 ^ d0, 3);                       \
            const uint64_t b3 = Rotl(src##13 ^ d1, 45);                      \
            const uint64_t b4 = Rotl(src##24 ^ d2, 61);                      \
            dst##01 = b0 ^ AndNot(b1, b2);                                   \
            dst##11 = b1 ^ AndNot(b2, b3);                                   \
            dst##21 = b2 ^ AndNot(b3, b4);                                   \
            dst##31 = b3 ^ AndNot(b4, b0);                                   \
            dst##41 = b4 ^ AndNot(b0, b1);                                   \
        }                                                                    \
        {                                                                    \
            const uint64_t b0 = Rotl(src##10 ^ d1, 1);                       \
            const uint64_t b1 = Rotl(src##21 ^ d2, 6);                       \
            const uint64_t b2 = Rotl(src##32 ^ d3, 25);                      \
            const uint64_t b3 = Rotl(src##43 ^ d4, 8);                       \
            const uint64_t b4 = Rotl(src##04 ^ d0, 18);                      \
            dst##02 = b0 ^ AndNot(b1, b2);                                   \
            dst##12 = b1 ^ AndNot(b2, b3);                                   \
            dst##22 = b2 ^ AndNot(b3, b4);                                   \
            dst##32 = b3 ^ AndNot(b4, b0);                                   \
            dst##42 = b4 ^ AndNot(b0, b1);                                   \
        }                                                                    \
        {                                                                    \
            const uint64_t b0 = Rotl(src##40 ^ d4, 27);                      \
            const uint64_t b1 = Rotl(src##01 ^ d0, 36);                      \
            const uint64_t b2 = Rotl(src##12 ^ d1, 10);                      \
            const uint64_t b3 = Rotl(src##23 ^ d2, 15);                      \
            const uint64_t b4 = Rotl(src##34 ^ d3, 56);                      \
            dst##03 = b0 ^ AndNot(b1, b2);                                   \
            dst##13 = b1 ^ AndNot(b2, b3);                                   \
            dst##23 = b2 ^ AndNot(b3, b4);                                   \
            dst##33 = b3 ^ AndNot(b4, b0);                                   \
            dst##43 = b4 ^ AndNot(b0, b1);                                   \
        }                                                                    \
        {                                                                    \
            const uint64_t b0 = Rotl(src##20 ^ d2, 62);                      \
            const uint64_t b1 = Rotl(src##31 ^ d3, 55);                      \
            const uint64_t b2 = Rotl(src##42 ^ d4, 39);                      \
            const uint64_t b3 = Rotl(src##03 ^ d0, 41);                      \
            const uint64_t b4 = Rotl(src##14 ^ d1, 2);                       \
            dst##04 = b0 ^ AndNot(b1, b2);                                   \
            dst##14 = b1 ^ AndNot(b2, b3);                                   \
            dst##24 = b2 ^ AndNot(b3, b4);                                   \
            dst##34 = b3 ^ AndNot(b4, b0);                                   \
            dst##44 = b4 ^ AndNot(b0, b1);                                   \
        }                                                                    \
    } while (false)

// Absorbs `blocks` blocks of RateLanes lanes each into the 25 lanes at state (x + 5y order).
template <int RateLanes>
[[gnu::always_inline]] inline void AbsorbBlocks(uint64_t* state, const uint8_t* data,
                                                size_t blocks) {
    uint64_t a00 = state[0], a10 = state[1], a20 = state[2], a30 = state[3], a40 = state[4];
    uint64_t a01 = state[5], a11 = state[6], a21 = state[7], a31 = state[8], a41 = state[9];
    uint64_t a02 = state[10], a12 = state[11], a22 = state[12], a32 = state[13], a42 = state[14];
    uint64_t a03 = state[15], a13 = state[16], a23 = state[17], a33 = state[18], a43 = state[19];
    uint64_t a04 = state[20], a14 = state[21], a24 = state[22], a34 = state[23], a44 = state[24];
    uint64_t e00, e10, e20, e30, e40, e01, e11, e21, e31, e41, e02, e12, e22, e32, e42;
    uint64_t e03, e13, e23, e33, e43, e04, e14, e24, e34, e44;
    for (; blocks > 0; --blocks, data += 8 * RateLanes) {
        // The rate covers the first RateLanes lanes in x + 5y order: 9, 13, 17 or 18 of them.
        a00 ^= LoadLane(data + 0);
        a10 ^= LoadLane(data + 8);
        a20 ^= LoadLane(data + 16);
        a30 ^= LoadLane(data + 24);
        a40 ^= LoadLane(data + 32);
        a01 ^= LoadLane(data + 40);
        a11 ^= LoadLane(data + 48);
        a21 ^= LoadLane(data + 56);
        a31 ^= LoadLane(data + 64);
        if constexpr (RateLanes > 9) {
            a41 ^= LoadLane(data + 72);
            a02 ^= LoadLane(data + 80);
            a12 ^= LoadLane(data + 88);
            a22 ^= LoadLane(data + 96);
        }
        if constexpr (RateLanes > 13) {
            a32 ^= LoadLane(data + 104);
            a42 ^= LoadLane(data + 112);
            a03 ^= LoadLane(data + 120);
            a13 ^= LoadLane(data + 128);
        }
        if constexpr (RateLanes > 17) {
            a23 ^= LoadLane(data + 136);
        }
        for (int i = 0; i < 24; i += 2) {
            VQ_KECCAK_ROUND(a, e, kKeccakRound[i]);
            VQ_KECCAK_ROUND(e, a, kKeccakRound[i + 1]);
        }
    }
    state[0] = a00, state[1] = a10, state[2] = a20, state[3] = a30, state[4] = a40;
    state[5] = a01, state[6] = a11, state[7] = a21, state[8] = a31, state[9] = a41;
    state[10] = a02, state[11] = a12, state[12] = a22, state[13] = a32, state[14] = a42;
    state[15] = a03, state[16] = a13, state[17] = a23, state[18] = a33, state[19] = a43;
    state[20] = a04, state[21] = a14, state[22] = a24, state[23] = a34, state[24] = a44;
}

#undef VQ_KECCAK_ROUND

// The rate of a call picks the instantiation; the four SHA-3 rates are the only ones used.
#define VQ_KECCAK_ABSORB_BY_RATE(state, data, blocks, rateBytes)  \
    switch (rateBytes) {                                          \
        case 144:                                                 \
            keccak_detail::AbsorbBlocks<18>(state, data, blocks); \
            break;                                                \
        case 136:                                                 \
            keccak_detail::AbsorbBlocks<17>(state, data, blocks); \
            break;                                                \
        case 104:                                                 \
            keccak_detail::AbsorbBlocks<13>(state, data, blocks); \
            break;                                                \
        default:                                                  \
            keccak_detail::AbsorbBlocks<9>(state, data, blocks);  \
            break;                                                \
    }

}  // namespace keccak_detail
}  // namespace velquist
