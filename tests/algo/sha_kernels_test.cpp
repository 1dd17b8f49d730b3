// Every SHA block kernel this processor supports against the portable one, directly and through
// the public objects. The whole algorithm suite also runs once per forced feature set in CI
// (VELQUIST_CPU_FEATURES), so each kernel is the one behind Update at least once.
#include "algo/sha_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "algo/cpu_features.h"
#include "algo/sha1.h"
#include "algo/sha256.h"
#include "algo/sha512.h"

namespace velquist {
namespace {

struct Family {
    const char* name;
    std::span<const ShaKernel> (*kernels)();
    const char* (*kernelName)();
    size_t blockSize;
    size_t stateSize;  // bytes of the chaining value
    bool timed;        // the kernel is chosen by timing, not by order
};

const Family kFamilies[] = {
    {"SHA-1", Sha1Kernels, Sha1KernelName, 64, 20, false},
    {"SHA-256", Sha256Kernels, Sha256KernelName, 64, 32, false},
    {"SHA-512", Sha512Kernels, Sha512KernelName, 128, 64, true},
};

CpuFeatures AllFeatures() {
    CpuFeatures f;
    f.ssse3 = f.sse41 = f.pclmul = f.avx = f.avx2 = f.bmi2 = f.shani = f.avx512 = f.vpclmul = true;
    return f;
}

std::vector<uint8_t> RandomBytes(std::mt19937& random, size_t count) {
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    return bytes;
}

TEST(ShaKernels, DispatchTakesTheFirstKernelTheFeaturesAllow) {
    for (const Family& family : kFamilies) {
        SCOPED_TRACE(family.name);
        const std::span<const ShaKernel> kernels = family.kernels();
        ASSERT_FALSE(kernels.empty());
        EXPECT_STREQ(kernels.back().name, "portable");
        EXPECT_STREQ(ChooseShaKernel(kernels, CpuFeatures{}).name, "portable");
        EXPECT_STREQ(ChooseShaKernel(kernels, ApplyFeatureMask(AllFeatures(), "portable")).name,
                     "portable");
        EXPECT_STREQ(ChooseShaKernel(kernels, AllFeatures()).name, kernels.front().name);
        if (family.timed) {
            // Timed: any kernel the features allow, the portable one only if it is the only one.
            const auto chosen = std::find_if(kernels.begin(), kernels.end(), [&](const ShaKernel& k) {
                return std::string(k.name) == family.kernelName();
            });
            ASSERT_NE(chosen, kernels.end());
            EXPECT_TRUE(chosen->supported(GetCpuFeatures()));
            EXPECT_EQ(chosen == kernels.end() - 1,
                      &ChooseShaKernel(kernels, GetCpuFeatures()) == &kernels.back());
        } else {
            EXPECT_STREQ(ChooseShaKernel(kernels, GetCpuFeatures()).name, family.kernelName());
        }
    }
    // The switch names that turn each accelerated kernel off.
    EXPECT_STREQ(ChooseShaKernel(Sha1Kernels(), ApplyFeatureMask(AllFeatures(), "-shani")).name,
                 "avx2");
    EXPECT_STREQ(
        ChooseShaKernel(Sha1Kernels(), ApplyFeatureMask(AllFeatures(), "-shani,-avx2")).name,
        "portable");
    EXPECT_STREQ(ChooseShaKernel(Sha256Kernels(), ApplyFeatureMask(AllFeatures(), "-shani")).name,
                 "avx2");
    EXPECT_STREQ(
        ChooseShaKernel(Sha256Kernels(), ApplyFeatureMask(AllFeatures(), "-shani,-avx2")).name,
        "portable");
    EXPECT_STREQ(ChooseShaKernel(Sha512Kernels(), ApplyFeatureMask(AllFeatures(), "-avx512")).name,
                 "avx2");
    EXPECT_STREQ(
        ChooseShaKernel(Sha512Kernels(), ApplyFeatureMask(AllFeatures(), "-avx512,-avx2")).name,
        "portable");
}

TEST(ShaKernels, TimedChoiceTakesOnlyKernelsTheFeaturesAllow) {
    const std::span<const ShaKernel> kernels = Sha512Kernels();
    const auto choose = [&](const CpuFeatures& features) {
        return std::string(ChooseFastestShaKernel(kernels, features, 128).name);
    };
    EXPECT_EQ(choose(CpuFeatures{}), "portable");
    EXPECT_EQ(choose(ApplyFeatureMask(AllFeatures(), "portable")), "portable");
    if (kernels.size() < 3) return;
    // One vector kernel allowed: it, untimed; the portable one is never a contender.
    EXPECT_EQ(choose(ApplyFeatureMask(AllFeatures(), "-avx512")), "avx2");
    const std::string both = choose(GetCpuFeatures());
    if (Avx512Supported(GetCpuFeatures())) {
        EXPECT_TRUE(both == "avx512" || both == "avx2") << both;
    }
}

// Runs `kernel` over `blocks` blocks of data placed `offset` bytes into an area that ends
// exactly where the data does (so AddressSanitizer sees any read past it), with the chaining
// value at an address `stateOffset` bytes past an 8-byte boundary and guard bytes around it.
// The blocks go through in two calls, split after `split` blocks.
std::vector<uint8_t> Compress(const ShaKernel& kernel, const Family& family,
                              const std::vector<uint8_t>& message,
                              const std::vector<uint8_t>& state, size_t offset, size_t stateOffset,
                              size_t split) {
    std::vector<uint8_t> area(offset + message.size(), 0xA5);
    std::copy(message.begin(), message.end(), area.begin() + static_cast<ptrdiff_t>(offset));
    const size_t blocks = message.size() / family.blockSize;

    alignas(8) uint8_t stateArea[8 + 64 + 8];
    std::memset(stateArea, 0x5A, sizeof stateArea);
    uint8_t* chaining = stateArea + stateOffset;
    std::memcpy(chaining, state.data(), family.stateSize);

    kernel.compress(chaining, area.data() + offset, split);
    kernel.compress(chaining, area.data() + offset + split * family.blockSize, blocks - split);

    for (size_t i = 0; i < sizeof stateArea; ++i) {
        if (i >= stateOffset && i < stateOffset + family.stateSize) continue;
        EXPECT_EQ(stateArea[i], 0x5A) << kernel.name << " wrote outside the state at " << i;
    }
    return std::vector<uint8_t>(chaining, chaining + family.stateSize);
}

// Block counts around the SHA-512 kernel's group of eight blocks (and trivially the others'
// single blocks), the count of none included.
TEST(ShaKernels, EveryKernelMatchesPortableOnBoundaryBlockCounts) {
    std::mt19937 random(71);
    for (const Family& family : kFamilies) {
        const ShaKernel& portable = family.kernels().back();
        for (const ShaKernel& kernel : family.kernels()) {
            if (!kernel.supported(GetCpuFeatures()) || &kernel == &portable) continue;
            for (size_t blocks : {0, 1, 2, 3, 7, 8, 9, 15, 16, 17, 23, 24, 25}) {
                SCOPED_TRACE(std::string(family.name) + " " + kernel.name + ", " +
                             std::to_string(blocks) + " blocks");
                const auto message = RandomBytes(random, blocks * family.blockSize);
                const auto state = RandomBytes(random, family.stateSize);
                EXPECT_EQ(Compress(kernel, family, message, state, 0, 0, 0),
                          Compress(portable, family, message, state, 0, 0, 0));
            }
        }
    }
}

TEST(ShaKernels, EveryKernelMatchesPortableOnRandomInputs) {
    std::mt19937 random(4242);
    for (const Family& family : kFamilies) {
        const ShaKernel& portable = family.kernels().back();
        for (const ShaKernel& kernel : family.kernels()) {
            if (!kernel.supported(GetCpuFeatures()) || &kernel == &portable) continue;
            for (int round = 0; round < 60; ++round) {
                const size_t blocks = random() % 70;
                const size_t offset = random() % 64;
                const size_t stateOffset = random() % 8;
                const size_t split = blocks == 0 ? 0 : random() % (blocks + 1);
                SCOPED_TRACE(std::string(family.name) + " " + kernel.name + ", " +
                             std::to_string(blocks) + " blocks at +" + std::to_string(offset) +
                             ", state at +" + std::to_string(stateOffset) + ", split after " +
                             std::to_string(split));
                const auto message = RandomBytes(random, blocks * family.blockSize);
                const auto state = RandomBytes(random, family.stateSize);
                EXPECT_EQ(Compress(kernel, family, message, state, offset, stateOffset, split),
                          Compress(portable, family, message, state, 0, 0, blocks));
            }
        }
    }
}

// The digest the standard defines, computed with the portable kernel and padding done here:
// the message, 0x80, zeros, and the bit count at the end of the last block.
std::vector<uint8_t> PortableDigest(AlgorithmId id, const std::vector<uint8_t>& message) {
    static const uint32_t kSha1Initial[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476,
                                             0xC3D2E1F0};
    static const uint32_t kSha256Initial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                               0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    static const uint64_t kSha384Initial[8] = {
        0xcbbb9d5dc1059ed8, 0x629a292a367cd507, 0x9159015a3070dd17, 0x152fecd8f70e5939,
        0x67332667ffc00b31, 0x8eb44a8768581511, 0xdb0c2e0d64f98fa7, 0x47b5481dbefa4fa4};
    static const uint64_t kSha512Initial[8] = {
        0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
        0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};
    const bool wide = id == AlgoSha384 || id == AlgoSha512;
    const size_t blockSize = wide ? 128 : 64;
    const size_t countSize = wide ? 16 : 8;

    std::vector<uint8_t> padded = message;
    padded.push_back(0x80);
    while (padded.size() % blockSize != blockSize - countSize) padded.push_back(0);
    padded.resize(padded.size() + countSize - 8, 0);
    const uint64_t bits = uint64_t(message.size()) * 8;
    for (int shift = 56; shift >= 0; shift -= 8) padded.push_back(uint8_t(bits >> shift));

    std::vector<uint8_t> digest;
    const size_t blocks = padded.size() / blockSize;
    if (id == AlgoSha1 || id == AlgoSha256) {
        uint32_t h[8];
        const size_t words = id == AlgoSha1 ? 5 : 8;
        std::memcpy(h, id == AlgoSha1 ? kSha1Initial : kSha256Initial, words * 4);
        (id == AlgoSha1 ? Sha1CompressPortable : Sha256CompressPortable)(h, padded.data(), blocks);
        for (size_t i = 0; i < words; ++i)
            for (int shift = 24; shift >= 0; shift -= 8) digest.push_back(uint8_t(h[i] >> shift));
    } else {
        uint64_t h[8];
        std::memcpy(h, id == AlgoSha384 ? kSha384Initial : kSha512Initial, sizeof h);
        Sha512CompressPortable(h, padded.data(), blocks);
        for (size_t i = 0; i < (id == AlgoSha384 ? 6u : 8u); ++i)
            for (int shift = 56; shift >= 0; shift -= 8) digest.push_back(uint8_t(h[i] >> shift));
    }
    return digest;
}

// Whatever kernel this process chose, fed through Update in random pieces: lengths around one
// and two blocks, the SHA-512 group of eight blocks, and random lengths of up to 40 blocks.
TEST(ShaKernels, UpdateInRandomPiecesGivesThePortableDigest) {
    std::vector<size_t> lengths = {0,   1,   2,    3,    4,    5,    6,    7,   8,   55,
                                   56,  63,  64,   65,   111,  112,  127,  128, 129, 255,
                                   256, 257, 1023, 1024, 1025, 2047, 2048, 2049};
    std::mt19937 random(99);
    for (int i = 0; i < 12; ++i) lengths.push_back(random() % 5120);

    const AlgorithmId ids[] = {AlgoSha1, AlgoSha256, AlgoSha384, AlgoSha512};
    for (AlgorithmId id : ids) {
        std::unique_ptr<HashAlgorithm> algorithm;
        if (id == AlgoSha1) algorithm = std::make_unique<Sha1>();
        if (id == AlgoSha256) algorithm = std::make_unique<Sha256>();
        if (id == AlgoSha384) algorithm = std::make_unique<Sha384>();
        if (id == AlgoSha512) algorithm = std::make_unique<Sha512>();
        for (size_t length : lengths) {
            SCOPED_TRACE(std::string(algorithm->GetName(nullptr)) + ", " + std::to_string(length) +
                         " bytes");
            const auto message = RandomBytes(random, length);
            algorithm->Reset();
            for (size_t done = 0; done < length;) {
                const size_t piece = std::min<size_t>(length - done, random() % 700);
                algorithm->Update(message.data() + done, static_cast<uint32_t>(piece));
                done += piece;
            }
            std::vector<uint8_t> digest(algorithm->GetDigestSize());
            algorithm->Final(digest.data());
            EXPECT_EQ(digest, PortableDigest(id, message));
        }
    }
}

}  // namespace
}  // namespace velquist
