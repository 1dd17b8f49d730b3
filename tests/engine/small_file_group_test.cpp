// Small files gathered for MD5 side by side: every file that was ended gets its own digest,
// whether the group filled up, a file outgrew it, or the group simply went away.
#include "engine/small_file_group.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "algo/algorithm_set.h"
#include "algo/md5.h"

namespace velquist {
namespace {

std::vector<uint8_t> Bytes(size_t length, uint32_t seed) {
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<uint8_t>(seed * 131 + i * 7 + i / 251);
    return bytes;
}

std::array<uint8_t, 16> Md5Of(const std::vector<uint8_t>& bytes) {
    Md5 md5;
    md5.Update(bytes.data(), static_cast<uint32_t>(bytes.size()));
    std::array<uint8_t, 16> digest{};
    md5.Final(digest.data());
    return digest;
}

// Feeds a file in chunks as a lane would: true when the group kept it to the end.
bool Feed(SmallFileGroup& group, const std::vector<uint8_t>& bytes, size_t listedSize,
          uint8_t* record) {
    if (!group.Begin(listedSize)) return false;
    for (size_t at = 0; at < bytes.size(); at += 20000) {
        if (!group.Append(bytes.data() + at, std::min<size_t>(20000, bytes.size() - at))) {
            EXPECT_EQ(group.Gathered().size(), at);
            group.Drop();
            return false;
        }
    }
    group.End(record);
    return true;
}

TEST(SmallFileGroup, OnlyForMd5Alone) {
    DigestLayout md5;
    md5.Build(AlgoMd5);
    DigestLayout two;
    two.Build(AlgoMd5 | AlgoSha1);
    EXPECT_EQ(SmallFileGroup::For(two), nullptr);
    if (ChosenMd5ManyKernel() == nullptr) GTEST_SKIP() << "no many-message kernel here";
    EXPECT_NE(SmallFileGroup::For(md5), nullptr);
}

TEST(SmallFileGroup, EveryEndedFileGetsItsDigest) {
    const Md5ManyKernel* kernel = ChosenMd5ManyKernel();
    if (kernel == nullptr) GTEST_SKIP() << "no many-message kernel here";
    // Records of 4 + 16 bytes with the digest at 4, so a digest written off its slot shows.
    constexpr int32_t kOffset = 4;
    // More files and bytes than one group holds, so it is hashed when full, and the rest when
    // it goes; sizes across the largest gathered one, and one listed small that grows past it
    // while read (left to the caller with what was gathered so far).
    std::vector<std::vector<uint8_t>> files;
    std::vector<size_t> listed;
    const auto add = [&](size_t length, uint32_t seed, size_t listedSize) {
        files.push_back(Bytes(length, seed));
        listed.push_back(listedSize);
    };
    for (uint32_t i = 0; i < 300; ++i) add((i * 977) % 9000, i, (i * 977) % 9000);
    add(SmallFileGroup::kLargestFile, 1, SmallFileGroup::kLargestFile);
    add(SmallFileGroup::kLargestFile + 1, 2, SmallFileGroup::kLargestFile + 1);
    add(SmallFileGroup::kLargestFile + 1, 3, 10);
    for (uint32_t i = 0; i < 300; ++i) add((i * 977) % 9000, i + 7, (i * 977) % 9000);
    for (uint32_t i = 0; i < 40; ++i) add(60000 + i, i, 60000 + i);
    std::vector<std::array<uint8_t, 20>> records(files.size());
    std::vector<bool> kept(files.size());
    {
        SmallFileGroup group(*kernel, kOffset);
        for (size_t i = 0; i < files.size(); ++i) {
            records[i].fill(0xEE);
            kept[i] = Feed(group, files[i], listed[i], records[i].data());
        }
    }
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE("file " + std::to_string(i) + " of " + std::to_string(files[i].size()));
        EXPECT_EQ(kept[i], files[i].size() <= SmallFileGroup::kLargestFile);
        if (!kept[i]) continue;
        const std::array<uint8_t, 16> digest = Md5Of(files[i]);
        EXPECT_TRUE(std::equal(digest.begin(), digest.end(), records[i].begin() + kOffset));
        EXPECT_EQ(records[i][0], 0xEE);
    }
}

}  // namespace
}  // namespace velquist
