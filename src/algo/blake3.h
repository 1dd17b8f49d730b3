#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "algo/hash_algorithm.h"

namespace velquist {

// The chaining values of complete subtrees, largest first, the way BLAKE3 folds its chunk tree
// while the input streams: one entry per set bit of the number of chunks pushed.
struct Blake3CvStack {
    static constexpr int kMaxDepth = 54;  // 2^54 chunks of 1 KiB reach 2^64 bytes
    uint64_t chunks = 0;
    uint32_t depth = 0;
    uint8_t cv[kMaxDepth][32] = {};

    // Adds the chaining value of a complete subtree of `count` chunks (a power of two that
    // divides `chunks`) and folds every pair that is now known to be complete.
    void Push(const uint8_t* subtreeCv, uint64_t count);
};

struct Blake3State {
    // Chunks are folded in aligned groups of this many: their chaining values wait in `values`
    // until the group is whole, so that the group's parents can be hashed many at once.
    static constexpr uint32_t kGroupChunks = 256;
    Blake3CvStack stack;
    uint32_t valueCount = 0;  // of the chunks after those in stack
    alignas(64) uint8_t values[kGroupChunks][32] = {};
    // The input's last whole blocks, up to one chunk: a chunk is only hashed once a later byte
    // shows that it is not the last one, whose final block is the root of a one-chunk input.
    uint32_t pendingBytes = 0;
    alignas(64) uint8_t pending[1024] = {};
};

// BLAKE3 in its default hash mode with a 256-bit digest. Whole chunks are hashed many at once
// by the widest vector kernel the processor has, and the subtrees above them likewise.
class Blake3 final : public HashAlgorithmBase<Blake3State, AlgoBlake3, 32, 64> {
public:
    Blake3() { Reset(); }
    const char* GetName(char* buffer) const override { return CopyName("BLAKE3", buffer); }
    void Reset() override;
    bool SelfTest() override;
    // The state argument must be a Blake3State (this object's or a copy of it).
    uint32_t ProcessBlocks(const uint8_t* data, void* state, uint32_t length) override;
    void Final(uint8_t* digest) const override;

    // Update for a large region, spread over `threads` threads (the caller's among them) in
    // subtrees of many chunks each. The result equals that of Update over the same bytes; with
    // one thread or a short region it is Update.
    void UpdateParallel(const void* data, size_t length, unsigned threads);

    // The same for a region that the threads read themselves, each its own subtrees, so that
    // copying a file out of the page cache is spread over the threads too. `read` fills `into`
    // with `size` bytes of the region from `offset` and is called from several threads at once;
    // when it returns false, no more is read and UpdateParallel returns false with the state
    // undefined until the next Reset.
    using RegionReader = std::function<bool(uint64_t offset, size_t size, uint8_t* into)>;
    bool UpdateParallel(uint64_t length, unsigned threads, const RegionReader& read);

private:
    // Where the bytes of a region come from: a pointer to `size` bytes at `offset`, either in
    // place or read into `scratch` (the calling thread's own); null when they cannot be had.
    using RegionSource = std::function<const uint8_t*(uint64_t offset, size_t size,
                                                      std::vector<uint8_t>& scratch)>;
    bool HashRegion(uint64_t length, unsigned threads, uint64_t maxTaskChunks,
                    const RegionSource& source);
    void FeedLarge(const uint8_t* data, uint64_t length);
};

// Name of the widest chunk kernel Blake3 uses on this machine.
const char* Blake3KernelName();

}  // namespace velquist
