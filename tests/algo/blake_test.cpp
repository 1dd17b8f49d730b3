// BLAKE2b and BLAKE3: the published examples, the reference tools on the same bytes (when they
// are installed), every vector kernel against the portable code, and BLAKE3's streaming and
// threaded paths against a plain recursive reading of its tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "algo/blake2b.h"
#include "algo/blake3.h"
#include "algo/blake3_kernels.h"
#include "algo/cpu_features.h"
#include "common/scratch_folder.h"
#include "common/tool_output.h"

namespace velquist {
namespace {

using testing::RunTool;
using testing::ScratchFolder;

std::vector<uint8_t> RandomBytes(std::mt19937& random, size_t count) {
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    return bytes;
}

std::string Hex(const uint8_t* bytes, size_t size) {
    std::string text(2 * size + 1, '\0');
    HexEncode(text.data(), bytes, size, true);
    text.pop_back();
    return text;
}

std::string Digest(HashAlgorithm& algorithm, const std::vector<uint8_t>& data) {
    algorithm.Reset();
    algorithm.Update(data.data(), static_cast<uint32_t>(data.size()));
    uint8_t digest[64];
    algorithm.TakeDigest(digest);
    return Hex(digest, algorithm.GetDigestSize());
}

// The same bytes fed in pieces cut at random points, the cuts dense near the start so that
// pieces shorter than a block occur as often as long ones.
std::string DigestInPieces(HashAlgorithm& algorithm, const std::vector<uint8_t>& data,
                           std::mt19937& random) {
    algorithm.Reset();
    for (size_t at = 0; at < data.size();) {
        const size_t limit = random() % 3 == 0 ? 70 : 5000;
        const size_t piece = std::min<size_t>(data.size() - at, random() % limit + 1);
        algorithm.Update(data.data() + at, static_cast<uint32_t>(piece));
        at += piece;
    }
    uint8_t digest[64];
    algorithm.TakeDigest(digest);
    return Hex(digest, algorithm.GetDigestSize());
}

bool ToolInstalled(const char* tool) {
    return RunTool(std::string("command -v ") + tool).find(tool) != std::string::npos;
}

// Writes each input to its own file and returns the first word of each line the tool prints
// for the files in order.
std::vector<std::string> ToolDigests(const std::string& tool, const ScratchFolder& folder,
                                     const std::vector<std::vector<uint8_t>>& inputs) {
    std::string paths;
    for (size_t i = 0; i < inputs.size(); ++i) {
        const std::string path = folder.path + "/" + std::to_string(i);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(inputs[i].data()),
                   static_cast<std::streamsize>(inputs[i].size()));
        paths += " '" + path + "'";
    }
    std::istringstream lines(RunTool(tool + paths));
    std::vector<std::string> digests;
    for (std::string line; std::getline(lines, line);) digests.push_back(line.substr(0, line.find(' ')));
    return digests;
}

CpuFeatures AllFeatures() {
    CpuFeatures f;
    f.ssse3 = f.sse41 = f.pclmul = f.avx = f.avx2 = f.bmi2 = f.shani = f.avx512 = f.vpclmul = true;
    return f;
}

// ---- BLAKE2b ----

TEST(Blake2b, PublishedExampleAndSelfTest) {
    // RFC 7693, appendix A: BLAKE2b-512 of "abc".
    Blake2b blake;
    EXPECT_EQ(Digest(blake, {'a', 'b', 'c'}),
              "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d1"
              "7d87c5392aab792dc252d5de4533cc9518d38aa8dbf1925ab92386edd4009923");
    EXPECT_TRUE(blake.SelfTest());
    Blake2b shorter(32);
    EXPECT_TRUE(shorter.SelfTest());
    EXPECT_EQ(shorter.GetDigestSize(), 32u);  // the self-test leaves the chosen length alone
    EXPECT_STREQ(blake.GetName(nullptr), "BLAKE2b");
    EXPECT_EQ(blake.GetId(), AlgoBlake2b);
}

TEST(Blake2b, AgreesWithB2sumAtEveryLength) {
    if (!ToolInstalled("b2sum")) GTEST_SKIP() << "b2sum is not installed";
    std::mt19937 random(7693);
    std::vector<std::vector<uint8_t>> inputs;
    for (size_t length : {0, 1, 111, 127, 128, 129, 255, 256, 257, 383, 384, 385, 65536})
        inputs.push_back(RandomBytes(random, length));
    for (int i = 0; i < 3; ++i) inputs.push_back(RandomBytes(random, random() % (1 << 20)));

    ScratchFolder folder;
    // b2sum -l N writes digests of N bits; its lists hold these shorter lengths.
    for (unsigned bits : {512u, 8u, 160u, 256u, 384u, 504u}) {
        SCOPED_TRACE(bits);
        const auto expected = ToolDigests("b2sum -l " + std::to_string(bits), folder, inputs);
        ASSERT_EQ(expected.size(), inputs.size());
        Blake2b blake(bits / 8);
        for (size_t i = 0; i < inputs.size(); ++i) {
            EXPECT_EQ(Digest(blake, inputs[i]), expected[i]) << inputs[i].size() << " bytes";
            EXPECT_EQ(DigestInPieces(blake, inputs[i], random), expected[i])
                << inputs[i].size() << " bytes in pieces";
        }
    }
}

TEST(Blake2b, EveryKernelMatchesThePortableCode) {
    std::mt19937 random(2);
    const auto kernels = Blake2bKernels();
    EXPECT_STREQ(kernels.back().name, "portable");
    for (const Blake2bKernel& kernel : kernels) {
        if (!kernel.supported(GetCpuFeatures())) continue;
        SCOPED_TRACE(kernel.name);
        for (int trial = 0; trial < 40; ++trial) {
            const size_t blocks = random() % 9 + 1;
            const auto data = RandomBytes(random, 128 * blocks);
            // Counters near 2^32 and 2^64 show a counter cut to fewer bits.
            const uint64_t counter = trial % 3 == 0 ? 0xFFFFFF80u + 128 * (random() % 3)
                                   : trial % 3 == 1 ? ~uint64_t{0} - 128 * (random() % 3)
                                                    : random();
            const bool last = blocks == 1 && trial % 2 == 0;
            uint64_t expected[8], actual[8];
            for (int i = 0; i < 8; ++i) expected[i] = actual[i] = uint64_t(random()) << 32 | random();
            Blake2bCompressPortable(expected, data.data(), blocks, counter, last);
            kernel.compress(actual, data.data(), blocks, counter, last);
            ASSERT_EQ(std::memcmp(expected, actual, sizeof expected), 0)
                << blocks << " blocks, counter " << counter;
        }
    }
    // Chosen by timing, but only among the kernels the (possibly forced) features allow.
    const auto chosen = std::find_if(kernels.begin(), kernels.end(), [](const Blake2bKernel& k) {
        return std::string(k.name) == Blake2bKernelName();
    });
    ASSERT_NE(chosen, kernels.end());
    EXPECT_TRUE(chosen->supported(GetCpuFeatures()));
}

// ---- BLAKE3 ----

// BLAKE3 straight from its definition: a chunk chains its blocks, and a node of more than one
// chunk has a left subtree of the largest power of two of chunks smaller than its own count.
void ReferenceChunk(const uint8_t* data, size_t length, uint64_t counter, uint8_t rootFlag,
                    uint32_t cv[8]) {
    std::memcpy(cv, kBlake3Iv, 32);
    const size_t blocks = std::max<size_t>(1, (length + 63) / 64);
    for (size_t b = 0; b < blocks; ++b) {
        uint8_t block[64] = {};
        const size_t blockLength = std::min<size_t>(64, length - 64 * b);
        if (blockLength > 0) std::memcpy(block, data + 64 * b, blockLength);
        uint8_t flags = b == 0 ? kBlake3ChunkStart : 0;
        if (b + 1 == blocks) flags |= kBlake3ChunkEnd | rootFlag;
        uint32_t out[16];
        Blake3Compress(cv, block, counter, static_cast<uint32_t>(blockLength), flags, out);
        std::memcpy(cv, out, 32);
    }
}

void ReferenceNode(const uint8_t* data, size_t length, uint64_t counter, uint8_t rootFlag,
                   uint32_t cv[8]) {
    if (length <= kBlake3ChunkBytes) return ReferenceChunk(data, length, counter, rootFlag, cv);
    const size_t chunks = (length + kBlake3ChunkBytes - 1) / kBlake3ChunkBytes;
    const size_t left = std::bit_floor(chunks - 1) * kBlake3ChunkBytes;
    uint32_t children[16];
    ReferenceNode(data, left, counter, 0, children);
    ReferenceNode(data + left, length - left, counter + left / kBlake3ChunkBytes, 0, children + 8);
    uint8_t block[64];
    for (int w = 0; w < 16; ++w) StoreLe32(block + 4 * w, children[w]);
    uint32_t out[16];
    Blake3Compress(kBlake3Iv, block, 0, 64, kBlake3Parent | rootFlag, out);
    std::memcpy(cv, out, 32);
}

std::string ReferenceBlake3(const std::vector<uint8_t>& data) {
    uint32_t cv[8];
    ReferenceNode(data.data(), data.size(), 0, kBlake3Root, cv);
    uint8_t digest[32];
    for (int w = 0; w < 8; ++w) StoreLe32(digest + 4 * w, cv[w]);
    return Hex(digest, 32);
}

std::vector<uint8_t> PublishedPattern(size_t length) {
    std::vector<uint8_t> data(length);
    for (size_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(i % 251);
    return data;
}

TEST(Blake3, PublishedExamplesAndSelfTest) {
    Blake3 blake;
    EXPECT_EQ(Digest(blake, {}), "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262");
    EXPECT_TRUE(blake.SelfTest());
    EXPECT_STREQ(blake.GetName(nullptr), "BLAKE3");
    EXPECT_EQ(blake.GetId(), AlgoBlake3);
    EXPECT_EQ(blake.GetDigestSize(), 32u);
}

// The published vectors' input (byte i is i mod 251) at one length of every class: empty, inside
// one block, block and chunk edges, each count of chunks up to eight, and deeper trees.
TEST(Blake3, PublishedPatternAgreesWithB3sumAndTheTreeDefinition) {
    const size_t lengths[] = {0,    1,    63,   64,   65,   1023, 1024, 1025,  2048,  2049,
                              3072, 3073, 4096, 4097, 5120, 5121, 6144, 6145,  7168,  7169,
                              8192, 8193, 16384, 31744, 102400};
    std::vector<std::vector<uint8_t>> inputs;
    for (size_t length : lengths) inputs.push_back(PublishedPattern(length));
    std::mt19937 random(251);
    Blake3 blake;
    for (const auto& input : inputs) {
        EXPECT_EQ(Digest(blake, input), ReferenceBlake3(input)) << input.size() << " bytes";
        EXPECT_EQ(DigestInPieces(blake, input, random), ReferenceBlake3(input))
            << input.size() << " bytes in pieces";
    }
    if (!ToolInstalled("b3sum")) GTEST_SKIP() << "b3sum is not installed";
    ScratchFolder folder;
    const auto expected = ToolDigests("b3sum", folder, inputs);
    ASSERT_EQ(expected.size(), inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i)
        EXPECT_EQ(Digest(blake, inputs[i]), expected[i]) << inputs[i].size() << " bytes";
}

TEST(Blake3, RandomLengthsAndCutsAgreeWithTheTreeDefinition) {
    std::mt19937 random(3);
    Blake3 blake;
    for (int trial = 0; trial < 40; ++trial) {
        const size_t length = trial < 20 ? random() % 20000 : random() % 300000;
        const auto data = RandomBytes(random, length);
        const std::string expected = ReferenceBlake3(data);
        ASSERT_EQ(Digest(blake, data), expected) << length << " bytes";
        ASSERT_EQ(DigestInPieces(blake, data, random), expected) << length << " bytes in pieces";
    }
    // Final leaves the state alone: reading a digest midway changes nothing.
    const auto data = RandomBytes(random, 5000);
    blake.Reset();
    blake.Update(data.data(), 3000);
    uint8_t midway[32];
    blake.Final(midway);
    blake.Update(data.data() + 3000, 2000);
    uint8_t digest[32];
    blake.TakeDigest(digest);
    EXPECT_EQ(Hex(digest, 32), ReferenceBlake3(data));
}

TEST(Blake3, EveryKernelMatchesThePortableCode) {
    std::mt19937 random(4);
    const auto kernels = Blake3Kernels();
    EXPECT_STREQ(kernels.back().name, "portable");
    for (const Blake3Kernel& kernel : kernels) {
        if (!kernel.supported(GetCpuFeatures())) continue;
        SCOPED_TRACE(kernel.name);
        for (int trial = 0; trial < 24; ++trial) {
            const size_t count = kernel.lanes * (random() % 3 + 1);
            const size_t blocks = trial % 2 == 0 ? 16 : random() % 4 + 1;
            const bool increment = trial % 4 != 1;
            // Counters whose low word wraps within the group test the carry into the high word.
            const uint64_t counter = trial % 3 == 0 ? 0xFFFFFFFFu - random() % 8 : random();
            const uint8_t flags = static_cast<uint8_t>(random() % 16);
            const uint8_t start = static_cast<uint8_t>(random() % 16);
            const uint8_t end = static_cast<uint8_t>(random() % 16);
            // Inputs at odd addresses, in no particular order.
            const auto data = RandomBytes(random, 64 * blocks * count + 64 + 1);
            std::vector<const uint8_t*> inputs(count);
            for (size_t i = 0; i < count; ++i)
                inputs[i] = data.data() + 1 + 64 * blocks * ((i * 7) % count);
            std::vector<uint8_t> expected(32 * count), actual(32 * count);
            Blake3HashManyPortable(inputs.data(), count, blocks, counter, increment, flags, start,
                                   end, expected.data());
            kernel.hashMany(inputs.data(), count, blocks, counter, increment, flags, start, end,
                            actual.data());
            ASSERT_EQ(expected, actual) << count << " inputs of " << blocks << " blocks";
        }
    }
}

TEST(Blake3, KernelChoiceFollowsTheFeatures) {
    const CpuFeatures all = AllFeatures();
    EXPECT_STREQ(ChooseBlake3Kernel(CpuFeatures{}).name, "portable");
    EXPECT_STREQ(ChooseBlake3Kernel(ApplyFeatureMask(all, "portable")).name, "portable");
#if defined(__x86_64__)
    EXPECT_STREQ(ChooseBlake3Kernel(all).name, "avx512");
    EXPECT_STREQ(ChooseBlake3Kernel(ApplyFeatureMask(all, "-avx512")).name, "avx2");
    EXPECT_STREQ(ChooseBlake3Kernel(ApplyFeatureMask(all, "-avx512,-avx2")).name, "sse41");
    EXPECT_STREQ(ChooseBlake3Kernel(ApplyFeatureMask(all, "-avx2")).name, "sse41");
#endif
    EXPECT_STREQ(Blake3KernelName(), ChooseBlake3Kernel(GetCpuFeatures()).name);
}

TEST(Blake3, ThreadedUpdateEqualsTheSingleThreadedDigest) {
    std::mt19937 random(5);
    const auto data = RandomBytes(random, (5 << 18) + 777);
    Blake3 single;
    Blake3 threaded;
    struct Case {
        size_t prefix;  // fed by Update first, so the region starts inside a block or chunk
        size_t length;
        unsigned threads;
    };
    // A thread takes a region's work only from 256 KiB each: the longer regions here are
    // shared by two to four threads, the shorter ones go the ordinary way.
    std::vector<Case> cases = {
        {0, 0, 4},          {0, 1, 2},           {0, 1024, 3},          {0, 1 << 20, 16},
        {0, 1 << 20, 2},    {0, (1 << 20) + 1, 4}, {37, (1 << 19) + 5, 2}, {1024, 3 << 18, 3},
        {1025, 1 << 20, 4}, {64 * 1024 - 1, 1 << 20, 2},
    };
    for (int i = 0; i < 3; ++i) {
        const size_t prefix = random() % 100000;
        cases.push_back({prefix, random() % (data.size() - prefix), static_cast<unsigned>(1 + random() % 8)});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.prefix) + " + " + std::to_string(c.length) + " bytes on " +
                     std::to_string(c.threads) + " threads");
        single.Reset();
        single.Update(data.data(), static_cast<uint32_t>(c.prefix + c.length));
        uint8_t expected[32], actual[32];
        single.TakeDigest(expected);
        threaded.Reset();
        threaded.Update(data.data(), static_cast<uint32_t>(c.prefix));
        threaded.UpdateParallel(data.data() + c.prefix, c.length, c.threads);
        EXPECT_EQ(threaded.TotalBytes(), c.prefix + c.length);
        threaded.TakeDigest(actual);
        ASSERT_EQ(Hex(actual, 32), Hex(expected, 32));
        // The threads reading the region themselves, as from a file.
        threaded.Update(data.data(), static_cast<uint32_t>(c.prefix));
        const uint8_t* region = data.data() + c.prefix;
        ASSERT_TRUE(threaded.UpdateParallel(
            uint64_t{c.length}, c.threads, [&](uint64_t offset, size_t size, uint8_t* into) {
                EXPECT_LE(offset + size, c.length);
                std::memcpy(into, region + offset, size);
                return true;
            }));
        threaded.TakeDigest(actual);
        ASSERT_EQ(Hex(actual, 32), Hex(expected, 32)) << "read by the threads";
    }
    // A read that fails ends the work and says so.
    threaded.Reset();
    EXPECT_FALSE(threaded.UpdateParallel(uint64_t{4} << 20, 3,
                                         [](uint64_t offset, size_t, uint8_t*) {
                                             return offset < (uint64_t{1} << 20);
                                         }));
    // Input may continue after a threaded region.
    threaded.Reset();
    threaded.UpdateParallel(data.data(), 1 << 20, 2);
    threaded.Update(data.data() + (1 << 20), 100);
    std::vector<uint8_t> joined(data.begin(), data.begin() + (1 << 20) + 100);
    uint8_t digest[32];
    threaded.TakeDigest(digest);
    EXPECT_EQ(Hex(digest, 32), ReferenceBlake3(joined));
}

}  // namespace
}  // namespace velquist
