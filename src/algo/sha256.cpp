#include "algo/sha256.h"

#include <bit>
#include <cstring>
#include <iterator>

#include "algo/sha_kernels.h"

namespace velquist {

// The compression is written out round by round: the eight working variables stay in registers
// because each round renames them instead of shifting them (round i+1 sees round i's `h` as its
// `a`), and the message schedule is a rolling window of 16 words, so W16 to W63 are computed in
// place just before the round that needs them. Only two variables change in a round: d takes
// the first temporary and h becomes the new a.
//
// Maj uses the form b ^ ((a ^ b) & (b ^ c)): a ^ b of one round is b ^ c of the next, so each
// round computes one xor for it instead of two ands and an or.

namespace {

constexpr uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
constexpr uint32_t kInitial224[8] = {0xc1059ed8, 0x367cd507, 0x3070dd17, 0xf70e5939,
                                     0xffc00b31, 0x68581511, 0x64f98fa7, 0xbefa4fa4};

constexpr const auto& kRound = kSha256Round;

inline uint32_t BigSigma0(uint32_t x) {
    return std::rotr(x, 2) ^ std::rotr(x, 13) ^ std::rotr(x, 22);
}
inline uint32_t BigSigma1(uint32_t x) {
    return std::rotr(x, 6) ^ std::rotr(x, 11) ^ std::rotr(x, 25);
}
inline uint32_t SmallSigma0(uint32_t x) {
    return std::rotr(x, 7) ^ std::rotr(x, 18) ^ (x >> 3);
}
inline uint32_t SmallSigma1(uint32_t x) {
    return std::rotr(x, 17) ^ std::rotr(x, 19) ^ (x >> 10);
}

// One round; i is a literal, so the schedule branch and the window indices fold away.
#define SHA256_ROUND(a, b, c, d, e, f, g, h, i)                                                 \
    do {                                                                                        \
        if ((i) < 16) {                                                                         \
            w[(i)&15] = LoadBe32(block + 4 * (i));                                              \
        } else {                                                                                \
            w[(i)&15] +=                                                                        \
                SmallSigma1(w[((i)-2) & 15]) + w[((i)-7) & 15] + SmallSigma0(w[((i)-15) & 15]); \
        }                                                                                       \
        h += BigSigma1(e) + (g ^ (e & (f ^ g))) + kRound[i] + w[(i)&15];                        \
        d += h;                                                                                 \
        const uint32_t ab = a ^ b;                                                              \
        h += BigSigma0(a) + (b ^ (ab & bc));                                                    \
        bc = ab;                                                                                \
    } while (false)

#define SHA256_EIGHT_ROUNDS(i)                     \
    SHA256_ROUND(a, b, c, d, e, f, g, h, (i) + 0); \
    SHA256_ROUND(h, a, b, c, d, e, f, g, (i) + 1); \
    SHA256_ROUND(g, h, a, b, c, d, e, f, (i) + 2); \
    SHA256_ROUND(f, g, h, a, b, c, d, e, (i) + 3); \
    SHA256_ROUND(e, f, g, h, a, b, c, d, (i) + 4); \
    SHA256_ROUND(d, e, f, g, h, a, b, c, (i) + 5); \
    SHA256_ROUND(c, d, e, f, g, h, a, b, (i) + 6); \
    SHA256_ROUND(b, c, d, e, f, g, h, a, (i) + 7)

}  // namespace

void Sha256CompressPortable(void* chaining, const uint8_t* data, size_t blocks) {
    if (blocks == 0) return;
    uint32_t s[8];
    std::memcpy(s, chaining, sizeof s);
    for (const uint8_t* block = data; blocks > 0; --blocks, block += 64) {
        uint32_t w[16];
        uint32_t a = s[0], b = s[1], c = s[2], d = s[3];
        uint32_t e = s[4], f = s[5], g = s[6], h = s[7];
        uint32_t bc = b ^ c;
        SHA256_EIGHT_ROUNDS(0);
        SHA256_EIGHT_ROUNDS(8);
        SHA256_EIGHT_ROUNDS(16);
        SHA256_EIGHT_ROUNDS(24);
        SHA256_EIGHT_ROUNDS(32);
        SHA256_EIGHT_ROUNDS(40);
        SHA256_EIGHT_ROUNDS(48);
        SHA256_EIGHT_ROUNDS(56);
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

#undef SHA256_EIGHT_ROUNDS
#undef SHA256_ROUND

namespace {


constexpr ShaKernel kKernels[] = {
#if VELQUIST_SHA_X86
    {"shani", ShaniSupported, Sha256CompressShani},
#endif
#if defined(__x86_64__)
    {"avx2", Avx2Supported, Sha256CompressAvx2},
#endif
    {"portable", PortableSupported, Sha256CompressPortable},
};

// Chosen on first use, from the features read once for the whole process.
const ShaKernel& Kernel() {
    static const ShaKernel& kernel = ChooseShaKernel(kKernels, GetCpuFeatures());
    return kernel;
}

}  // namespace

std::span<const ShaKernel> Sha256Kernels() { return kKernels; }

void Sha256::Reset() {
    HashAlgorithm::Reset();
    std::memcpy(state.data(), kInitial, sizeof kInitial);
}

bool Sha256::SelfTest() {
    static const TestVector kVectors[] = {
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    return RunSelfTest("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", kVectors,
                       std::size(kVectors),
                       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

namespace {

uint32_t CompressWholeBlocks(const uint8_t* data, void* chaining, uint32_t length) {
    if (length >= 64) Kernel().compress(chaining, data, length / 64);
    return length % 64;
}

// The tail, the 0x80 marker and the bit count must fit one block when the tail is at most 55
// bytes; from 56 bytes on the count spills into a second block. Both digest lengths share it.
void FinishSha256(const uint32_t* state, const uint8_t* tail, uint32_t buffered,
                  uint64_t totalBytes, uint8_t* digest, int words) {
    uint32_t work[8];
    std::memcpy(work, state, sizeof work);
    uint8_t pad[128] = {};
    std::memcpy(pad, tail, buffered);
    pad[buffered] = 0x80;
    const uint32_t lengthAt = buffered + 1 <= 56 ? 56 : 120;
    StoreBe64(pad + lengthAt, totalBytes * 8);
    Kernel().compress(work, pad, (lengthAt + 8) / 64);
    for (int i = 0; i < words; ++i) StoreBe32(digest + 4 * i, work[i]);
}

}  // namespace

uint32_t Sha256::ProcessBlocks(const uint8_t* data, void* chaining, uint32_t length) {
    return CompressWholeBlocks(data, chaining, length);
}

void Sha256::Final(uint8_t* digest) const {
    FinishSha256(state.data(), buffer, buffered, totalBytes, digest, 8);
}

void Sha224::Reset() {
    HashAlgorithm::Reset();
    std::memcpy(state.data(), kInitial224, sizeof kInitial224);
}

bool Sha224::SelfTest() {
    static const TestVector kVectors[] = {
        {"abc", "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "75388b16512776cc5dba5da1fd890150b0c6455cb4f58b1952522525"},
    };
    return RunSelfTest("d14a028c2a3a2bc9476102bb288234c415a2b01f828ea62ac5b3e42f", kVectors,
                       std::size(kVectors),
                       "20794655980c91d8bbb4c1ea97618a4bf03f42581948b2ee4ee7ad67");
}

uint32_t Sha224::ProcessBlocks(const uint8_t* data, void* chaining, uint32_t length) {
    return CompressWholeBlocks(data, chaining, length);
}

void Sha224::Final(uint8_t* digest) const {
    FinishSha256(state.data(), buffer, buffered, totalBytes, digest, 7);
}

const char* Sha256KernelName() { return Kernel().name; }

}  // namespace velquist
