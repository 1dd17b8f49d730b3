// SHA-224, SHA-3 and the XXH family: the published examples, the answers of the tools that make
// their lists on lengths at every block, stripe and length-class edge, and the common interface
// (Final on copies, feeding after Final, TakeDigest starting afresh).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/scratch_folder.h"
#include "common/tool_output.h"
#include "later_algorithms.h"

namespace velquist {
namespace {

using testing::kLaterAlgorithms;
using testing::LaterAlgorithm;

std::string Hex(const HashAlgorithm& algorithm) {
    uint8_t digest[HashAlgorithm::kMaxDigestSize];
    algorithm.Final(digest);
    char text[2 * HashAlgorithm::kMaxDigestSize + 1];
    HexEncode(text, digest, algorithm.GetDigestSize(), true);
    return text;
}

// Fed in pieces of random length (none included), so every split point relative to a block or
// stripe occurs somewhere.
std::string HexInPieces(const LaterAlgorithm& later, const std::string& data, std::mt19937& random,
                        size_t longestPiece) {
    auto algorithm = later.create();
    for (size_t done = 0; done < data.size();) {
        const size_t piece = std::min<size_t>(data.size() - done, random() % (longestPiece + 1));
        algorithm->Update(data.data() + done, static_cast<uint32_t>(piece));
        done += piece;
    }
    return Hex(*algorithm);
}

const LaterAlgorithm& Find(AlgorithmId id) {
    for (const LaterAlgorithm& later : kLaterAlgorithms)
        if (later.id == id) return later;
    throw std::logic_error("not a later algorithm");
}

TEST(LaterAlgorithms, NamesFitTheNameBufferAndSelfTestsPass) {
    for (const LaterAlgorithm& later : kLaterAlgorithms) {
        auto algorithm = later.create();
        char name[11];
        std::memset(name, 0x55, sizeof name);
        ASSERT_EQ(algorithm->GetName(name), name);
        EXPECT_STREQ(name, algorithm->GetName(nullptr));
        EXPECT_LT(std::strlen(algorithm->GetName(nullptr)), sizeof name);
        EXPECT_EQ(algorithm->GetId(), later.id);
        EXPECT_LE(algorithm->GetBlockSize(), HashAlgorithm::kMaxBlockSize);
        EXPECT_TRUE(algorithm->SelfTest()) << name;
    }
}

// The examples of FIPS 180-4 and FIPS 202; the XXH family publishes none, so its answers come
// from the tool (below) and from each class's self-test.
TEST(LaterAlgorithms, PublishedExamples) {
    struct Example {
        AlgorithmId id;
        const char* text;  // null: one million 'a'
        const char* hex;
    };
    const Example examples[] = {
        {AlgoSha224, "", "d14a028c2a3a2bc9476102bb288234c415a2b01f828ea62ac5b3e42f"},
        {AlgoSha224, "abc", "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7"},
        {AlgoSha224, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "75388b16512776cc5dba5da1fd890150b0c6455cb4f58b1952522525"},
        {AlgoSha224, nullptr, "20794655980c91d8bbb4c1ea97618a4bf03f42581948b2ee4ee7ad67"},
        {AlgoSha3_224, "", "6b4e03423667dbb73b6e15454f0eb1abd4597f9a1b078e3f5b5a6bc7"},
        {AlgoSha3_224, "abc", "e642824c3f8cf24ad09234ee7d3c766fc9a3a5168d0c94ad73b46fdf"},
        {AlgoSha3_224, nullptr, "d69335b93325192e516a912e6d19a15cb51c6ed5c15243e7a7fd653c"},
        {AlgoSha3_256, "", "a7ffc6f8bf1ed76651c14756a061d662f580ff4de43b49fa82d80a4b80f8434a"},
        {AlgoSha3_256, "abc", "3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532"},
        {AlgoSha3_256, nullptr, "5c8875ae474a3634ba4fd55ec85bffd661f32aca75c6d699d0cdcb6c115891c1"},
        {AlgoSha3_384, "",
         "0c63a75b845e4f7d01107d852e4c2485c51a50aaaa94fc61995e71bbee983a2ac3713831264adb47fb6bd1e0"
         "58d5f004"},
        {AlgoSha3_384, "abc",
         "ec01498288516fc926459f58e2c6ad8df9b473cb0fc08c2596da7cf0e49be4b298d88cea927ac7f539f1edf2"
         "28376d25"},
        {AlgoSha3_384, nullptr,
         "eee9e24d78c1855337983451df97c8ad9eedf256c6334f8e948d252d5e0e76847aa0774ddb90a842190d2c55"
         "8b4b8340"},
        {AlgoSha3_512, "",
         "a69f73cca23a9ac5c8b567dc185a756e97c982164fe25859e0d1dcc1475c80a615b2123af1f5f94c11e3e940"
         "2c3ac558f500199d95b6d3e301758586281dcd26"},
        {AlgoSha3_512, "abc",
         "b751850b1a57168a5693cd924b6b096e08f621827444f70d884f5d0240d2712e10e116e9192af3c91a7ec576"
         "47e3934057340b4cf408d5a56592f8274eec53f0"},
        {AlgoSha3_512, nullptr,
         "3c3a876da14034ab60627c077bb98f7e120a2a5370212dffb3385a18d4f38859ed311d0a9d5141ce9cc5c66e"
         "e689b266a8aa18ace8282a0e0db596c90b0a7b87"},
    };
    const std::string million(1000000, 'a');
    for (const Example& example : examples) {
        const std::string text = example.text ? example.text : million;
        auto algorithm = Find(example.id).create();
        algorithm->Update(text.data(), static_cast<uint32_t>(text.size()));
        EXPECT_EQ(Hex(*algorithm), example.hex)
            << algorithm->GetName(nullptr) << " of " << text.size() << " bytes";
    }
}

// The tools' digest of each file, in the order given: the first word of a line, or what follows
// " = " in the tagged form.
std::vector<std::string> ToolDigests(const std::string& tool, const std::string& files) {
    std::istringstream lines(testing::RunTool(tool + files));
    std::vector<std::string> digests;
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.rfind(" = ");
        digests.push_back(equals != std::string::npos ? line.substr(equals + 3)
                                                      : line.substr(0, line.find(' ')));
    }
    return digests;
}

TEST(LaterAlgorithms, AgreeWithTheToolsThatMakeTheirLists) {
    // Every length up to 17 (all of XXH3's short classes) and each side of: the SHA-3 rates
    // (72, 104, 136, 144) and their doubles, the 64-byte SHA-224 blocks and XXH3 stripes, XXH3's
    // 128 and 240 class limits, its 1024-byte blocks, and lengths of whole blocks plus a stripe.
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 17; ++n) lengths.push_back(n);
    for (size_t edge : {32, 56, 64, 72, 96, 104, 128, 136, 144, 192, 208, 240, 256, 272, 288, 1024,
                        1088, 2048, 3072, 4096, 16384}) {
        lengths.insert(lengths.end(), {edge - 1, edge, edge + 1});
    }
    std::mt19937 random(20261214);
    for (int i = 0; i < 6; ++i) lengths.push_back(random() % (3 << 20));

    testing::ScratchFolder folder;
    std::vector<std::string> contents;
    std::string files;
    for (size_t length : lengths) {
        std::string data(length, '\0');
        for (char& c : data) c = static_cast<char>(random());
        files += " '" + folder.Write(std::to_string(contents.size()), data) + "'";
        contents.push_back(std::move(data));
    }

    for (const LaterAlgorithm& later : kLaterAlgorithms) {
        const std::vector<std::string> expected = ToolDigests(later.tool, files);
        ASSERT_EQ(expected.size(), contents.size()) << later.tool << " printed too little";
        for (size_t i = 0; i < contents.size(); ++i) {
            // Small pieces on short inputs, so XXH3's 240-byte head and pending stripe are
            // assembled from many calls; large ones on long inputs.
            const size_t longest = contents[i].size() < 8192 ? 97 : 200000;
            EXPECT_EQ(HexInPieces(later, contents[i], random, longest), expected[i])
                << later.tool << " on " << contents[i].size() << " bytes";
        }
    }
}

// Final leaves the running state alone, so a digest in the middle of the input changes nothing;
// TakeDigest starts the next message afresh. XXH3's deferred stripe is the case in point: Final
// must read it without taking it in.
TEST(LaterAlgorithms, FinalWorksOnCopiesAndTakeDigestStartsAfresh) {
    std::mt19937 random(7);
    std::string data(5000, '\0');
    for (char& c : data) c = static_cast<char>(random());
    for (const LaterAlgorithm& later : kLaterAlgorithms) {
        auto whole = later.create();
        whole->Update(data.data(), static_cast<uint32_t>(data.size()));
        const std::string expected = Hex(*whole);

        auto interrupted = later.create();
        for (size_t at : {0, 1, 63, 64, 200, 240, 241, 1024, 1088, 4999}) {
            SCOPED_TRACE(std::string(interrupted->GetName(nullptr)) + " interrupted at " +
                         std::to_string(at));
            interrupted->Reset();
            interrupted->Update(data.data(), static_cast<uint32_t>(at));
            const std::string prefix = Hex(*interrupted);
            EXPECT_EQ(Hex(*interrupted), prefix);
            interrupted->Update(data.data() + at, static_cast<uint32_t>(data.size() - at));
            EXPECT_EQ(Hex(*interrupted), expected);

            auto fresh = later.create();
            fresh->Update(data.data(), static_cast<uint32_t>(at));
            EXPECT_EQ(Hex(*fresh), prefix);
        }
        uint8_t digest[HashAlgorithm::kMaxDigestSize];
        interrupted->TakeDigest(digest);
        EXPECT_EQ(interrupted->TotalBytes(), 0u);
        EXPECT_EQ(Hex(*interrupted), Hex(*later.create()));
    }
}

}  // namespace
}  // namespace velquist
