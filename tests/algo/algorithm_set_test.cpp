#include "algo/algorithm_set.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace velquist {
namespace {

TEST(AlgorithmTable, IsInBitOrderWithSlotsThatKeepRecordsAligned) {
    for (size_t i = 0; i < kAlgorithms.size(); ++i) {
        const AlgorithmDescriptor& d = kAlgorithms[i];
        EXPECT_EQ(d.id, 1 << i);
        EXPECT_EQ(BitIndexOf(d.id), static_cast<int>(i));
        EXPECT_EQ(d.slotSize % 4, 0) << d.name;
        EXPECT_EQ(DigestStorageSize(d.id, true), d.slotSize);
        EXPECT_EQ(DigestStorageSize(d.id, false), d.digestSize);
        EXPECT_EQ(CreateAlgorithm(d.id)->GetId(), d.id);
    }
    EXPECT_EQ(DigestStorageSize(AlgoCrc16, false), 2);
    EXPECT_EQ(DigestStorageSize(AlgoCrc16, true), 4);
    for (int32_t bad : {0, 3, 1 << kAlgorithmCount, -1, 6}) {
        EXPECT_EQ(DigestStorageSize(static_cast<AlgorithmId>(bad), true), -1) << bad;
        EXPECT_EQ(CreateAlgorithm(static_cast<AlgorithmId>(bad)), nullptr) << bad;
        EXPECT_EQ(FindAlgorithm(static_cast<AlgorithmId>(bad)), nullptr) << bad;
    }
}

TEST(DigestLayout, PacksTheSelectedSlotsInBitOrder) {
    struct Case {
        AlgorithmMask mask;
        int32_t count;
        int32_t total;
        std::vector<std::pair<AlgorithmId, int32_t>> offsets;
    };
    const Case cases[] = {
        {0, 0, 0, {{AlgoCrc16, -1}, {AlgoRipemd320, -1}}},
        {AlgoCrc16, 1, 4, {{AlgoCrc16, 0}, {AlgoCrc32, -1}}},
        {AlgoCrc16 | AlgoCrc32, 2, 8, {{AlgoCrc16, 0}, {AlgoCrc32, 4}}},
        {AlgoCrc16 | AlgoMd5 | AlgoSha1, 3, 40, {{AlgoCrc16, 0}, {AlgoMd5, 4}, {AlgoSha1, 20}}},
        {(1 << kAlgorithmCount) | AlgoCrc32, 1, 4, {{AlgoCrc32, 0}}},
        {kAllAlgorithms, 22, 628, {{AlgoRipemd320, 256}, {AlgoSha224, 296}, {AlgoXxh128, 612}}},
        {-1, 22, 628, {{AlgoSha512, 8 + 16 + 20 + 32 + 48}}},
        {AlgoMd5 | AlgoBlake3 | AlgoXxh3_64, 3, 56, {{AlgoBlake3, 16}, {AlgoXxh3_64, 48}}},
    };
    for (const Case& c : cases) {
        DigestLayout layout;
        layout.Build(c.mask);
        EXPECT_EQ(layout.count, c.count) << c.mask;
        EXPECT_EQ(layout.total, c.total) << c.mask;
        for (const auto& [id, offset] : c.offsets) EXPECT_EQ(layout.OffsetOf(id), offset) << c.mask << "/" << id;
        for (int32_t k = 1; k < layout.count; ++k) EXPECT_LT(layout.ids[k - 1], layout.ids[k]);
        EXPECT_EQ(layout.offsets[kAlgorithmCount], -1);
    }
    DigestLayout both;
    both.Build(AlgoCrc16 | AlgoCrc32);
    EXPECT_EQ(both.OffsetOf(static_cast<AlgorithmId>(3)), -1) << "two bits are no id";
}

TEST(DigestLayout, CreatesOneObjectPerAlgorithmAndANullEnd) {
    DigestLayout layout;
    layout.Build(AlgoCrc32 | AlgoSha256 | AlgoRipemd160);
    HashAlgorithm* objects[kAlgorithmCount + 1];
    std::memset(objects, 0xAB, sizeof objects);
    layout.CreateAlgorithms(objects);
    EXPECT_EQ(objects[0]->GetId(), AlgoCrc32);
    EXPECT_EQ(objects[1]->GetId(), AlgoSha256);
    EXPECT_EQ(objects[2]->GetId(), AlgoRipemd160);
    EXPECT_EQ(objects[3], nullptr);
    layout.DestroyAlgorithms(objects);
    EXPECT_EQ(objects[0], nullptr);
    EXPECT_EQ(objects[2], nullptr);

    // A list of b2sum -l 256 is checked with BLAKE2b-256, which is no prefix of BLAKE2b-512.
    DigestLayout shorter;
    shorter.Build(AlgoMd5 | AlgoBlake2b, 32);
    shorter.CreateAlgorithms(objects);
    EXPECT_EQ(objects[1]->GetId(), AlgoBlake2b);
    EXPECT_EQ(objects[1]->GetDigestSize(), 32u);
    EXPECT_EQ(shorter.DigestBytes(AlgoBlake2b), 32);
    EXPECT_EQ(shorter.DigestBytes(AlgoMd5), 16);
    EXPECT_EQ(shorter.total, 16 + 64);
    shorter.DestroyAlgorithms(objects);

    DigestLayout empty;
    HashAlgorithm* none[1] = {reinterpret_cast<HashAlgorithm*>(1)};
    empty.CreateAlgorithms(none);
    EXPECT_EQ(none[0], nullptr);
    empty.DestroyAlgorithms(none);
}

TEST(DigestLayout, RendersTheCaseTheSettingHoldsAtEachCall) {
    DigestLayout layout;
    layout.Build(AlgoCrc16 | AlgoCrc32);
    int32_t smallLetter = 0;
    layout.displaySmallLetter = &smallLetter;
    const uint8_t record[8] = {0xAB, 0xCD, 0x99, 0x99, 0x35, 0x24, 0x41, 0xC2};
    char text[129];
    EXPECT_EQ(layout.RenderDigestHex(record, text, AlgoCrc16), 4);
    EXPECT_STREQ(text, "ABCD");
    smallLetter = 7;
    EXPECT_EQ(layout.RenderDigestHex(record, text, AlgoCrc32), 8);
    EXPECT_STREQ(text, "352441c2");
    EXPECT_EQ(layout.RenderDigestHex(record, text, AlgoMd5), 0);
    EXPECT_STREQ(text, "");
}

TEST(ParseAlgorithmName, MatchesTheLongestListedNameFirst) {
    struct Case {
        const char* text;
        int32_t id;
        int32_t matched;
    };
    const Case cases[] = {
        {"crc32 ", 2, 5},   {"Crc", 1, 3},          {"CRC1", 1, 3},      {"CRC16", 1, 5},
        {"sha512", 64, 6},  {"SHA1 xyz", 8, 4},     {"md5", 4, 3},       {"RIPEMD160", 256, 9},
        {"ripemd320x", 1024, 9}, {"SHA-1", -1, -7}, {"RMD160", -1, -7},  {"", -1, -7},
        {"SHA", -1, -7},    {"X", -1, -7},
    };
    for (const Case& c : cases) {
        int32_t matched = -7;
        EXPECT_EQ(ParseAlgorithmName(c.text, &matched), c.id) << c.text;
        EXPECT_EQ(matched, c.matched) << c.text;
    }
}

}  // namespace
}  // namespace velquist
