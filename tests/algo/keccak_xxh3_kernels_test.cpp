// Every Keccak and XXH3 kernel this processor supports against the portable one, on random
// states and data at odd addresses. CI also runs the whole algorithm suite once per forced
// feature set (VELQUIST_CPU_FEATURES), so each kernel is the one behind Update at least once.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "algo/sha3.h"
#include "algo/xxh.h"

namespace velquist {
namespace {

CpuFeatures AllFeatures() {
    CpuFeatures f;
    f.sse2 = f.ssse3 = f.sse41 = f.pclmul = f.avx = f.avx2 = f.bmi1 = f.bmi2 = f.shani =
        f.avx512 = f.vpclmul = true;
    return f;
}

template <typename Kernel>
const char* FirstAllowed(std::span<const Kernel> kernels, const CpuFeatures& features) {
    for (const Kernel& kernel : kernels)
        if (kernel.supported(features)) return kernel.name;
    return "none";
}

TEST(KeccakXxh3Kernels, EachFeatureSwitchTurnsItsKernelOff) {
    const auto keccak = [](const char* mask) {
        return std::string(FirstAllowed(KeccakKernels(), ApplyFeatureMask(AllFeatures(), mask)));
    };
    const auto xxh3 = [](const char* mask) {
        return std::string(FirstAllowed(Xxh3Kernels(), ApplyFeatureMask(AllFeatures(), mask)));
    };
    EXPECT_EQ(keccak("portable"), "portable");
    EXPECT_EQ(xxh3("portable"), "portable");
    if (KeccakKernels().size() == 1) return;  // not an x86-64 build
    EXPECT_EQ(keccak(""), "bmi2");
    EXPECT_EQ(keccak("-bmi1"), "portable");
    EXPECT_EQ(keccak("-bmi2"), "portable");
    EXPECT_EQ(xxh3(""), "avx512");
    EXPECT_EQ(xxh3("-avx512"), "avx2");
    EXPECT_EQ(xxh3("-avx512,-avx2"), "sse2");
    EXPECT_EQ(xxh3("-avx"), "sse2");  // AVX2 and AVX-512 go with AVX
    EXPECT_EQ(xxh3("-avx512,-avx2,-sse2"), "portable");
    EXPECT_STREQ(Sha3KernelName(), FirstAllowed(KeccakKernels(), GetCpuFeatures()));
    EXPECT_STREQ(Xxh3KernelName(), FirstAllowed(Xxh3Kernels(), GetCpuFeatures()));
}

std::vector<uint8_t> RandomBytes(std::mt19937& random, size_t count) {
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    return bytes;
}

template <size_t N>
std::array<uint64_t, N> RandomWords(std::mt19937& random) {
    std::array<uint64_t, N> words;
    for (uint64_t& word : words) word = uint64_t(random()) << 32 | random();
    return words;
}

// The data sits `offset` bytes into an area that ends exactly where it does, so AddressSanitizer
// sees any read past it.
std::vector<uint8_t> Placed(const std::vector<uint8_t>& data, size_t offset) {
    std::vector<uint8_t> area(offset, 0xA5);
    area.insert(area.end(), data.begin(), data.end());
    return area;
}

TEST(KeccakXxh3Kernels, KeccakKernelsMatchPortable) {
    std::mt19937 random(1600);
    for (const KeccakKernel& kernel : KeccakKernels()) {
        if (!kernel.supported(GetCpuFeatures()) || kernel.absorb == KeccakAbsorbPortable) continue;
        for (uint32_t rate : {144u, 136u, 104u, 72u}) {
            for (size_t blocks : {0, 1, 2, 3, 7, 16}) {
                SCOPED_TRACE(std::string(kernel.name) + ", rate " + std::to_string(rate) + ", " +
                             std::to_string(blocks) + " blocks");
                const auto data = RandomBytes(random, blocks * rate);
                const size_t offset = random() % 8;
                const auto area = Placed(data, offset);
                auto expected = RandomWords<25>(random);
                auto actual = expected;
                KeccakAbsorbPortable(expected.data(), data.data(), blocks, rate);
                kernel.absorb(actual.data(), area.data() + offset, blocks, rate);
                EXPECT_EQ(actual, expected);
            }
        }
    }
}

// Counts and starting stripes that cross zero, one and two block boundaries (each crossing
// scrambles), at every alignment of the data.
TEST(KeccakXxh3Kernels, Xxh3KernelsMatchPortable) {
    std::mt19937 random(64);
    for (const Xxh3Kernel& kernel : Xxh3Kernels()) {
        if (!kernel.supported(GetCpuFeatures()) || kernel.stripes == Xxh3StripesPortable) continue;
        for (int round = 0; round < 200; ++round) {
            const size_t count = round < 40 ? size_t(round) : random() % 70;
            const uint32_t first = random() % kXxh3StripesPerBlock;
            const size_t offset = random() % 64;
            SCOPED_TRACE(std::string(kernel.name) + ", " + std::to_string(count) +
                         " stripes from stripe " + std::to_string(first) + " at +" +
                         std::to_string(offset));
            const auto data = RandomBytes(random, count * 64);
            const auto area = Placed(data, offset);
            auto expected = RandomWords<8>(random);
            auto actual = expected;
            Xxh3StripesPortable(expected.data(), data.data(), count, first);
            kernel.stripes(actual.data(), area.data() + offset, count, first);
            EXPECT_EQ(actual, expected);
        }
    }
}

}  // namespace
}  // namespace velquist
