/*
 * Tests ContextSort, which sorts a count of elements of a given byte size through a compare
 * callback and a swap callback that both receive the same context pointer. Most cases sort arrays
 * of Item pointers whose swap also keeps each item's stored position equal to its slot. A Trace
 * passed as context counts the calls, can record the slot positions each call touched, and notes
 * any call made with the same address twice. The tests check the result against std::sort, check
 * that every item is still present exactly once, check that fewer than two elements (or a zero
 * element size) make no calls, and check the call pattern on either side of the 8/9 element
 * boundary.
 */
#include "engine/context_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace velquist {
namespace {

// Like the entries of a list: the array holds pointers, and each element knows its position,
// which the swap keeps right.
struct Item {
    // The sort key. Equal keys are common in several patterns, so the comparison must handle ties.
    int32_t key;
    int32_t position;
};

struct Trace {
    // Start of the pointer array. PositionOf subtracts it from a slot address to get an index.
    Item** base = nullptr;
    bool record = false;  // keep the positions of every call
    int64_t calls = 0;
    std::vector<std::pair<int64_t, int64_t>> compares;  // positions
    std::vector<std::pair<int64_t, int64_t>> swaps;
    // Set by either callback when both arguments are the same slot. Every test expects it to stay
    // false.
    bool sawSameAddress = false;
};

// Pointer difference counted in Item* units, so a slot at base + 3 gives 3, whatever the pointer
// size.
int64_t PositionOf(const void* slot, const Trace& trace) {
    return static_cast<Item* const*>(slot) - trace.base;
}

int CompareItems(const void* a, const void* b, void* context) {
    auto& trace = *static_cast<Trace*>(context);
    if (a == b) trace.sawSameAddress = true;
    ++trace.calls;
    // Positions are taken before the comparison or swap runs, so they name the slots the sort
    // chose.
    if (trace.record) trace.compares.emplace_back(PositionOf(a, trace), PositionOf(b, trace));
    const int32_t x = (*static_cast<Item* const*>(a))->key;
    const int32_t y = (*static_cast<Item* const*>(b))->key;
    return x < y ? -1 : x > y ? 1 : 0;
}

void SwapItems(void* a, void* b, void* context) {
    auto& trace = *static_cast<Trace*>(context);
    if (a == b) trace.sawSameAddress = true;
    ++trace.calls;
    if (trace.record) trace.swaps.emplace_back(PositionOf(a, trace), PositionOf(b, trace));
    auto* x = static_cast<Item**>(a);
    auto* y = static_cast<Item**>(b);
    // Swapping only the pointers would leave each item's position naming its old slot.
    std::swap(*x, *y);
    // After the pointer swap, *x is the item that used to sit at b and still carries b's position.
    // Trading the two positions gives each item its new slot's index, so position == index holds
    // after every swap.
    std::swap((*x)->position, (*y)->position);
}

// One key per index for the named pattern. An unknown pattern leaves every key at zero. The random
// patterns draw from the shared generator, so the keys of each case depend on the cases run before
// it.
std::vector<int32_t> MakeKeys(const std::string& pattern, int32_t n, std::mt19937& random) {
    std::vector<int32_t> keys(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        int32_t& key = keys[static_cast<size_t>(i)];
        // The unsigned draw is cast to int32_t, so keys can be negative. This exercises the full
        // signed range in CompareItems.
        if (pattern == "random") key = static_cast<int32_t>(random());
        if (pattern == "few distinct") key = static_cast<int32_t>(random() % 3);
        if (pattern == "all equal") key = 42;
        if (pattern == "ascending") key = i;
        if (pattern == "descending") key = n - i;
        // Rises and then falls, e.g. n = 7 gives 0 1 2 3 2 1 0.
        if (pattern == "organ pipe") key = std::min(i, n - 1 - i);
        if (pattern == "sawtooth") key = i % 17;
        // With n = 10, index 5 gets -1 and every other index keeps its own value, so a single
        // small key sits in the middle.
        if (pattern == "sorted with one out of place") key = i == n / 2 ? -1 : i;
    }
    return keys;
}

TEST(ContextSortTest, AgreesWithStdSortAndKeepsPositionsRight) {
    const char* patterns[] = {
        "random",     "few distinct", "all equal", "ascending",
        "descending", "organ pipe",   "sawtooth",  "sorted with one out of place"};
    // The sizes include 8 and 9, on either side of the selection/partition switch, and run up to
    // 100000.
    const int32_t sizes[] = {0, 1, 2, 3, 7, 8, 9, 10, 16, 17, 31, 100, 1000, 10007, 100000};
    // A fixed seed makes every random pattern, and so every failure, repeatable.
    std::mt19937 random(20240601);
    for (const char* pattern : patterns) {
        for (int32_t n : sizes) {
            SCOPED_TRACE(std::string(pattern) + ", " + std::to_string(n) + " elements");
            const std::vector<int32_t> keys = MakeKeys(pattern, n, random);
            std::vector<Item> items(keys.size());
            std::vector<Item*> slots(keys.size());
            for (size_t i = 0; i < keys.size(); ++i) {
                items[i] = {keys[i], static_cast<int32_t>(i)};
                slots[i] = &items[i];
            }
            Trace trace;
            trace.base = slots.data();
            ContextSort(slots.data(), n, sizeof(Item*), &CompareItems, &SwapItems, &trace);

            std::vector<int32_t> expected = keys;
            std::sort(expected.begin(), expected.end());
            std::vector<int32_t> sorted;
            for (size_t i = 0; i < slots.size(); ++i) {
                sorted.push_back(slots[i]->key);
                // Checks the swap bookkeeping: each item must report the slot it ended in.
                ASSERT_EQ(slots[i]->position, static_cast<int32_t>(i));
            }
            ASSERT_EQ(sorted, expected);
            // Every item is still there exactly once.
            std::vector<Item*> seen = slots;
            std::sort(seen.begin(), seen.end());
            // Sorting the pointers puts duplicates next to each other. Since the count is
            // unchanged, no duplicate means every item is present exactly once.
            ASSERT_TRUE(std::adjacent_find(seen.begin(), seen.end()) == seen.end());
            EXPECT_FALSE(trace.sawSameAddress);
            // Zero or one element must return without a single callback call.
            if (n < 2) {
                EXPECT_EQ(trace.calls, 0);
            }
        }
    }
}

// Whole 16-byte records are swapped by value. Because payload is always key * 3, a record whose
// halves came apart would fail the check at 173.
TEST(ContextSortTest, SortsElementsOfAnySize) {
    struct Record {
        uint64_t key;
        uint64_t payload;
    };
    std::mt19937 random(7);
    std::vector<Record> records(5000);
    for (Record& r : records) {
        r.key = random() % 100;
        r.payload = r.key * 3;
    }
    ContextSort(
        records.data(), static_cast<int32_t>(records.size()), sizeof(Record),
        [](const void* a, const void* b, void*) {
            const uint64_t x = static_cast<const Record*>(a)->key;
            const uint64_t y = static_cast<const Record*>(b)->key;
            return x < y ? -1 : x > y ? 1 : 0;
        },
        [](void* a, void* b, void*) {
            std::swap(*static_cast<Record*>(a), *static_cast<Record*>(b));
        },
        nullptr);
    EXPECT_TRUE(std::is_sorted(records.begin(), records.end(),
                               [](const Record& a, const Record& b) { return a.key < b.key; }));
    for (const Record& r : records) ASSERT_EQ(r.payload, r.key * 3);

    int calls = 0;
    // Ten elements of size zero must also make no calls; the counter is the context.
    ContextSort(
        records.data(), 10, 0,
        [](const void*, const void*, void* c) {
            ++*static_cast<int*>(c);
            return 0;
        },
        [](void*, void*, void* c) { ++*static_cast<int*>(c); }, &calls);
    EXPECT_EQ(calls, 0);
}

// Up to eight elements are sorted by selection alone: each swap puts the largest element on the
// top of the shrinking range. From nine on, a partition comes first, which starts by ordering
// the first, middle and last element.
TEST(ContextSortTest, SelectionUpToEightElementsPartitionFromNine) {
    for (int32_t n : {8, 9}) {
        std::vector<Item> items(static_cast<size_t>(n));
        std::vector<Item*> slots(items.size());
        for (int32_t i = 0; i < n; ++i) {
            // Keys run from n down to 1, so the input is fully reversed and the sorted key at
            // index i is i + 1.
            items[static_cast<size_t>(i)] = {n - i, i};
            slots[static_cast<size_t>(i)] = &items[static_cast<size_t>(i)];
        }
        Trace trace;
        trace.base = slots.data();
        trace.record = true;
        ContextSort(slots.data(), n, sizeof(Item*), &CompareItems, &SwapItems, &trace);
        ASSERT_GE(trace.compares.size(), 3u);
        if (n == 8) {
            // Each swap must move its element to a position below the previous swap's target.
            // Starting from n, the targets shrink as the selection range does.
            int64_t top = n;
            for (const auto& swap : trace.swaps) {
                EXPECT_LT(swap.second, top);
                EXPECT_LT(swap.first, swap.second);
                top = swap.second;
            }
            // The first pass scans every element against the largest so far.
            EXPECT_EQ(trace.compares.front(), std::make_pair(int64_t{1}, int64_t{0}));
        } else {
            // For n = 9 the middle index is 9 / 2 = 4, so the first three comparisons are slots
            // (0, 4), (0, 8) and (4, 8).
            const std::vector<std::pair<int64_t, int64_t>> medianOfThree = {{0, 4}, {0, 8}, {4, 8}};
            EXPECT_EQ(std::vector(trace.compares.begin(), trace.compares.begin() + 3),
                      medianOfThree);
        }
        for (int32_t i = 0; i < n; ++i) EXPECT_EQ(slots[static_cast<size_t>(i)]->key, i + 1);
    }
}

}  // namespace
}  // namespace velquist
