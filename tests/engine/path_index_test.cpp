#include "engine/path_index.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

namespace velquist {
namespace {

void* Value(uintptr_t n) {
    return reinterpret_cast<void*>(n);
}

TEST(PathIndexTest, HashFoldsAsciiAndCountsHighBytesNegative) {
    struct Case {
        const char* key;
        uint32_t hash;
    };
    const Case cases[] = {
        {"", 0},
        {"a", 97},
        {"A", 97},
        {"Ab", 97 * 33 + 98},
        {"\xC3", static_cast<uint32_t>(-61)},
        // Only ASCII letters fold: the second byte of "Ä" (0x84) and of "ä" (0xA4) stay apart.
        {"\xC3\x84", static_cast<uint32_t>(-61 * 33 - 124)},
        {"\xC3\xA4", static_cast<uint32_t>(-61 * 33 - 92)},
    };
    for (const Case& c : cases) EXPECT_EQ(PathIndex::HashKey(c.key), c.hash) << c.key;
    // Wraps at 32 bits instead of failing on long keys.
    const std::string longKey(10000, 'Z');
    uint32_t h = 0;
    for (size_t i = 0; i < longKey.size(); ++i) h = h * 33 + 'z';
    EXPECT_EQ(PathIndex::HashKey(longKey.c_str()), h);
}

TEST(PathIndexTest, FindIgnoresAsciiCaseOnly) {
    const std::string longKey = std::string(5000, 'd') + "/File";
    const char* keys[] = {"Data/File.TXT", "\xC3\x84rger.txt", "sub/a.txt", longKey.c_str()};
    PathIndex index;
    index.Init(0);
    for (uintptr_t i = 0; i < std::size(keys); ++i) index.Insert(keys[i], Value(i + 1));

    struct Case {
        std::string key;
        uintptr_t value;  // 0: not found
    };
    const Case cases[] = {
        {"data/file.txt", 1},
        {"DATA/FILE.TXT", 1},
        {"Data/File.TX", 0},
        {"Data/File.TXT ", 0},
        {"\xC3\x84RGER.TXT", 2},
        {"\xC3\xA4rger.txt", 0},  // ä is not Ä
        {"SUB/A.txt", 3},
        {"sub\\a.txt", 0},
        {std::string(5000, 'D') + "/FILE", 4},
        {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(index.Find(c.key.c_str()), Value(c.value)) << c.key;

    PathIndex empty;
    EXPECT_EQ(empty.Find("a"), nullptr);
    EXPECT_FALSE(empty.Remove("a"));
}

TEST(PathIndexTest, EqualKeysStayAndTheOldestIsFoundFirst) {
    PathIndex index;
    index.Insert("a.txt", Value(1));
    index.Insert("A.TXT", Value(2));
    EXPECT_EQ(index.ElementCount(), 2u);
    EXPECT_EQ(index.Find("A.txt"), Value(1));
    void* removed = nullptr;
    EXPECT_TRUE(index.Remove("a.TXT", &removed));
    EXPECT_EQ(removed, Value(1));
    EXPECT_EQ(index.Find("a.txt"), Value(2));
    EXPECT_TRUE(index.Remove("a.txt"));
    EXPECT_FALSE(index.Remove("a.txt"));
    EXPECT_EQ(index.ElementCount(), 0u);
}

// On Linux "Index.html" and "index.html" are two files: each finds its own pair, and letter
// case is ignored only for a key that has no exact twin.
TEST(PathIndexTest, AnExactKeyWinsOverLetterCase) {
    PathIndex index;
    index.Insert("doc/Index.html", Value(1));
    index.Insert("doc/index.html", Value(2));
    index.Insert("README", Value(3));
    struct Case {
        const char* key;
        uintptr_t find;   // Find
        uintptr_t exact;  // FindExact
        uint32_t folded;  // CountFolded
        uintptr_t first;  // its first value
    };
    const Case cases[] = {
        {"doc/Index.html", 1, 1, 2, 1}, {"doc/index.html", 2, 2, 2, 1},
        {"DOC/INDEX.HTML", 1, 0, 2, 1}, {"readme", 3, 0, 1, 3},
        {"README", 3, 3, 1, 3},         {"other", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(index.Find(c.key), Value(c.find)) << c.key;
        EXPECT_EQ(index.FindExact(c.key), Value(c.exact)) << c.key;
        void* first = Value(99);
        EXPECT_EQ(index.CountFolded(c.key, &first), c.folded) << c.key;
        EXPECT_EQ(first, Value(c.first)) << c.key;
    }
    // Removal takes the exact pair too, wherever it stands in the chain.
    void* removed = nullptr;
    ASSERT_TRUE(index.Remove("doc/index.html", &removed));
    EXPECT_EQ(removed, Value(2));
    EXPECT_EQ(index.Find("doc/index.html"), Value(1));
    EXPECT_EQ(index.FindExact("doc/index.html"), nullptr);
}

TEST(PathIndexTest, BucketCountsComeFromThePrimeTable) {
    struct Case {
        uint64_t n;
        uint32_t buckets;
    };
    const Case cases[] = {
        {0, 16001},        {8000, 16001},      {8001, 240007},     {120003, 240007},
        {120004, 1000003}, {1000001, 2000003}, {1000002, 2000004},
    };
    for (const Case& c : cases) {
        PathIndex index;
        index.Init(c.n);
        EXPECT_EQ(index.BucketCount(), c.buckets) << c.n;
    }
    // Past the table every growth step multiplies by four.
    PathIndex index;
    index.Init(400000);
    ASSERT_EQ(index.BucketCount(), 1000003u);
    index.Insert("kept", Value(7));
    index.Grow(2 * uint64_t{index.BucketCount()});
    EXPECT_EQ(index.BucketCount(), 4000012u);
    EXPECT_EQ(index.Find("KEPT"), Value(7));
    EXPECT_EQ(index.ElementCount(), 1u);
}

TEST(PathIndexTest, GrowsBeforeTheLoadReachesFourFifths) {
    constexpr size_t kKeys = 192007;
    std::vector<std::string> keys;
    keys.reserve(kKeys);  // the index keeps pointers to these texts
    for (size_t i = 0; i < kKeys; ++i) keys.push_back("folder/File" + std::to_string(i) + ".bin");

    PathIndex index;  // never initialised: the first insertion sets it up
    struct Step {
        size_t inserted;
        uint32_t buckets;
    };
    const Step steps[] = {
        {1, 16001}, {12801, 16001}, {12802, 240007}, {192006, 240007}, {192007, 1000003}};
    size_t done = 0;
    for (const Step& step : steps) {
        for (; done < step.inserted; ++done) index.Insert(keys[done].c_str(), &keys[done]);
        EXPECT_EQ(index.BucketCount(), step.buckets) << step.inserted;
    }
    EXPECT_EQ(index.ElementCount(), kKeys);
    for (size_t i = 0; i < kKeys; i += 997) {
        std::string upper = keys[i];
        for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        ASSERT_EQ(index.Find(upper.c_str()), &keys[i]) << upper;
    }
}

TEST(PathIndexTest, EmptiedChainsAreFreedAndRebuilt) {
    PathIndex index;
    index.Init(0);
    // Two keys that share a bucket.
    const std::string first = "k0";
    const uint32_t bucket = PathIndex::HashKey(first.c_str()) % index.BucketCount();
    std::string second;
    for (int i = 1; second.empty(); ++i) {
        std::string candidate = "k" + std::to_string(i);
        if (PathIndex::HashKey(candidate.c_str()) % index.BucketCount() == bucket) {
            second = candidate;
        }
    }
    index.Insert(first.c_str(), Value(1));
    index.Insert(second.c_str(), Value(2));
    EXPECT_EQ(index.ChainLength(bucket), 2u);
    EXPECT_TRUE(index.Remove(first.c_str()));
    EXPECT_EQ(index.ChainLength(bucket), 1u);
    EXPECT_EQ(index.Find(second.c_str()), Value(2));
    EXPECT_TRUE(index.Remove(second.c_str()));
    EXPECT_EQ(index.ChainLength(bucket), 0u);
    index.Insert(second.c_str(), Value(3));
    EXPECT_EQ(index.ChainLength(bucket), 1u);
    EXPECT_EQ(index.Find(second.c_str()), Value(3));

    index.Destroy();
    EXPECT_EQ(index.BucketCount(), 0u);
    EXPECT_EQ(index.Find(second.c_str()), nullptr);
    index.Insert(first.c_str(), Value(4));  // starts a fresh table
    EXPECT_EQ(index.BucketCount(), 16001u);
    EXPECT_EQ(index.Find(first.c_str()), Value(4));
}

}  // namespace
}  // namespace velquist
