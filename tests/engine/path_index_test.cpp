#include "engine/path_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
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

// While a growth moves the old table over, bucket by bucket, every lookup must answer as one
// table would: the oldest pair first, an exact name before other letter case, equal keys all
// counted, removals taking the right pair, wherever the chains lie at that moment.
TEST(PathIndexTest, LookupsAnswerTheSameWhileTheTableMoves) {
    // Enough names to pass the first growth (at 12,802 pairs) and its whole move: every 7th
    // name twice, every 11th also in capitals.
    std::vector<std::string> keys;
    for (size_t i = 0; i < 16000; ++i) {
        const std::string key = "dir" + std::to_string(i % 50) + "/Name" + std::to_string(i);
        keys.push_back(key);
        if (i % 7 == 0) keys.push_back(key);
        if (i % 11 == 0) {
            std::string upper = key;
            for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
            keys.push_back(upper);
        }
    }
    const auto fold = [](std::string key) {
        for (char& c : key) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        return key;
    };

    PathIndex index;
    // The reference: the values of each key, exact and folded, in insertion order.
    std::map<std::string, std::vector<void*>> exact;
    std::map<std::string, std::vector<void*>> folded;
    const auto answersAsReference = [&](const std::string& key) {
        const std::vector<void*>& same = exact[key];
        const std::vector<void*>& alike = folded[fold(key)];
        void* const first = !same.empty() ? same.front() : alike.empty() ? nullptr : alike.front();
        void* firstAlike = nullptr;
        return index.Find(key.c_str()) == first &&
               index.FindExact(key.c_str()) == (same.empty() ? nullptr : same.front()) &&
               index.CountExact(key.c_str()) == same.size() &&
               index.CountFolded(key.c_str(), &firstAlike) == alike.size() &&
               firstAlike == (alike.empty() ? nullptr : alike.front());
    };
    const auto forget = [](std::vector<void*>& values, void* value) {
        values.erase(std::find(values.begin(), values.end(), value));
    };

    size_t movingInsertions = 0;
    bool removedWhileMoving = false;
    for (size_t i = 0; i < keys.size(); ++i) {
        index.Insert(keys[i].c_str(), Value(i + 1));
        exact[keys[i]].push_back(Value(i + 1));
        folded[fold(keys[i])].push_back(Value(i + 1));
        if (!index.Moving()) continue;
        ++movingInsertions;
        // The new pair, and a spread of older ones in moved and unmoved buckets.
        ASSERT_TRUE(answersAsReference(keys[i])) << keys[i];
        for (size_t j = i % 13; j < i; j += 389) ASSERT_TRUE(answersAsReference(keys[j])) << j;
        ASSERT_TRUE(answersAsReference("dir1/name1")) << i;  // only other letter case
        ASSERT_TRUE(answersAsReference("dir1/absent")) << i;

        if (movingInsertions % 300 != 0) continue;
        // Removals in the middle of the move: an older twin, then a pair by its value.
        removedWhileMoving = true;
        for (size_t j = i % 7; j < i; j += 1201) {
            void* value = nullptr;
            const bool had = !folded[fold(keys[j])].empty();
            ASSERT_EQ(index.Remove(keys[j].c_str(), &value), had) << j;
            if (!had) continue;
            const std::string& owner = keys[reinterpret_cast<uintptr_t>(value) - 1];
            forget(exact[owner], value);
            forget(folded[fold(owner)], value);
            ASSERT_TRUE(answersAsReference(keys[j])) << j;
        }
    }
    EXPECT_TRUE(removedWhileMoving);
    EXPECT_FALSE(index.Moving());
    // The first growth's 16,001 buckets moved over this many insertions, a few buckets each.
    EXPECT_EQ(movingInsertions, (16001 + PathIndex::kBucketsMovedPerInsert - 1) /
                                    PathIndex::kBucketsMovedPerInsert);
    EXPECT_EQ(index.BucketCount(), 240007u);
    for (size_t j = 0; j < keys.size(); j += 101) EXPECT_TRUE(answersAsReference(keys[j])) << j;
}

}  // namespace
}  // namespace velquist
