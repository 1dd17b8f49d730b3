#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "algo/md5.h"
#include "algo/sha1.h"

namespace velquist {
namespace {

std::string FinalHex(const HashAlgorithm& hash) {
    uint8_t digest[HashAlgorithm::kMaxDigestSize];
    hash.Final(digest);
    char text[2 * HashAlgorithm::kMaxDigestSize + 1];
    HexEncode(text, digest, hash.GetDigestSize(), true);
    return text;
}

// Bytes (7i + 1) mod 256: no two neighbouring bytes alike, so a misplaced or reordered byte
// changes the digest.
std::vector<uint8_t> Pattern(size_t length) {
    std::vector<uint8_t> data(length);
    for (size_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(i * 7 + 1);
    return data;
}

TEST(Md5Sha1, SelfTestsPass) {
    Md5 md5;
    Sha1 sha1;
    EXPECT_TRUE(md5.SelfTest());
    EXPECT_TRUE(sha1.SelfTest());
}

// Lengths around the point where the padding needs a second block: a tail of 56 bytes or more
// leaves no room for the 8-byte length. Expected digests from md5sum and sha1sum over Pattern.
TEST(Md5Sha1, PaddingBoundaries) {
    struct Case {
        size_t length;
        const char* md5;
        const char* sha1;
    };
    const Case cases[] = {
        {55, "8c3eb046bcdb1f0ffe75fdbaf890cf13", "04bb34aef4880b625e6b1564a014abd25fc02bfe"},
        {56, "d5e0fa3122448ddd3d843a9c5ed9e839", "83b9fcb6d3e3b20f376ab989a1b6353bcc6c0f44"},
        {57, "839d97df06aa4f2d02f931151a66111d", "2a1102af8a806e1fe19c618ee2b4721b38d5c797"},
        {63, "1dd0d6ddeb881b118518c2881555f34b", "ab15090e8dbe512f3733350f9623ab11f9b5165b"},
        {64, "7b412e00d38c31b0845a4f502d39d5e3", "54305ee7e4c7bc5a96afc6d1994fc52d9bcb665f"},
        {65, "ba03b626aceb7b09c86c2d544afe1dce", "5985422a25357371ebd2a7f6ecd7eebed43db42c"},
        {119, "dac58560b386c3d5b29ebbdec5197e10", "6839d6c27f22ed884ac43ae6bd3bfcee9e04b938"},
        {120, "6818845a0494b5fade3155f6a8e47b15", "8c40517a14ab8b78fd4b8958f4e31254a34c3fb0"},
        {127, "84c7b17567b70836d3b39cd28d4631b8", "776f9728c5649329e5db4bb60a25ea903925a112"},
        {128, "912f49566518d1b4c883f811d86ddecc", "22485dc0d1e1d6e9e93e4a2a4667b8e979456379"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::vector<uint8_t> data = Pattern(c.length);
        Md5 md5;
        Sha1 sha1;
        HashAlgorithm* const hashes[] = {&md5, &sha1};
        const char* const expected[] = {c.md5, c.sha1};
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(hashes[i]->GetName(nullptr));
            hashes[i]->Update(data.data(), static_cast<uint32_t>(data.size()));
            // The second Final sees whatever the first one left behind, so padding written into
            // the object instead of a copy shows up here.
            EXPECT_EQ(FinalHex(*hashes[i]), expected[i]);
            EXPECT_EQ(FinalHex(*hashes[i]), expected[i]);
            EXPECT_EQ(hashes[i]->Buffered(), c.length % 64);
        }
    }
}

// A message of 2^29 bytes or more has a bit count beyond 32 bits, so the upper half of the
// length field is no longer zero. Expected digests from md5sum and sha1sum over /dev/zero.
TEST(Md5Sha1, BitCountAbove32Bits) {
    constexpr uint32_t kChunk = 1 << 20;
    constexpr uint64_t kLength = (uint64_t{1} << 29) + 5;
    const std::vector<uint8_t> zeros(kChunk, 0);
    Md5 md5;
    Sha1 sha1;
    HashAlgorithm* const hashes[] = {&md5, &sha1};
    for (HashAlgorithm* hash : hashes) {
        uint64_t fed = 0;
        while (fed < kLength) {
            const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(kChunk, kLength - fed));
            hash->Update(zeros.data(), piece);
            fed += piece;
        }
        ASSERT_EQ(hash->TotalBytes(), kLength);
    }
    EXPECT_EQ(FinalHex(md5), "53f83c490b7435d7e205466bfd984882");
    EXPECT_EQ(FinalHex(sha1), "8e9aff269b0100da94e05015243e0a65c1399752");
}

// ProcessBlocks is also called with the chaining value in the caller's memory at any alignment.
// All blocks of one call must give what the same blocks give one call at a time, the trailing
// partial block and the bytes around the state area must stay untouched, and the object's own
// state must not change.
TEST(Md5Sha1, ProcessBlocksOnUnalignedStateArea) {
    const std::vector<uint8_t> storage = Pattern(3 * 64 + 5 + 1);
    const uint8_t* const data = storage.data() + 1;  // unaligned on purpose
    Md5 md5;
    Sha1 sha1;
    HashAlgorithm* const hashes[] = {&md5, &sha1};
    for (HashAlgorithm* hash : hashes) {
        SCOPED_TRACE(hash->GetName(nullptr));
        const uint32_t size = hash->GetDigestSize();
        const std::string emptyHex = FinalHex(*hash);

        // Guard bytes of 0xA5 on both sides of a state area at offset 3.
        uint8_t inOneCall[40];
        std::memset(inOneCall, 0xA5, sizeof(inOneCall));
        uint8_t* const area = inOneCall + 3;
        for (uint32_t i = 0; i < size; ++i) area[i] = static_cast<uint8_t>(0x10 + i);
        alignas(8) uint8_t oneAtATime[20];
        std::memcpy(oneAtATime, area, size);

        EXPECT_EQ(hash->ProcessBlocks(data, area, 63), 63u);
        EXPECT_EQ(std::memcmp(area, oneAtATime, size), 0) << "a partial block was compressed";

        EXPECT_EQ(hash->ProcessBlocks(data, area, 3 * 64 + 5), 5u);
        for (int block = 0; block < 3; ++block) {
            EXPECT_EQ(hash->ProcessBlocks(data + 64 * block, oneAtATime, 64), 0u);
        }
        EXPECT_EQ(std::memcmp(area, oneAtATime, size), 0);
        for (uint32_t i = 0; i < sizeof(inOneCall); ++i) {
            if (i < 3 || i >= 3 + size) {
                EXPECT_EQ(inOneCall[i], 0xA5) << "byte " << i;
            }
        }
        EXPECT_EQ(FinalHex(*hash), emptyHex);
    }
}

}  // namespace
}  // namespace velquist
