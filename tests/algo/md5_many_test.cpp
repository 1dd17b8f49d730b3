// The many-message MD5 kernels against the one-message code.
#include "algo/md5_many.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "algo/md5.h"

namespace velquist {
namespace {

std::array<uint8_t, 16> OneByOne(const uint8_t* data, size_t length) {
    Md5 md5;
    md5.Update(data, static_cast<uint32_t>(length));
    std::array<uint8_t, 16> digest{};
    md5.Final(digest.data());
    return digest;
}

// Hashes messages cut from one area that ends where the last message does, so that
// AddressSanitizer sees a read past any of them, and compares each digest.
void ExpectSameDigests(const Md5ManyKernel& kernel, const std::vector<size_t>& lengths,
                       std::mt19937& random) {
    std::vector<size_t> starts;
    size_t end = 0;
    for (size_t length : lengths) {
        end += random() % 8;
        starts.push_back(end);
        end += length;
    }
    std::vector<uint8_t> area(end);
    for (uint8_t& b : area) b = static_cast<uint8_t>(random());
    std::vector<std::array<uint8_t, 16>> digests(lengths.size());
    std::vector<Md5Message> messages;
    for (size_t i = 0; i < lengths.size(); ++i) {
        messages.push_back({area.data() + starts[i], lengths[i], digests[i].data()});
    }
    Md5HashMany(kernel, messages);
    for (size_t i = 0; i < messages.size(); ++i) {
        SCOPED_TRACE(std::string(kernel.name) + ", message " + std::to_string(i) + " of " +
                     std::to_string(lengths[i]) + " bytes");
        EXPECT_EQ(digests[i], OneByOne(messages[i].data, messages[i].length));
    }
}

TEST(Md5Many, DispatchTakesTheWidestKernelTheFeaturesAllow) {
    CpuFeatures all;
    all.avx = all.avx2 = all.avx512 = true;
    if (Md5ManyKernels().empty()) GTEST_SKIP() << "no many-message kernel on this processor family";
    EXPECT_STREQ(ChooseMd5ManyKernel(all)->name, "avx512");
    EXPECT_STREQ(ChooseMd5ManyKernel(ApplyFeatureMask(all, "-avx512"))->name, "avx2");
    EXPECT_EQ(ChooseMd5ManyKernel(ApplyFeatureMask(all, "portable")), nullptr);
}

TEST(Md5Many, EveryKernelMatchesOneByOneOnMixedLengths) {
    std::mt19937 random(5150);
    for (const Md5ManyKernel& kernel : Md5ManyKernels()) {
        if (!kernel.supported(GetCpuFeatures())) continue;
        // Each length around the padding's edges, alone and in a crowd.
        for (size_t length : {0, 1, 55, 56, 63, 64, 65, 119, 120, 127, 128, 1000}) {
            ExpectSameDigests(kernel, {length}, random);
        }
        std::vector<size_t> lengths;
        for (size_t length = 0; length <= 200; ++length) lengths.push_back(length);
        ExpectSameDigests(kernel, lengths, random);
        // Lanes that refill at different times: a long message among many short ones.
        for (int round = 0; round < 20; ++round) {
            lengths.assign(random() % 70, 0);
            for (size_t& length : lengths) length = random() % 9000;
            if (!lengths.empty()) lengths[random() % lengths.size()] = 70000;
            ExpectSameDigests(kernel, lengths, random);
        }
    }
}

}  // namespace
}  // namespace velquist
