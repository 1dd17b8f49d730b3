#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace velquist {

// A chained hash table from a path text to the caller's record. Keys are hashed with ASCII case
// folded, so names that differ only in letter case share a chain and can be found either way; an
// exact match is always preferred, since on Linux such names are different files. Keys are not
// copied: a key is a NUL-terminated text owned by the caller (an entry's own path) that must
// outlive its pair. The same key may be inserted more than once; lookups find the oldest pair.
//
// Names are UTF-8 bytes and only ASCII letters fold, so "Ä" and "ä" are different keys. Nothing
// here locks; the owner serialises access.
//
// The table grows while an enumeration inserts under the list's lock, which the window's thread
// waits for on every paint. Rehashing a table of hundreds of thousands of pairs at once held that
// lock for about a second, so growth is spread out: when the load is reached, a larger bucket
// array takes the place of the old one, and every insertion moves a few of the old buckets'
// chains over, in bucket order, until none is left. Until its old bucket has moved, a key and
// every pair equal to it stay in the old chain, insertions included; so the pairs of one key
// always sit in one chain, in insertion order, and a lookup searches exactly one chain: the old
// one while its bucket waits to move, the new one afterwards.
class PathIndex {
  public:
    // Bucket counts are taken from this table of primes; past its end, the doubled request is
    // used as it is.
    static constexpr uint32_t kBucketTable[] = {16001, 240007, 1000003, 2000003};

    PathIndex() = default;
    ~PathIndex();
    PathIndex(const PathIndex&) = delete;
    PathIndex& operator=(const PathIndex&) = delete;

    // Empties the table and sizes it for about n keys.
    void Init(uint64_t n);
    // Adds a pair; an equal key already present is not looked for, both pairs stay. The table
    // starts to grow when its load would reach 0.8 pairs per bucket; the growth itself is spread
    // over the following insertions.
    void Insert(const char* key, void* value);
    // The value of the first pair whose key equals key byte for byte; without one, of the first
    // pair whose key equals it ignoring ASCII case; else null.
    void* Find(const char* key) const;
    // The value of the first pair whose key equals key byte for byte, or null.
    void* FindExact(const char* key) const;
    // The number of pairs whose key equals key ignoring ASCII case; *first, when given, gets the
    // value of the first of them (null when there is none).
    uint32_t CountFolded(const char* key, void** first = nullptr) const;
    // The number of pairs whose key equals key byte for byte.
    uint32_t CountExact(const char* key) const;
    // Takes the pair Find would give out of the table; its value goes to *value when given.
    bool Remove(const char* key, void** value = nullptr);
    // Takes out the pair that holds value under a key equal to key ignoring ASCII case (keys
    // of several entries may fold alike); false when there is none.
    bool RemoveValue(const char* key, const void* value);
    // Rebuilds the table with at least 2 * n buckets (and at least twice the current count),
    // keeping every pair, all at once (for a reader that knows its size before it adds).
    void Grow(uint64_t n);
    // Frees every pair and the buckets. The next Insert starts a fresh table.
    void Destroy();

    // The bucket count of the current table (the one being moved to while the table grows).
    uint32_t BucketCount() const { return bucketCount; }
    uint32_t ElementCount() const { return elementCount; }
    // The number of pairs in one chain of the current table.
    uint32_t ChainLength(uint32_t bucket) const;
    // True while pairs of the previous, smaller table are still being moved over.
    bool Moving() const { return oldBuckets != nullptr; }
    // Old buckets moved per insertion. A growth at least doubles the table, and the next one
    // starts after at least 0.8 * (old bucket count) further insertions, so two per insertion
    // would do; more keeps the old table's memory for a shorter time.
    static constexpr uint32_t kBucketsMovedPerInsert = 8;

    // h = h * 33 + c over the key's bytes with ASCII letters lower-cased, each byte taken as a
    // signed value, wrapping at 32 bits. Keys of any length are hashed.
    static uint32_t HashKey(const char* key);
    // The first table value above n, or n itself when there is none (capped at 32 bits).
    static uint32_t BucketCountAbove(uint64_t n);

  private:
    struct Pair {
        const char* key = nullptr;
        void* value = nullptr;
        Pair* next = nullptr;
    };
    // Pairs come from blocks rather than one allocation each: an index of millions of names
    // would otherwise pay the allocator's overhead per name. Removed pairs are reused.
    static constexpr size_t kPairsPerBlock = 4096;

    Pair* NewPair();
    void FreePair(Pair* pair);

    // Bucket arrays come zeroed from calloc: a large one is then mapped lazily rather than
    // cleared at once while the lock is held. Allocation failure throws std::bad_alloc.
    static Pair** NewBuckets(uint32_t count);
    // Appends a pair to the end of the chain whose head is head.
    static void AppendTo(Pair** head, Pair* pair);
    // The head of the chain that holds the keys of this hash: the old table's while that bucket
    // has not moved yet.
    Pair** ChainOf(uint32_t hash) const;
    // Starts a growth to at least 2 * n buckets; the old table is moved by MoveBuckets.
    void StartGrowth(uint64_t n);
    // Moves up to count old buckets' chains into the current table; frees the old table once
    // the last has moved.
    void MoveBuckets(uint32_t count);
    // The link to the first pair equal to key byte for byte, else (unless exactOnly) to the
    // first equal ignoring ASCII case; null when there is none.
    Pair** FindLink(const char* key, bool exactOnly) const;

    Pair** buckets = nullptr;
    uint32_t bucketCount = 0;
    // The previous table while it is being moved; buckets below moveCursor are already empty.
    Pair** oldBuckets = nullptr;
    uint32_t oldCount = 0;
    uint32_t moveCursor = 0;
    uint32_t elementCount = 0;
    std::vector<std::unique_ptr<Pair[]>> blocks;
    size_t blockUsed = kPairsPerBlock;
    Pair* freePairs = nullptr;
};

}  // namespace velquist
