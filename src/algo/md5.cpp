#include "algo/md5.h"

#include <bit>
#include <cstring>

#include "algo/md5_steps.h"

// MD5 compression, written out step by step. The chaining value lives in four locals for the
// whole call; the state area handed to ProcessBlocks may be any caller's memory at any
// alignment, so it is read once before the block loop and written once after it.
//
// Each step is a = b + rotl(a + f(b, c, d) + X[k] + T, s), and b is the result of the step
// before, so a block is one chain of 64 steps: its speed is the latency of f from b, plus the
// add, the rotate and the add of b. Everything that does not depend on b is added to a first, so
// that it overlaps with the previous step. The round functions use the forms with the shortest
// path from b:
//   F = d ^ (b & (c ^ d))          (the select of RFC 1321 without the NOT): two operations
//   G = (b & d) + (c & ~d)         (the two terms share no set bit, so OR equals ADD, and
//                                   c & ~d joins a before b is known): one
//   H = (c ^ d) ^ b                one
//   I = c ^ (b | ~d)               two
// That is a chain of 288 one-cycle operations per block, and it, not the number of instructions,
// sets the speed: rorx and andn (BMI) shorten no path here and measured no faster, so there is
// one portable kernel.
//
// Settled() keeps the compiler to that order. Integer addition is associative, and Clang 14
// regroups the sum to add the constant T last, after f, which puts one more add on the chain of
// every step and costs about a fifth of the speed. GCC keeps the order as written either way.

#define VQ_MD5_F(a, b, c, d, x, t, s)   \
    do {                                \
        a = Settled(a + (x) + (t));     \
        a += (d) ^ ((b) & ((c) ^ (d))); \
        a = std::rotl(a, s) + (b);      \
    } while (0)

#define VQ_MD5_G(a, b, c, d, x, t, s)              \
    do {                                           \
        a = Settled(a + (x) + (t) + ((c) & ~(d))); \
        a += (b) & (d);                            \
        a = std::rotl(a, s) + (b);                 \
    } while (0)

#define VQ_MD5_H(a, b, c, d, x, t, s) \
    do {                              \
        a = Settled(a + (x) + (t));   \
        a += ((c) ^ (d)) ^ (b);       \
        a = std::rotl(a, s) + (b);    \
    } while (0)

#define VQ_MD5_I(a, b, c, d, x, t, s) \
    do {                              \
        a = Settled(a + (x) + (t));   \
        a += (c) ^ ((b) | ~(d));      \
        a = std::rotl(a, s) + (b);    \
    } while (0)

namespace velquist {

namespace {

// The value as it stands, hidden from the optimiser: the empty asm statement emits no
// instruction, but the compiler can no longer look into the value, so it neither regroups the
// additions that led to it with those that follow nor rewrites the expression it came from.
inline uint32_t Settled(uint32_t value) {
#if defined(__GNUC__)
    __asm__("" : "+r"(value));
#endif
    return value;
}

// Compresses blocks (at least one) of 64 bytes at p into the chaining value at stateArea.
void Compress(void* stateArea, const uint8_t* p, uint32_t blocks) {
    uint32_t h[4];
    std::memcpy(h, stateArea, sizeof(h));
    uint32_t a = h[0];
    uint32_t b = h[1];
    uint32_t c = h[2];
    uint32_t d = h[3];

    do {
        const uint32_t x0 = LoadLe32(p + 0);
        const uint32_t x1 = LoadLe32(p + 4);
        const uint32_t x2 = LoadLe32(p + 8);
        const uint32_t x3 = LoadLe32(p + 12);
        const uint32_t x4 = LoadLe32(p + 16);
        const uint32_t x5 = LoadLe32(p + 20);
        const uint32_t x6 = LoadLe32(p + 24);
        const uint32_t x7 = LoadLe32(p + 28);
        const uint32_t x8 = LoadLe32(p + 32);
        const uint32_t x9 = LoadLe32(p + 36);
        const uint32_t x10 = LoadLe32(p + 40);
        const uint32_t x11 = LoadLe32(p + 44);
        const uint32_t x12 = LoadLe32(p + 48);
        const uint32_t x13 = LoadLe32(p + 52);
        const uint32_t x14 = LoadLe32(p + 56);
        const uint32_t x15 = LoadLe32(p + 60);

        const uint32_t aa = a;
        const uint32_t bb = b;
        const uint32_t cc = c;
        const uint32_t dd = d;

        VQ_MD5_F(a, b, c, d, x0, 0xD76AA478u, 7);
        VQ_MD5_F(d, a, b, c, x1, 0xE8C7B756u, 12);
        VQ_MD5_F(c, d, a, b, x2, 0x242070DBu, 17);
        VQ_MD5_F(b, c, d, a, x3, 0xC1BDCEEEu, 22);
        VQ_MD5_F(a, b, c, d, x4, 0xF57C0FAFu, 7);
        VQ_MD5_F(d, a, b, c, x5, 0x4787C62Au, 12);
        VQ_MD5_F(c, d, a, b, x6, 0xA8304613u, 17);
        VQ_MD5_F(b, c, d, a, x7, 0xFD469501u, 22);
        VQ_MD5_F(a, b, c, d, x8, 0x698098D8u, 7);
        VQ_MD5_F(d, a, b, c, x9, 0x8B44F7AFu, 12);
        VQ_MD5_F(c, d, a, b, x10, 0xFFFF5BB1u, 17);
        VQ_MD5_F(b, c, d, a, x11, 0x895CD7BEu, 22);
        VQ_MD5_F(a, b, c, d, x12, 0x6B901122u, 7);
        VQ_MD5_F(d, a, b, c, x13, 0xFD987193u, 12);
        VQ_MD5_F(c, d, a, b, x14, 0xA679438Eu, 17);
        VQ_MD5_F(b, c, d, a, x15, 0x49B40821u, 22);

        VQ_MD5_G(a, b, c, d, x1, 0xF61E2562u, 5);
        VQ_MD5_G(d, a, b, c, x6, 0xC040B340u, 9);
        VQ_MD5_G(c, d, a, b, x11, 0x265E5A51u, 14);
        VQ_MD5_G(b, c, d, a, x0, 0xE9B6C7AAu, 20);
        VQ_MD5_G(a, b, c, d, x5, 0xD62F105Du, 5);
        VQ_MD5_G(d, a, b, c, x10, 0x02441453u, 9);
        VQ_MD5_G(c, d, a, b, x15, 0xD8A1E681u, 14);
        VQ_MD5_G(b, c, d, a, x4, 0xE7D3FBC8u, 20);
        VQ_MD5_G(a, b, c, d, x9, 0x21E1CDE6u, 5);
        VQ_MD5_G(d, a, b, c, x14, 0xC33707D6u, 9);
        VQ_MD5_G(c, d, a, b, x3, 0xF4D50D87u, 14);
        VQ_MD5_G(b, c, d, a, x8, 0x455A14EDu, 20);
        VQ_MD5_G(a, b, c, d, x13, 0xA9E3E905u, 5);
        VQ_MD5_G(d, a, b, c, x2, 0xFCEFA3F8u, 9);
        VQ_MD5_G(c, d, a, b, x7, 0x676F02D9u, 14);
        VQ_MD5_G(b, c, d, a, x12, 0x8D2A4C8Au, 20);

        VQ_MD5_H(a, b, c, d, x5, 0xFFFA3942u, 4);
        VQ_MD5_H(d, a, b, c, x8, 0x8771F681u, 11);
        VQ_MD5_H(c, d, a, b, x11, 0x6D9D6122u, 16);
        VQ_MD5_H(b, c, d, a, x14, 0xFDE5380Cu, 23);
        VQ_MD5_H(a, b, c, d, x1, 0xA4BEEA44u, 4);
        VQ_MD5_H(d, a, b, c, x4, 0x4BDECFA9u, 11);
        VQ_MD5_H(c, d, a, b, x7, 0xF6BB4B60u, 16);
        VQ_MD5_H(b, c, d, a, x10, 0xBEBFBC70u, 23);
        VQ_MD5_H(a, b, c, d, x13, 0x289B7EC6u, 4);
        VQ_MD5_H(d, a, b, c, x0, 0xEAA127FAu, 11);
        VQ_MD5_H(c, d, a, b, x3, 0xD4EF3085u, 16);
        VQ_MD5_H(b, c, d, a, x6, 0x04881D05u, 23);
        VQ_MD5_H(a, b, c, d, x9, 0xD9D4D039u, 4);
        VQ_MD5_H(d, a, b, c, x12, 0xE6DB99E5u, 11);
        VQ_MD5_H(c, d, a, b, x15, 0x1FA27CF8u, 16);
        VQ_MD5_H(b, c, d, a, x2, 0xC4AC5665u, 23);

        VQ_MD5_I(a, b, c, d, x0, 0xF4292244u, 6);
        VQ_MD5_I(d, a, b, c, x7, 0x432AFF97u, 10);
        VQ_MD5_I(c, d, a, b, x14, 0xAB9423A7u, 15);
        VQ_MD5_I(b, c, d, a, x5, 0xFC93A039u, 21);
        VQ_MD5_I(a, b, c, d, x12, 0x655B59C3u, 6);
        VQ_MD5_I(d, a, b, c, x3, 0x8F0CCC92u, 10);
        VQ_MD5_I(c, d, a, b, x10, 0xFFEFF47Du, 15);
        VQ_MD5_I(b, c, d, a, x1, 0x85845DD1u, 21);
        VQ_MD5_I(a, b, c, d, x8, 0x6FA87E4Fu, 6);
        VQ_MD5_I(d, a, b, c, x15, 0xFE2CE6E0u, 10);
        VQ_MD5_I(c, d, a, b, x6, 0xA3014314u, 15);
        VQ_MD5_I(b, c, d, a, x13, 0x4E0811A1u, 21);
        VQ_MD5_I(a, b, c, d, x4, 0xF7537E82u, 6);
        VQ_MD5_I(d, a, b, c, x11, 0xBD3AF235u, 10);
        VQ_MD5_I(c, d, a, b, x2, 0x2AD7D2BBu, 15);
        VQ_MD5_I(b, c, d, a, x9, 0xEB86D391u, 21);

        a += aa;
        b += bb;
        c += cc;
        d += dd;
        p += 64;
    } while (--blocks != 0);

    h[0] = a;
    h[1] = b;
    h[2] = c;
    h[3] = d;
    std::memcpy(stateArea, h, sizeof(h));
}

}  // namespace

#undef VQ_MD5_F
#undef VQ_MD5_G
#undef VQ_MD5_H
#undef VQ_MD5_I

void Md5::Reset() {
    HashAlgorithm::Reset();
    const auto& initial = md5_steps::kInitial;
    state = {initial[0], initial[1], initial[2], initial[3]};
}

bool Md5::SelfTest() {
    static const TestVector kVectors[] = {
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    return RunSelfTest("d41d8cd98f00b204e9800998ecf8427e", kVectors,
                       sizeof(kVectors) / sizeof(kVectors[0]), "7707d6ae4e027c70eea2a935c2296f21");
}

uint32_t Md5::ProcessBlocks(const uint8_t* data, void* stateArea, uint32_t length) {
    if (length >= kBlockSize) Compress(stateArea, data, length / kBlockSize);
    return length % kBlockSize;
}

// The padding is built in a local block against a local copy of the chaining value, so the
// object (buffer, count and state) is exactly as it was afterwards.
void Md5::Final(uint8_t* digest) const {
    State h = state;
    uint8_t block[kBlockSize] = {};
    std::memcpy(block, buffer, buffered);
    block[buffered] = 0x80;
    // The 8-byte length needs bytes 56 to 63; a tail of 56 or more leaves no room for it.
    if (buffered >= kBlockSize - 8) {
        Compress(h.data(), block, 1);
        std::memset(block, 0, kBlockSize - 8);
    }
    StoreLe64(block + kBlockSize - 8, totalBytes * 8);
    Compress(h.data(), block, 1);
    for (size_t i = 0; i < h.size(); ++i) StoreLe32(digest + 4 * i, h[i]);
}

const char* Md5KernelName() {
    return "portable";
}

}  // namespace velquist
