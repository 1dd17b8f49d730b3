// Behaviour that every algorithm shares through the common interface, checked on all eleven.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "algo/algorithm_set.h"
#include "algo/crc.h"

namespace velquist {
namespace {

using Digest = std::vector<uint8_t>;

Digest FinalOf(const HashAlgorithm& algorithm) {
    Digest digest(algorithm.GetDigestSize());
    algorithm.Final(digest.data());
    return digest;
}

Digest DigestInPieces(AlgorithmId id, const std::vector<uint8_t>& data, size_t piece) {
    auto algorithm = CreateAlgorithm(id);
    for (size_t at = 0; at < data.size(); at += piece) {
        algorithm->Update(data.data() + at, static_cast<uint32_t>(std::min(piece, data.size() - at)));
    }
    return FinalOf(*algorithm);
}

std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> data(size);
    for (auto& byte : data) byte = static_cast<uint8_t>(random());
    return data;
}

TEST(Algorithms, ReportTheirOwnConstants) {
    for (const AlgorithmDescriptor& d : kAlgorithms) {
        auto algorithm = d.create();
        EXPECT_EQ(algorithm->GetId(), d.id);
        EXPECT_STREQ(algorithm->GetName(nullptr), d.name);
        char name[11];
        EXPECT_EQ(algorithm->GetName(name), name);
        EXPECT_STREQ(name, d.name);
        EXPECT_EQ(static_cast<int32_t>(algorithm->GetDigestSize()), d.digestSize);
        // SHA-3 takes the sponge's rate in; XXH32 and XXH64 take stripes of four lanes.
        uint32_t block = 64;
        if (d.id == AlgoSha384 || d.id == AlgoSha512 || d.id == AlgoBlake2b) block = 128;
        if (d.id == AlgoSha3_224 || d.id == AlgoSha3_256 || d.id == AlgoSha3_384 ||
            d.id == AlgoSha3_512) {
            block = 200 - 2 * static_cast<uint32_t>(d.digestSize);
        }
        if (d.id == AlgoXxh32) block = 16;
        if (d.id == AlgoXxh64) block = 32;
        EXPECT_EQ(algorithm->GetBlockSize(), block) << d.name;
    }
}

// Pieces around the block sizes exercise every path of Update: appending to a partial block,
// completing it, whole blocks straight from the caller's memory and the tail kept behind.
TEST(Algorithms, AnyFeedingPatternGivesTheSameDigest) {
    const auto data = RandomBytes(200003, 1);
    for (const AlgorithmDescriptor& d : kAlgorithms) {
        const Digest whole = DigestInPieces(d.id, data, data.size());
        for (size_t piece : {1, 63, 64, 65, 127, 128, 129, 65536}) {
            EXPECT_EQ(DigestInPieces(d.id, data, piece), whole) << d.name << " piece " << piece;
        }
        std::mt19937 random(2);
        auto algorithm = d.create();
        for (size_t at = 0; at < data.size();) {
            const size_t piece = std::min<size_t>(random() % 300, data.size() - at);
            algorithm->Update(data.data() + at, static_cast<uint32_t>(piece));
            at += piece;
        }
        EXPECT_EQ(FinalOf(*algorithm), whole) << d.name << " random pieces";
    }
}

// Every tail length across two blocks: the split between whole blocks and the tail that Final
// folds in must never change the result.
TEST(Algorithms, EveryLengthUpToTwoWideBlocksAgreesBytewiseAndAtOnce) {
    const auto data = RandomBytes(260, 3);
    for (const AlgorithmDescriptor& d : kAlgorithms) {
        for (size_t length = 0; length <= data.size(); ++length) {
            const std::vector<uint8_t> prefix(data.begin(), data.begin() + static_cast<long>(length));
            ASSERT_EQ(DigestInPieces(d.id, prefix, 1), DigestInPieces(d.id, prefix, 1000))
                << d.name << " length " << length;
        }
    }
}

TEST(Algorithms, FinalLeavesTheComputationUntouched) {
    for (const AlgorithmDescriptor& d : kAlgorithms) {
        auto abc = d.create();
        abc->Update("abc", 3);
        const Digest expected = FinalOf(*abc);

        auto algorithm = d.create();
        algorithm->Update("ab", 2);
        const Digest first = FinalOf(*algorithm);
        EXPECT_EQ(FinalOf(*algorithm), first) << d.name << ": Final twice";
        algorithm->Update("c", 1);
        EXPECT_EQ(FinalOf(*algorithm), expected) << d.name << ": Update after Final";

        algorithm->Update("", 0);
        EXPECT_EQ(algorithm->TotalBytes(), 3u) << d.name << ": empty Update counts nothing";
        EXPECT_EQ(FinalOf(*algorithm), expected) << d.name;

        Digest taken(algorithm->GetDigestSize());
        algorithm->TakeDigest(taken.data());
        EXPECT_EQ(taken, expected) << d.name;
        EXPECT_EQ(FinalOf(*algorithm), FinalOf(*d.create())) << d.name << ": TakeDigest resets";
    }
}

TEST(Algorithms, ResetStartsOver) {
    for (const AlgorithmDescriptor& d : kAlgorithms) {
        auto algorithm = d.create();
        const auto data = RandomBytes(1000, 4);
        algorithm->Update(data.data(), 1000);
        algorithm->Reset();
        EXPECT_EQ(algorithm->Buffered(), 0u);
        EXPECT_EQ(algorithm->TotalBytes(), 0u);
        EXPECT_EQ(FinalOf(*algorithm), FinalOf(*d.create())) << d.name;
    }
}

TEST(Algorithms, DestructionThroughTheBaseIsAllowed) {
    for (const AlgorithmDescriptor& d : kAlgorithms) {
        HashAlgorithm* algorithm = d.create().release();
        delete algorithm;  // the sanitizer build would report a mismatched or leaking delete
    }
}

TEST(HexDigest, RendersInTheRequestedCase) {
    Crc32 crc;
    char text[9];
    crc.Update("abc", 3);
    crc.GetHexDigest(text, false);
    EXPECT_STREQ(text, "352441C2");
    crc.Update("abc", 3);
    crc.GetHexDigest(text, true);
    EXPECT_STREQ(text, "352441c2");
    crc.GetHexDigest(text, false);
    EXPECT_STREQ(text, "00000000") << "GetHexDigest resets";
}

TEST(HexDigest, CompareHexDigestCases) {
    struct Case {
        const char* text;
        int32_t result;
        bool consumes;  // a comparison past the length check resets the object
    };
    const Case cases[] = {
        {"352441C2", 0, true},       {"352441c2", 0, true},     {"352441c2f", 0, true},
        {"352441c2 trailing", 0, true}, {"352441C1", 1, true},  {"352441C3", -1, true},
        {"452441C2", -1, true},      {"252441C2", 1, true},     {"352441C", -10000, false},
        {"352441C2FF", -10000, false}, {"", -10000, false},     {"35 2441C2", -10000, false},
        {"3524\xC1" "1C2", -10000, false},
    };
    for (const Case& c : cases) {
        Crc32 crc;
        crc.Update("abc", 3);
        EXPECT_EQ(crc.CompareHexDigest(c.text), c.result) << c.text;
        EXPECT_EQ(crc.TotalBytes(), c.consumes ? 0u : 3u) << c.text;
        if (!c.consumes) {
            EXPECT_EQ(crc.CompareHexDigest("352441c2"), 0) << "unchanged after " << c.text;
        }
    }
}

TEST(HexDigest, ParseHexBytesStopsAtTheFirstNonDigitPair) {
    uint8_t bytes[1024];
    EXPECT_EQ(ParseHexBytes("00ff7A", bytes), 3u);
    EXPECT_EQ(bytes[1], 0xFF);
    EXPECT_EQ(bytes[2], 0x7A);
    EXPECT_EQ(ParseHexBytes("0g12", bytes), 0u);
    EXPECT_EQ(ParseHexBytes("123", bytes), 1u);
    const std::string many(3000, 'a');
    EXPECT_EQ(ParseHexBytes(many.c_str(), bytes), 1024u) << "never more than the area holds";
    char text[7];
    const uint8_t raw[] = {0x01, 0xAB, 0xF0};
    HexEncode(text, raw, 3, false);
    EXPECT_STREQ(text, "01ABF0");
}

}  // namespace
}  // namespace velquist
