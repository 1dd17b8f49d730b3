// Every CRC block kernel this CPU supports, the portable one included, against the byte-at-a-time
// routine (which the known-answer tests tie to the published values). Buffers are allocated to
// the exact length, so a kernel that reads past its last whole block trips AddressSanitizer.
#include "algo/crc_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "algo/crc.h"

namespace velquist {
namespace {

struct CrcWidth {
    const char* name;
    CrcBlocksFunction CrcKernel::*blocks;
    uint32_t (*bytes)(const uint8_t*, uint32_t, size_t);
    uint32_t registerMask;
};

constexpr CrcWidth kWidths[] = {
    {"CRC-16", &CrcKernel::crc16, Crc16UpdateBytes, 0xFFFF},
    {"CRC-32", &CrcKernel::crc32, Crc32UpdateBytes, 0xFFFFFFFF},
};

std::vector<const CrcKernel*> SupportedKernels() {
    std::vector<const CrcKernel*> kernels;
    for (const CrcKernel& kernel : CrcKernels()) {
        if (kernel.supported(GetCpuFeatures())) kernels.push_back(&kernel);
    }
    return kernels;
}

std::vector<uint8_t> RandomBytes(size_t size, std::mt19937& random) {
    std::vector<uint8_t> data(size);
    for (auto& byte : data) byte = static_cast<uint8_t>(random());
    return data;
}

// Checks one kernel on data[offset, offset + length) of a buffer that ends right there.
void ExpectSameRegister(const CrcKernel& kernel, const CrcWidth& width,
                        const std::vector<uint8_t>& buffer, size_t offset, uint32_t crc) {
    const uint8_t* data = buffer.data() + offset;
    const size_t length = buffer.size() - offset;
    crc &= width.registerMask;
    EXPECT_EQ((kernel.*width.blocks)(data, crc, length), width.bytes(data, crc, length / 64 * 64))
        << kernel.name << " " << width.name << " length " << length << " offset " << offset
        << " register " << std::hex << crc;
}

// Below one block, one and two blocks, the accumulator strides of the kernels (128, 256 and
// 512 bytes) and twice those, and a whole engine chunk, each with its neighbours.
TEST(CrcKernels, BoundaryLengthsMatchTheByteRoutine) {
    std::vector<size_t> lengths = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    for (size_t edge : {64, 128, 192, 256, 512, 1024, 1536, 65536}) {
        lengths.insert(lengths.end(), {edge - 1, edge, edge + 1});
    }
    std::mt19937 random(7);
    for (const CrcKernel* kernel : SupportedKernels()) {
        for (const CrcWidth& width : kWidths) {
            for (size_t length : lengths) {
                const auto buffer = RandomBytes(length, random);
                for (uint32_t crc : {0xFFFFFFFFu, 0u, static_cast<uint32_t>(random())}) {
                    ExpectSameRegister(*kernel, width, buffer, 0, crc);
                }
            }
        }
    }
}

TEST(CrcKernels, RandomLengthsAndAlignmentsMatchTheByteRoutine) {
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        // Mostly short inputs, where the paths change, and some long ones.
        const size_t length = random() % (round % 4 == 0 ? 40000 : 2100);
        const size_t offset = random() % 64;
        const auto buffer = RandomBytes(offset + length, random);
        const auto crc = static_cast<uint32_t>(random());
        for (const CrcKernel* kernel : SupportedKernels()) {
            for (const CrcWidth& width : kWidths) {
                ExpectSameRegister(*kernel, width, buffer, offset, crc);
            }
        }
    }
}

// The chosen kernel behind Update, which hands it whole blocks straight from the caller's
// memory or from its own buffer, with the tail that Final folds in byte by byte.
template <typename Crc>
void ExpectPiecesGiveTheWholeDigest(const std::vector<uint8_t>& data, uint32_t initial,
                                    uint32_t (*bytes)(const uint8_t*, uint32_t, size_t)) {
    std::mt19937 random(13);
    for (int round = 0; round < 20; ++round) {
        Crc crc;
        for (size_t at = 0; at < data.size();) {
            const size_t limit = round % 2 == 0 ? 300 : 70000;
            const size_t piece = std::min<size_t>(random() % limit, data.size() - at);
            crc.Update(data.data() + at, static_cast<uint32_t>(piece));
            at += piece;
        }
        uint8_t digest[4] = {};
        crc.Final(digest);
        uint32_t expected = bytes(data.data(), initial, data.size());
        if (Crc::kDigestSize == 4) expected = ~expected;
        uint32_t got = 0;
        for (uint32_t i = 0; i < Crc::kDigestSize; ++i) got = got << 8 | digest[i];
        EXPECT_EQ(got, expected) << "round " << round;
    }
}

TEST(CrcKernels, UpdateInRandomPiecesMatchesTheByteRoutine) {
    std::mt19937 random(17);
    const auto data = RandomBytes(300007, random);
    ExpectPiecesGiveTheWholeDigest<Crc16>(data, 0xFFFF, Crc16UpdateBytes);
    ExpectPiecesGiveTheWholeDigest<Crc32>(data, 0xFFFFFFFF, Crc32UpdateBytes);
}

TEST(CrcKernels, TheLastSupportedKernelIsChosenAndNamed) {
    const auto kernels = SupportedKernels();
    ASSERT_FALSE(kernels.empty());
    EXPECT_STREQ(CrcKernels().begin()->name, "portable");
    EXPECT_EQ(&ChosenCrcKernel(), kernels.back());
    EXPECT_STREQ(Crc16KernelName(), kernels.back()->name);
    EXPECT_STREQ(Crc32KernelName(), kernels.back()->name);
}

}  // namespace
}  // namespace velquist
