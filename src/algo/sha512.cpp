#include "algo/sha512.h"

#include <bit>
#include <cstring>
#include <iterator>

namespace velquist {

// SHA-384 is SHA-512 started from other initial values and cut to six words, so both classes
// run the one compression below. It is laid out like the SHA-256 one: rounds written out with
// the working variables renamed from round to round, a rolling 16-word schedule computed just
// before the round that uses it, and Maj in the form that reuses the previous round's a ^ b.

namespace {

constexpr uint64_t kInitial384[8] = {0xcbbb9d5dc1059ed8, 0x629a292a367cd507, 0x9159015a3070dd17,
                                     0x152fecd8f70e5939, 0x67332667ffc00b31, 0x8eb44a8768581511,
                                     0xdb0c2e0d64f98fa7, 0x47b5481dbefa4fa4};

constexpr uint64_t kInitial512[8] = {0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b,
                                     0xa54ff53a5f1d36f1, 0x510e527fade682d1, 0x9b05688c2b3e6c1f,
                                     0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};

constexpr uint64_t kRound[80] = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc,
    0x3956c25bf348b538, 0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118,
    0xd807aa98a3030242, 0x12835b0145706fbe, 0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2,
    0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235, 0xc19bf174cf692694,
    0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5,
    0x983e5152ee66dfab, 0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4,
    0xc6e00bf33da88fc2, 0xd5a79147930aa725, 0x06ca6351e003826f, 0x142929670a0e6e70,
    0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed, 0x53380d139d95b3df,
    0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30,
    0xd192e819d6ef5218, 0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8,
    0x19a4c116b8d2d0c8, 0x1e376c085141ab53, 0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8,
    0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373, 0x682e6ff3d6b2b8a3,
    0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b,
    0xca273eceea26619c, 0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178,
    0x06f067aa72176fba, 0x0a637dc5a2c898a6, 0x113f9804bef90dae, 0x1b710b35131c471b,
    0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc, 0x431d67c49c100d4c,
    0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817};

// The big sigmas are nested (x ^ rotr(x ^ rotr(x, m), n), then one final rotation): the same
// three rotations and two xors, but each rotation works on the previous result, which spares
// register copies; GCC gains about 8% with it.
inline uint64_t BigSigma0(uint64_t x) {
    return std::rotr(x ^ std::rotr(x ^ std::rotr(x, 5), 6), 28);  // rotr 28 ^ 34 ^ 39
}
inline uint64_t BigSigma1(uint64_t x) {
    return std::rotr(x ^ std::rotr(x ^ std::rotr(x, 23), 4), 14);  // rotr 14 ^ 18 ^ 41
}
inline uint64_t SmallSigma0(uint64_t x) {
    return std::rotr(x, 1) ^ std::rotr(x, 8) ^ (x >> 7);
}
inline uint64_t SmallSigma1(uint64_t x) {
    return std::rotr(x, 19) ^ std::rotr(x, 61) ^ (x >> 6);
}

// One round; i is a literal, so the schedule branch and the window indices fold away.
#define SHA512_ROUND(a, b, c, d, e, f, g, h, i)                                                 \
    do {                                                                                        \
        if ((i) < 16) {                                                                         \
            w[(i)&15] = LoadBe64(block + 8 * (i));                                              \
        } else {                                                                                \
            w[(i)&15] +=                                                                        \
                SmallSigma1(w[((i)-2) & 15]) + w[((i)-7) & 15] + SmallSigma0(w[((i)-15) & 15]); \
        }                                                                                       \
        h += BigSigma1(e) + (g ^ (e & (f ^ g))) + kRound[i] + w[(i)&15];                        \
        d += h;                                                                                 \
        const uint64_t ab = a ^ b;                                                              \
        h += BigSigma0(a) + (b ^ (ab & bc));                                                    \
        bc = ab;                                                                                \
    } while (false)

#define SHA512_EIGHT_ROUNDS(i)                     \
    SHA512_ROUND(a, b, c, d, e, f, g, h, (i) + 0); \
    SHA512_ROUND(h, a, b, c, d, e, f, g, (i) + 1); \
    SHA512_ROUND(g, h, a, b, c, d, e, f, (i) + 2); \
    SHA512_ROUND(f, g, h, a, b, c, d, e, (i) + 3); \
    SHA512_ROUND(e, f, g, h, a, b, c, d, (i) + 4); \
    SHA512_ROUND(d, e, f, g, h, a, b, c, (i) + 5); \
    SHA512_ROUND(c, d, e, f, g, h, a, b, (i) + 6); \
    SHA512_ROUND(b, c, d, e, f, g, h, a, (i) + 7)

// The chaining value may sit at any address (a caller's digest area), so it is copied in and
// out once per call rather than accessed through a uint64_t pointer.
uint32_t Sha512Compress(const uint8_t* data, void* chaining, uint32_t length) {
    uint32_t blocks = length / 128;
    if (blocks == 0) return length & 127;
    uint64_t s[8];
    std::memcpy(s, chaining, sizeof s);
    for (const uint8_t* block = data; blocks > 0; --blocks, block += 128) {
        uint64_t w[16];
        uint64_t a = s[0], b = s[1], c = s[2], d = s[3];
        uint64_t e = s[4], f = s[5], g = s[6], h = s[7];
        uint64_t bc = b ^ c;
        SHA512_EIGHT_ROUNDS(0);
        SHA512_EIGHT_ROUNDS(8);
        SHA512_EIGHT_ROUNDS(16);
        SHA512_EIGHT_ROUNDS(24);
        SHA512_EIGHT_ROUNDS(32);
        SHA512_EIGHT_ROUNDS(40);
        SHA512_EIGHT_ROUNDS(48);
        SHA512_EIGHT_ROUNDS(56);
        SHA512_EIGHT_ROUNDS(64);
        SHA512_EIGHT_ROUNDS(72);
        s[0] += a;
        s[1] += b;
        s[2] += c;
        s[3] += d;
        s[4] += e;
        s[5] += f;
        s[6] += g;
        s[7] += h;
    }
    std::memcpy(chaining, s, sizeof s);
    return length & 127;
}

#undef SHA512_EIGHT_ROUNDS
#undef SHA512_ROUND

// Pads the tail and compresses the last one or two blocks into a local copy of the chaining
// value. The length field is 128 bits; totalBytes counts bytes, so its top three bits belong in
// the upper half, which keeps the digest right even past 2^61 bytes.
void Sha512Finish(const uint64_t* state, const uint8_t* tail, uint32_t tailLength,
                  uint64_t totalBytes, uint64_t* work) {
    std::memcpy(work, state, 8 * sizeof(uint64_t));
    uint8_t pad[256] = {};
    std::memcpy(pad, tail, tailLength);
    pad[tailLength] = 0x80;
    const uint32_t lengthAt = tailLength + 1 <= 112 ? 112 : 240;
    StoreBe64(pad + lengthAt, totalBytes >> 61);
    StoreBe64(pad + lengthAt + 8, totalBytes << 3);
    Sha512Compress(pad, work, lengthAt + 16);
}

}  // namespace

uint32_t Sha512ProcessBlocks(const uint8_t* data, uint64_t* state, uint32_t length) {
    return Sha512Compress(data, state, length);
}

void Sha384::Reset() {
    HashAlgorithm::Reset();
    std::memcpy(state.data(), kInitial384, sizeof kInitial384);
}

bool Sha384::SelfTest() {
    static const TestVector kVectors[] = {
        {"abc",
         "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca1"
         "34c825a7"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrl"
         "mnopqrsmnopqrstnopqrstu",
         "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa"
         "91746039"},
    };
    return RunSelfTest(
        "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f1"
        "4898b95b",
        kVectors, std::size(kVectors),
        "9d0e1809716474cb086e834e310a4a1ced149e9c00f248527972cec5704c2a5b07b8b3dc38ecc4ebae97ddd8"
        "7f3d8985");
}

uint32_t Sha384::ProcessBlocks(const uint8_t* data, void* chaining, uint32_t length) {
    return Sha512Compress(data, chaining, length);
}

void Sha384::Final(uint8_t* digest) const {
    uint64_t work[8];
    Sha512Finish(state.data(), buffer, buffered, totalBytes, work);
    for (int i = 0; i < 6; ++i) StoreBe64(digest + 8 * i, work[i]);
}

void Sha512::Reset() {
    HashAlgorithm::Reset();
    std::memcpy(state.data(), kInitial512, sizeof kInitial512);
}

bool Sha512::SelfTest() {
    static const TestVector kVectors[] = {
        {"abc",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23"
         "a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrl"
         "mnopqrsmnopqrstnopqrstu",
         "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99de"
         "c4b5433ac7d329eeb6dd26545e96e55b874be909"},
    };
    return RunSelfTest(
        "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2"
        "877eec2f63b931bd47417a81a538327af927da3e",
        kVectors, std::size(kVectors),
        "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432c"
        "e577c31beb009c5c2c49aa2e4eadb217ad8cc09b");
}

uint32_t Sha512::ProcessBlocks(const uint8_t* data, void* chaining, uint32_t length) {
    return Sha512Compress(data, chaining, length);
}

void Sha512::Final(uint8_t* digest) const {
    uint64_t work[8];
    Sha512Finish(state.data(), buffer, buffered, totalBytes, work);
    for (int i = 0; i < 8; ++i) StoreBe64(digest + 8 * i, work[i]);
}

const char* Sha512KernelName() { return "portable"; }

}  // namespace velquist
