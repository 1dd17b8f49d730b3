#include "algo/sha512.h"

#include <bit>
#include <cstring>
#include <iterator>

#include "algo/sha_kernels.h"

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

constexpr const auto& kRound = kSha512Round;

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

}  // namespace

// The chaining value may sit at any address (a caller's digest area), so it is copied in and
// out once per call rather than accessed through a uint64_t pointer.
void Sha512CompressPortable(void* chaining, const uint8_t* data, size_t blocks) {
    if (blocks == 0) return;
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
}

#undef SHA512_EIGHT_ROUNDS
#undef SHA512_ROUND

namespace {

constexpr ShaKernel kKernels[] = {
#if defined(__x86_64__)
    {"avx512", Avx512Supported, Sha512CompressAvx512},
    {"avx2", Avx2Supported, Sha512CompressAvx2},
#endif
    {"portable", PortableSupported, Sha512CompressPortable},
};

// Chosen on first use, by timing. Of the two vector kernels the AVX-512 one leads on the Intel
// processors measured, but on an AMD processor with AVX-512 it trailed the fastest library;
// which of the two wins there is for the processor to tell, not for a vendor table.
const ShaKernel& Kernel() {
    static const ShaKernel& kernel = ChooseFastestShaKernel(kKernels, GetCpuFeatures(), 128);
    return kernel;
}

uint32_t Sha512Compress(const uint8_t* data, void* chaining, uint32_t length) {
    if (length >= 128) Kernel().compress(chaining, data, length / 128);
    return length % 128;
}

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

std::span<const ShaKernel> Sha512Kernels() { return kKernels; }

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

const char* Sha512KernelName() { return Kernel().name; }

}  // namespace velquist
