/*
 * Implements a chained hash table whose keys fold ASCII case, whose pairs come from pooled blocks,
 * and whose growth is spread over insertions. Insert first moves a few old buckets with
 * MoveBuckets, then checks the load, then appends to the chain ChainOf picks. Lookups and removals
 * also go through ChainOf, so they read the old table's chain until its bucket has moved and the
 * new one after that. NewPair and FreePair recycle pairs through a free list, and Destroy frees
 * the blocks and buckets together.
 */
#include "engine/path_index.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace velquist {
namespace {

unsigned char FoldAscii(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// Stops at the first folded mismatch, so reaching NUL in a with equal bytes means b ends there
// too: "Abc" and "aBC" match, while "ab" against "abc" fails on '\0' against 'c'.
bool KeysEqual(const char* a, const char* b) {
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    for (;; ++x, ++y) {
        if (FoldAscii(*x) != FoldAscii(*y)) return false;
        if (*x == '\0') return true;
    }
}

}  // namespace

PathIndex::~PathIndex() {
    Destroy();
}

// Example: "A" folds to 'a' and gives 0 * 33 + 97 = 97.
uint32_t PathIndex::HashKey(const char* key) {
    uint32_t h = 0;
    for (const auto* p = reinterpret_cast<const unsigned char*>(key); *p != '\0'; ++p) {
        // Bytes from 0x80 up count negative.
        const auto c = static_cast<int8_t>(FoldAscii(*p));
        // The int8_t then int32_t casts sign-extend, so byte 0xC3 adds -61 modulo 2^32.
        h = h * 33 + static_cast<uint32_t>(static_cast<int32_t>(c));
    }
    return h;
}

// Examples: 0 gives 16001, 40000 gives 240007, and 5000000 gives 5000000 because it lies past the
// table.
uint32_t PathIndex::BucketCountAbove(uint64_t n) {
    for (uint32_t prime : kBucketTable) {
        if (prime > n) return prime;
    }
    return static_cast<uint32_t>(std::min<uint64_t>(n, std::numeric_limits<uint32_t>::max()));
}

// calloc zeroes the array, so every chain head starts null.
PathIndex::Pair** PathIndex::NewBuckets(uint32_t count) {
    void* memory = std::calloc(count, sizeof(Pair*));
    if (memory == nullptr) throw std::bad_alloc();
    return static_cast<Pair**>(memory);
}

// Walking to the end keeps the chain in insertion order, which is what makes Find return the
// oldest pair of a key.
void PathIndex::AppendTo(Pair** head, Pair* pair) {
    pair->next = nullptr;
    Pair** link = head;
    while (*link != nullptr) link = &(*link)->next;
    *link = pair;
}

void PathIndex::Init(uint64_t n) {
    Destroy();
    bucketCount = BucketCountAbove(2 * n);
    buckets = NewBuckets(bucketCount);
}

// Example: with oldCount 16001, hash 20000 maps to old bucket 3999. That bucket is read while
// moveCursor is 3000, and the new table is read once moveCursor is 4000.
PathIndex::Pair** PathIndex::ChainOf(uint32_t hash) const {
    if (oldBuckets != nullptr) {
        const uint32_t old = hash % oldCount;
        if (old >= moveCursor) return &oldBuckets[old];
    }
    return &buckets[hash % bucketCount];
}

void PathIndex::StartGrowth(uint64_t n) {
    // Growth only starts once the previous one is done (normally long done by then).
    MoveBuckets(oldCount);
    oldBuckets = buckets;
    oldCount = bucketCount;
    moveCursor = 0;
    bucketCount = BucketCountAbove(2 * std::max<uint64_t>(n, oldCount));
    buckets = NewBuckets(bucketCount);
}

void PathIndex::MoveBuckets(uint32_t count) {
    if (oldBuckets == nullptr) return;
    for (uint32_t moved = 0; moved < count && moveCursor < oldCount; ++moved, ++moveCursor) {
        // Walking the chain from its front keeps pairs with equal keys in insertion order; no
        // pair of these keys is in the current table yet.
        for (Pair* pair = oldBuckets[moveCursor]; pair != nullptr;) {
            Pair* next = pair->next;
            AppendTo(&buckets[HashKey(pair->key) % bucketCount], pair);
            pair = next;
        }
        // Leaves the moved bucket empty, as the field comment promises for buckets below
        // moveCursor.
        oldBuckets[moveCursor] = nullptr;
    }
    // Once every bucket has moved, the old array is freed and Moving() turns false.
    if (moveCursor == oldCount) {
        std::free(oldBuckets);
        oldBuckets = nullptr;
        oldCount = 0;
        moveCursor = 0;
    }
}

void PathIndex::Insert(const char* key, void* value) {
    // On an empty table, Init(0) gives 16001 buckets.
    if (buckets == nullptr) Init(0);
    MoveBuckets(kBucketsMovedPerInsert);
    // This is elementCount >= 0.8 * bucketCount. With 16001 buckets, growth starts at 12801 pairs
    // because 12801 + 3200 = 16001, and StartGrowth then asks for 32002, which becomes 240007.
    if (bucketCount <= static_cast<uint64_t>(elementCount) + elementCount / 4) {
        StartGrowth(bucketCount);
    }
    Pair* pair = NewPair();
    pair->key = key;
    pair->value = value;
    // Right after a growth starts, every bucket is still unmoved, so this pair joins the old chain
    // beside any equal keys.
    AppendTo(ChainOf(HashKey(key)), pair);
    ++elementCount;
}

// Returns the address of the link, not the pair, so Remove can unlink without a previous pointer.
// The elementCount check also covers a table that was never initialised.
PathIndex::Pair** PathIndex::FindLink(const char* key, bool exactOnly) const {
    if (elementCount == 0) return nullptr;
    Pair** const chain = ChainOf(HashKey(key));
    for (Pair** link = chain; *link != nullptr; link = &(*link)->next) {
        if (std::strcmp((*link)->key, key) == 0) return link;
    }
    if (exactOnly) return nullptr;
    for (Pair** link = chain; *link != nullptr; link = &(*link)->next) {
        if (KeysEqual((*link)->key, key)) return link;
    }
    return nullptr;
}

void* PathIndex::Find(const char* key) const {
    Pair** link = FindLink(key, false);
    return link != nullptr ? (*link)->value : nullptr;
}

void* PathIndex::FindExact(const char* key) const {
    Pair** link = FindLink(key, true);
    return link != nullptr ? (*link)->value : nullptr;
}

// Folded equality includes exact matches, and *first is the oldest one in chain order.
uint32_t PathIndex::CountFolded(const char* key, void** first) const {
    if (first != nullptr) *first = nullptr;
    if (elementCount == 0) return 0;
    uint32_t count = 0;
    for (const Pair* pair = *ChainOf(HashKey(key)); pair != nullptr; pair = pair->next) {
        if (!KeysEqual(pair->key, key)) continue;
        if (count == 0 && first != nullptr) *first = pair->value;
        ++count;
    }
    return count;
}

uint32_t PathIndex::CountExact(const char* key) const {
    if (elementCount == 0) return 0;
    uint32_t count = 0;
    for (const Pair* pair = *ChainOf(HashKey(key)); pair != nullptr; pair = pair->next) {
        if (std::strcmp(pair->key, key) == 0) ++count;
    }
    return count;
}

bool PathIndex::Remove(const char* key, void** value) {
    Pair** link = FindLink(key, false);
    if (link == nullptr) return false;
    Pair* pair = *link;
    if (value != nullptr) *value = pair->value;
    *link = pair->next;  // the bucket is null again once its last pair goes
    // The key text is left alone because the caller owns it.
    FreePair(pair);
    --elementCount;
    return true;
}

// Needs both the same value pointer and a folded-equal key, and removes the first such pair in
// chain order.
bool PathIndex::RemoveValue(const char* key, const void* value) {
    if (elementCount == 0) return false;
    for (Pair** link = ChainOf(HashKey(key)); *link != nullptr; link = &(*link)->next) {
        Pair* pair = *link;
        if (pair->value != value || !KeysEqual(pair->key, key)) continue;
        *link = pair->next;
        FreePair(pair);
        --elementCount;
        return true;
    }
    return false;
}

void PathIndex::Grow(uint64_t n) {
    if (buckets == nullptr) {
        Init(n);
        return;
    }
    // Finishing the move first puts every pair in buckets, so one pass over it covers all of them.
    MoveBuckets(oldCount);
    Pair** previous = buckets;
    const uint32_t previousCount = bucketCount;
    // Example: 16001 buckets and n = 500000 give 1000000, which becomes 1000003.
    bucketCount = BucketCountAbove(2 * std::max<uint64_t>(n, previousCount));
    buckets = NewBuckets(bucketCount);
    // Walking each old chain from its front keeps pairs with equal keys in insertion order.
    for (uint32_t b = 0; b < previousCount; ++b) {
        for (Pair* pair = previous[b]; pair != nullptr;) {
            Pair* next = pair->next;
            AppendTo(&buckets[HashKey(pair->key) % bucketCount], pair);
            pair = next;
        }
    }
    std::free(previous);
}

void PathIndex::Destroy() {
    std::free(buckets);
    buckets = nullptr;
    std::free(oldBuckets);
    oldBuckets = nullptr;
    oldCount = 0;
    moveCursor = 0;
    // Swapping with an empty vector also gives up the vector's capacity. The free list is reset
    // because its pairs lived in those blocks.
    std::vector<std::unique_ptr<Pair[]>>().swap(blocks);
    freePairs = nullptr;
    // Marking the block as full makes the next NewPair allocate a fresh block.
    blockUsed = kPairsPerBlock;
    bucketCount = 0;
    elementCount = 0;
}

// Reuses a freed pair first, then the next slot of the newest block, and starts a new 4096-pair
// block when that one is full.
PathIndex::Pair* PathIndex::NewPair() {
    if (freePairs != nullptr) {
        Pair* pair = freePairs;
        freePairs = pair->next;
        return pair;
    }
    if (blockUsed == kPairsPerBlock) {
        blocks.push_back(std::make_unique<Pair[]>(kPairsPerBlock));
        blockUsed = 0;
    }
    return &blocks.back()[blockUsed++];
}

void PathIndex::FreePair(Pair* pair) {
    pair->next = freePairs;
    freePairs = pair;
}

// Counts only the current table, so pairs that still wait in old buckets are not included.
uint32_t PathIndex::ChainLength(uint32_t bucket) const {
    if (bucket >= bucketCount) return 0;
    uint32_t length = 0;
    for (const Pair* pair = buckets[bucket]; pair != nullptr; pair = pair->next) ++length;
    return length;
}

}  // namespace velquist
