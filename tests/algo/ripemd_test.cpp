#include "algo/ripemd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace velquist {
namespace {

std::string HexOf(const uint8_t* bytes, size_t length) {
    std::string text(2 * length + 1, '\0');
    HexEncode(text.data(), bytes, length, true);
    text.pop_back();
    return text;
}

std::string DigestHex(HashAlgorithm& algorithm, const std::string& message) {
    algorithm.Reset();
    algorithm.Update(message.data(), static_cast<uint32_t>(message.size()));
    uint8_t digest[HashAlgorithm::kMaxDigestSize];
    algorithm.TakeDigest(digest);
    return HexOf(digest, algorithm.GetDigestSize());
}

TEST(Ripemd, SelfTestsPass) {
    Ripemd128 r128;
    Ripemd160 r160;
    Ripemd256 r256;
    Ripemd320 r320;
    for (HashAlgorithm* algorithm :
         std::initializer_list<HashAlgorithm*>{&r128, &r160, &r256, &r320}) {
        EXPECT_TRUE(algorithm->SelfTest()) << algorithm->GetName(nullptr);
    }
}

// Lengths around the point where the length field no longer fits into the last block, in the
// first and in the second block. Expected digests from Python's hashlib.
TEST(Ripemd, Ripemd160PaddingBoundariesMatchIndependentDigests) {
    struct Case {
        size_t length;
        const char* expected;
    };
    const Case cases[] = {
        {55, "0d8a8c9063a48576a7c97e9f95253a6e53ff6765"},
        {56, "e72334b46c83cc70bef979e15453706c95b888be"},
        {63, "e640041293fe663b9bf3f8c21ffecac03819e6b2"},
        {64, "9dfb7d374ad924f3f88de96291c33e9abed53e32"},
        {119, "23e398ff2bac815aa1bbb57ca2a669c841872919"},
        {120, "c476770a6dae31fcee8d25efe6559a05c8024595"},
        {127, "64f2d68b85f394e2e4f49009c4bd50224c2698ed"},
        {128, "8dfdfb32b2ed5cb41a73478b4fd60cc5b4648b15"},
    };
    Ripemd160 algorithm;
    for (const Case& c : cases) {
        EXPECT_EQ(DigestHex(algorithm, std::string(c.length, 'a')), c.expected)
            << c.length << " bytes of 'a'";
    }
}

// A double-width variant built by merely widening the narrow one would start with the narrow
// digest; the real ones differ from the first byte on because their lines never fold together.
TEST(Ripemd, WideVariantsDoNotExtendTheNarrowDigests) {
    Ripemd128 r128;
    Ripemd160 r160;
    Ripemd256 r256;
    Ripemd320 r320;
    for (const std::string message :
         {"", "abc",
          "12345678901234567890123456789012345678901234567890123456789012345678901234567890"}) {
        const std::string narrow128 = DigestHex(r128, message);
        const std::string narrow160 = DigestHex(r160, message);
        const std::string wide256 = DigestHex(r256, message);
        const std::string wide320 = DigestHex(r320, message);
        EXPECT_NE(wide256.substr(0, narrow128.size()), narrow128) << '"' << message << '"';
        EXPECT_NE(wide320.substr(0, narrow160.size()), narrow160) << '"' << message << '"';
    }
}

// The chaining value handed to ProcessBlocks may live anywhere in the caller's memory, unaligned
// included. Whole blocks from unaligned data are compressed in one call and the tail is left for
// the caller; padding the 128 compressed bytes by hand must then give the object's own digest.
TEST(Ripemd, ProcessBlocksWorksOnUnalignedStateAndData) {
    struct Case {
        std::unique_ptr<HashAlgorithm> algorithm;
        std::vector<uint32_t> initial;
    };
    Case cases[4];
    cases[0] = {std::make_unique<Ripemd128>(), {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476}};
    cases[1] = {std::make_unique<Ripemd160>(),
                {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0}};
    cases[2] = {std::make_unique<Ripemd256>(),
                {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0x76543210, 0xFEDCBA98, 0x89ABCDEF,
                 0x01234567}};
    cases[3] = {std::make_unique<Ripemd320>(),
                {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0, 0x76543210, 0xFEDCBA98,
                 0x89ABCDEF, 0x01234567, 0x3C2D1E0F}};

    std::vector<uint8_t> storage(3 + 133);
    for (size_t i = 0; i < storage.size(); ++i) storage[i] = static_cast<uint8_t>(i * 37 + 11);
    const uint8_t* data = storage.data() + 3;

    for (Case& c : cases) {
        HashAlgorithm& algorithm = *c.algorithm;
        const size_t stateBytes = 4 * c.initial.size();
        std::vector<uint8_t> area(stateBytes + 1);
        uint8_t* state = area.data() + 1;
        std::memcpy(state, c.initial.data(), stateBytes);

        EXPECT_EQ(algorithm.ProcessBlocks(data, state, 63), 63u) << algorithm.GetName(nullptr);
        EXPECT_EQ(std::memcmp(state, c.initial.data(), stateBytes), 0)
            << algorithm.GetName(nullptr) << ": a call without a whole block changed the state";

        EXPECT_EQ(algorithm.ProcessBlocks(data, state, 133), 5u) << algorithm.GetName(nullptr);
        uint8_t padding[64] = {0x80};
        StoreLe64(padding + 56, 128 * 8);
        algorithm.ProcessBlocks(padding, state, 64);
        uint8_t fromBlocks[HashAlgorithm::kMaxDigestSize];
        for (size_t i = 0; i < c.initial.size(); ++i) {
            uint32_t word;
            std::memcpy(&word, state + 4 * i, 4);
            StoreLe32(fromBlocks + 4 * i, word);
        }

        algorithm.Reset();
        algorithm.Update(data, 128);
        uint8_t fromObject[HashAlgorithm::kMaxDigestSize];
        algorithm.Final(fromObject);
        EXPECT_EQ(HexOf(fromBlocks, stateBytes), HexOf(fromObject, algorithm.GetDigestSize()))
            << algorithm.GetName(nullptr);
    }
}

}  // namespace
}  // namespace velquist
