#include "algo/blake3.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <functional>
#include <iterator>
#include <thread>
#include <vector>

#include "algo/blake3_kernels.h"

namespace velquist {

// BLAKE3 splits its input into chunks of 1 KiB, hashes each chunk on its own (sixteen blocks
// chained through one chaining value, the chunk's index as the counter), and folds the chunk
// values pairwise in a binary tree whose left subtrees are always complete powers of two.
// Only the top node is compressed with the root flag, so nothing that might be the top may be
// finished before the input is known to go on: a one-chunk input's chunk is its root, a
// two-chunk input's first parent is. The state therefore keeps the last chunk's blocks pending
// and folds subtrees only once a later chunk exists.
//
// Speed comes from independence: chunks do not depend on one another, so a kernel hashes one
// chunk per vector lane, sixteen at a time with AVX-512. The chaining values of hashed chunks
// wait in groups of 256 aligned to the chunk count; a whole group is folded level by level, all
// parents of a level in one pass of the kernel, so the parents run wide too and only one fold
// per group goes through the stack on its own. Grouping by the chunk count rather than by call
// matters: the engine's calls hand over 64 chunks, but the chunk held back at the end of each
// call shifts every later call by one, and subtrees cut along calls would come out small.

namespace {

constexpr size_t kGroupChunks = Blake3State::kGroupChunks;

#define BLAKE3_G(r, i, a, b, c, d)                              \
    do {                                                        \
        a += b + m[kBlake3Schedule.word[r][2 * (i)]];           \
        d = std::rotr(d ^ a, 16);                               \
        c += d;                                                 \
        b = std::rotr(b ^ c, 12);                               \
        a += b + m[kBlake3Schedule.word[r][2 * (i) + 1]];       \
        d = std::rotr(d ^ a, 8);                                \
        c += d;                                                 \
        b = std::rotr(b ^ c, 7);                                \
    } while (false)

#define BLAKE3_ROUND(r)                      \
    do {                                     \
        BLAKE3_G(r, 0, v0, v4, v8, v12);     \
        BLAKE3_G(r, 1, v1, v5, v9, v13);     \
        BLAKE3_G(r, 2, v2, v6, v10, v14);    \
        BLAKE3_G(r, 3, v3, v7, v11, v15);    \
        BLAKE3_G(r, 4, v0, v5, v10, v15);    \
        BLAKE3_G(r, 5, v1, v6, v11, v12);    \
        BLAKE3_G(r, 6, v2, v7, v8, v13);     \
        BLAKE3_G(r, 7, v3, v4, v9, v14);     \
    } while (false)

}  // namespace

void Blake3Compress(const uint32_t cv[8], const uint8_t block[64], uint64_t counter,
                    uint32_t blockLength, uint8_t flags, uint32_t out[16]) {
    uint32_t m[16];
    for (int i = 0; i < 16; ++i) m[i] = LoadLe32(block + 4 * i);
    uint32_t v0 = cv[0], v1 = cv[1], v2 = cv[2], v3 = cv[3];
    uint32_t v4 = cv[4], v5 = cv[5], v6 = cv[6], v7 = cv[7];
    uint32_t v8 = kBlake3Iv[0], v9 = kBlake3Iv[1], v10 = kBlake3Iv[2], v11 = kBlake3Iv[3];
    uint32_t v12 = static_cast<uint32_t>(counter), v13 = static_cast<uint32_t>(counter >> 32);
    uint32_t v14 = blockLength, v15 = flags;
    BLAKE3_ROUND(0);
    BLAKE3_ROUND(1);
    BLAKE3_ROUND(2);
    BLAKE3_ROUND(3);
    BLAKE3_ROUND(4);
    BLAKE3_ROUND(5);
    BLAKE3_ROUND(6);
    out[0] = v0 ^ v8;
    out[1] = v1 ^ v9;
    out[2] = v2 ^ v10;
    out[3] = v3 ^ v11;
    out[4] = v4 ^ v12;
    out[5] = v5 ^ v13;
    out[6] = v6 ^ v14;
    out[7] = v7 ^ v15;
    out[8] = v8 ^ cv[0];
    out[9] = v9 ^ cv[1];
    out[10] = v10 ^ cv[2];
    out[11] = v11 ^ cv[3];
    out[12] = v12 ^ cv[4];
    out[13] = v13 ^ cv[5];
    out[14] = v14 ^ cv[6];
    out[15] = v15 ^ cv[7];
}

#undef BLAKE3_ROUND
#undef BLAKE3_G

void Blake3HashManyPortable(const uint8_t* const* inputs, size_t count, size_t blocks,
                            uint64_t counter, bool incrementCounter, uint8_t flags,
                            uint8_t flagsStart, uint8_t flagsEnd, uint8_t* out) {
    for (size_t i = 0; i < count; ++i, out += 32) {
        uint32_t cv[8];
        std::memcpy(cv, kBlake3Iv, sizeof cv);
        const uint64_t inputCounter = incrementCounter ? counter + i : counter;
        for (size_t b = 0; b < blocks; ++b) {
            uint8_t blockFlags = flags;
            if (b == 0) blockFlags |= flagsStart;
            if (b + 1 == blocks) blockFlags |= flagsEnd;
            uint32_t words[16];
            Blake3Compress(cv, inputs[i] + 64 * b, inputCounter, 64, blockFlags, words);
            std::memcpy(cv, words, sizeof cv);
        }
        for (int w = 0; w < 8; ++w) StoreLe32(out + 4 * w, cv[w]);
    }
}

namespace {

bool Avx512Kernel(const CpuFeatures& f) { return f.avx512; }
bool Avx2Kernel(const CpuFeatures& f) { return f.avx2; }
bool Sse41Kernel(const CpuFeatures& f) { return f.sse41; }
bool Everywhere(const CpuFeatures&) { return true; }

constexpr Blake3Kernel kKernels[] = {
#if defined(__x86_64__)
    {"avx512", Avx512Kernel, 16, Blake3HashManyAvx512},
    {"avx2", Avx2Kernel, 8, Blake3HashManyAvx2},
    {"sse41", Sse41Kernel, 4, Blake3HashManySse41},
#endif
    {"portable", Everywhere, 1, Blake3HashManyPortable},
};

// The kernels this machine may use, widest first.
struct KernelLadder {
    const Blake3Kernel* rung[std::size(kKernels)];
    size_t count = 0;
};

const KernelLadder& Ladder() {
    static const KernelLadder ladder = [] {
        KernelLadder l;
        for (const Blake3Kernel& k : kKernels)
            if (k.supported(GetCpuFeatures())) l.rung[l.count++] = &k;
        return l;
    }();
    return ladder;
}

// Runs inputs through the widest kernels: whole groups on each rung, and a remainder of more
// than half a group on that rung too, its idle lanes given a copy of an input, since one wide
// pass costs less than the narrower passes it replaces.
void HashMany(const uint8_t* const* inputs, size_t count, size_t blocks, uint64_t counter,
              bool incrementCounter, uint8_t flags, uint8_t flagsStart, uint8_t flagsEnd,
              uint8_t* out) {
    const KernelLadder& ladder = Ladder();
    for (size_t r = 0; r < ladder.count && count > 0; ++r) {
        const Blake3Kernel& k = *ladder.rung[r];
        const size_t whole = count / k.lanes * k.lanes;
        if (whole > 0) {
            k.hashMany(inputs, whole, blocks, counter, incrementCounter, flags, flagsStart,
                       flagsEnd, out);
            inputs += whole;
            count -= whole;
            out += 32 * whole;
            if (incrementCounter) counter += whole;
        }
        if (count > 0 && 2 * count > k.lanes) {
            const uint8_t* padded[16];
            alignas(64) uint8_t values[16 * 32];
            for (size_t i = 0; i < k.lanes; ++i) padded[i] = inputs[i < count ? i : 0];
            k.hashMany(padded, k.lanes, blocks, counter, incrementCounter, flags, flagsStart,
                       flagsEnd, values);
            std::memcpy(out, values, 32 * count);
            return;
        }
    }
}

void HashParent(const uint8_t* leftAndRight, uint8_t flags, uint8_t* cvOut) {
    uint32_t words[16];
    Blake3Compress(kBlake3Iv, leftAndRight, 0, 64, kBlake3Parent | flags, words);
    for (int w = 0; w < 8; ++w) StoreLe32(cvOut + 4 * w, words[w]);
}

// Folds the chaining values of `count` consecutive chunks (at most a group), the first of
// them the chunk after those in the stack, into complete aligned subtrees and pushes those.
void FoldValues(Blake3CvStack& stack, const uint8_t* values, size_t count) {
    if (count == 0) return;
    uint64_t sizes[64];
    size_t subtrees = 0;
    for (uint64_t c = stack.chunks, left = count; left > 0; ++subtrees) {
        uint64_t size = std::bit_floor(left);
        if (c != 0) size = std::min(size, c & (~c + 1));
        sizes[subtrees] = size;
        c += size;
        left -= size;
    }

    // width[j]: chaining values subtree j still has at the current level; a subtree with one
    // left is finished and moves to done, the rest stay packed in order. Every unfinished
    // subtree holds an even number, so pairing the packed values never crosses subtrees.
    alignas(64) uint8_t levelA[kGroupChunks * 32];
    alignas(64) uint8_t levelB[kGroupChunks * 32 / 2];  // every level after the first fits
    uint8_t done[64][32];
    uint64_t width[64];
    uint8_t* level = levelA;
    uint8_t* next = levelB;
    size_t packed = 0;
    for (size_t j = 0, at = 0; j < subtrees; at += sizes[j], ++j) {
        width[j] = sizes[j];
        if (sizes[j] == 1) {
            std::memcpy(done[j], values + 32 * at, 32);
        } else {
            std::memcpy(level + 32 * packed, values + 32 * at, 32 * sizes[j]);
            packed += sizes[j];
        }
    }
    while (packed > 0) {
        const uint8_t* pairs[kGroupChunks / 2];
        for (size_t t = 0; t < packed / 2; ++t) pairs[t] = level + 64 * t;
        HashMany(pairs, packed / 2, 1, 0, false, kBlake3Parent, 0, 0, next);
        size_t from = 0;
        size_t kept = 0;
        for (size_t j = 0; j < subtrees; ++j) {
            if (width[j] == 1) continue;
            width[j] /= 2;
            if (width[j] == 1) {
                std::memcpy(done[j], next + 32 * from, 32);
            } else {
                std::memmove(next + 32 * kept, next + 32 * from, 32 * width[j]);
                kept += width[j];
            }
            from += width[j];
        }
        packed = kept;
        std::swap(level, next);
    }
    for (size_t j = 0; j < subtrees; ++j) stack.Push(done[j], sizes[j]);
}

// Hashes chunks known not to end the input (each followed by at least one more byte) into
// the group of waiting values, folding the group into the stack whenever it fills. The stack
// may count from the start of a subtree whose first chunk has the counter `base`.
class ChunkFeeder {
public:
    ChunkFeeder(Blake3CvStack& stack, uint8_t (*values)[32], uint32_t& valueCount,
                uint64_t base = 0)
        : stack(stack), values(values), valueCount(valueCount), base(base) {}
    void Add(const uint8_t* chunk) {
        chunks[count++] = chunk;
        if (count == Room()) Flush();
    }
    // Hashes what has been added; the group is folded if it is full.
    void Flush() {
        if (count == 0) return;
        const uint64_t counter = base + stack.chunks + valueCount;
        HashMany(chunks, count, kBlake3ChunkBytes / 64, counter, true, 0, kBlake3ChunkStart,
                 kBlake3ChunkEnd, values[valueCount]);
        valueCount += static_cast<uint32_t>(count);
        count = 0;
        if ((stack.chunks + valueCount) % kGroupChunks == 0) {
            FoldValues(stack, values[0], valueCount);
            valueCount = 0;
        }
    }

private:
    // Chunks until the group ends at a multiple of its size.
    size_t Room() const {
        return kGroupChunks - static_cast<size_t>((stack.chunks + valueCount) % kGroupChunks);
    }

    Blake3CvStack& stack;
    uint8_t (*values)[32];
    uint32_t& valueCount;
    const uint64_t base;
    const uint8_t* chunks[kGroupChunks];
    size_t count = 0;
};

// Feeds whole blocks through the pending chunk: every chunk followed by at least one more
// byte is hashed, and the input's last (up to) 1024 bytes stay pending.
void AddBlocks(Blake3State& s, const uint8_t* data, size_t bytes) {
    if (bytes == 0) return;
    if (s.pendingBytes + bytes <= kBlake3ChunkBytes) {
        std::memcpy(s.pending + s.pendingBytes, data, bytes);
        s.pendingBytes += static_cast<uint32_t>(bytes);
        return;
    }
    ChunkFeeder feeder(s.stack, s.values, s.valueCount);
    if (s.pendingBytes > 0) {
        const size_t fill = kBlake3ChunkBytes - s.pendingBytes;
        std::memcpy(s.pending + s.pendingBytes, data, fill);
        data += fill;
        bytes -= fill;
        feeder.Add(s.pending);
    }
    for (size_t followed = (bytes - 1) / kBlake3ChunkBytes; followed > 0; --followed) {
        feeder.Add(data);
        data += kBlake3ChunkBytes;
        bytes -= kBlake3ChunkBytes;
    }
    feeder.Flush();  // before the pending chunk, which it may still read, is overwritten
    std::memcpy(s.pending, data, bytes);
    s.pendingBytes = static_cast<uint32_t>(bytes);
}

// The chaining value of the complete subtree of `count` chunks (a power of two) at data, the
// first with the chunk counter `counter` (a multiple of count).
void HashSubtree(const uint8_t* data, uint64_t count, uint64_t counter, uint8_t* cv) {
    // The local stack counts from the subtree's start, which keeps its groups aligned.
    Blake3CvStack local;
    uint8_t values[kGroupChunks][32];
    uint32_t valueCount = 0;
    {
        ChunkFeeder feeder(local, values, valueCount, counter);
        for (uint64_t i = 0; i < count; ++i) feeder.Add(data + i * kBlake3ChunkBytes);
        feeder.Flush();
    }
    FoldValues(local, values[0], valueCount);
    std::memcpy(cv, local.cv[0], 32);
}

}  // namespace

std::span<const Blake3Kernel> Blake3Kernels() { return kKernels; }

const Blake3Kernel& ChooseBlake3Kernel(const CpuFeatures& features) {
    for (const Blake3Kernel& k : kKernels)
        if (k.supported(features)) return k;
    return kKernels[std::size(kKernels) - 1];
}

const char* Blake3KernelName() { return Ladder().rung[0]->name; }

void Blake3CvStack::Push(const uint8_t* subtreeCv, uint64_t count) {
    std::memcpy(cv[depth++], subtreeCv, 32);
    chunks += count;
    // The stack holds one value per set bit of the chunk count; a carry completes a subtree.
    while (depth > static_cast<uint32_t>(std::popcount(chunks))) {
        HashParent(cv[depth - 2], 0, cv[depth - 2]);
        --depth;
    }
}

void Blake3::Reset() {
    HashAlgorithm::Reset();
    state.stack.chunks = 0;
    state.stack.depth = 0;
    state.pendingBytes = 0;
    state.valueCount = 0;
}

uint32_t Blake3::ProcessBlocks(const uint8_t* data, void* chaining, uint32_t length) {
    const uint32_t tail = length % 64;
    AddBlocks(*static_cast<Blake3State*>(chaining), data, length - tail);
    return tail;
}

void Blake3::Final(uint8_t* digest) const {
    Blake3CvStack stack = state.stack;
    FoldValues(stack, state.values[0], state.valueCount);
    // The last chunk: the pending blocks and the buffered tail, unless the pending chunk is
    // full and a tail follows it, which makes the pending chunk an inner one.
    alignas(64) uint8_t last[kBlake3ChunkBytes] = {};
    uint32_t lastLength = 0;
    if (state.pendingBytes == kBlake3ChunkBytes && buffered > 0) {
        const uint8_t* chunk = state.pending;
        uint8_t cv[32];
        HashMany(&chunk, 1, kBlake3ChunkBytes / 64, stack.chunks, true, 0, kBlake3ChunkStart,
                 kBlake3ChunkEnd, cv);
        stack.Push(cv, 1);
    } else {
        std::memcpy(last, state.pending, state.pendingBytes);
        lastLength = state.pendingBytes;
    }
    std::memcpy(last + lastLength, buffer, buffered);
    lastLength += buffered;

    const uint32_t blocks = lastLength == 0 ? 1 : (lastLength + 63) / 64;
    uint32_t cv[8];
    std::memcpy(cv, kBlake3Iv, sizeof cv);
    uint32_t words[16];
    for (uint32_t b = 0; b < blocks; ++b) {
        uint8_t flags = b == 0 ? kBlake3ChunkStart : 0;
        if (b + 1 == blocks) {
            flags |= kBlake3ChunkEnd;
            if (stack.depth == 0) flags |= kBlake3Root;
        }
        const uint32_t blockLength = b + 1 < blocks ? 64 : lastLength - 64 * b;
        Blake3Compress(cv, last + 64 * b, stack.chunks, blockLength, flags, words);
        std::memcpy(cv, words, sizeof cv);
    }
    uint8_t node[64];
    for (int w = 0; w < 8; ++w) StoreLe32(node + 32 + 4 * w, cv[w]);
    for (uint32_t i = stack.depth; i-- > 0;) {
        std::memcpy(node, stack.cv[i], 32);
        HashParent(node, i == 0 ? kBlake3Root : 0, node + 32);
    }
    std::memcpy(digest, node + 32, 32);
}

void Blake3::FeedLarge(const uint8_t* data, uint64_t length) {
    constexpr uint64_t kPiece = uint64_t{1} << 30;
    for (; length > 0;) {
        const uint64_t piece = std::min(length, kPiece);
        Update(data, static_cast<uint32_t>(piece));
        data += piece;
        length -= piece;
    }
}

bool Blake3::HashRegion(uint64_t length, unsigned threads, uint64_t maxTaskChunks,
                        const RegionSource& source) {
    // Reach a chunk boundary through the ordinary path.
    const uint64_t head = std::min<uint64_t>(
        length, (kBlake3ChunkBytes - totalBytes % kBlake3ChunkBytes) % kBlake3ChunkBytes);
    std::vector<uint8_t> edge;
    if (head > 0) {
        const uint8_t* bytes = source(0, static_cast<size_t>(head), edge);
        if (bytes == nullptr) return false;
        FeedLarge(bytes, head);
    }
    // The chunks followed by at least one more byte of the region; the rest goes the ordinary
    // way after them.
    const uint64_t rest = length - head;
    const uint64_t chunks = rest == 0 ? 0 : (rest - 1) / kBlake3ChunkBytes;
    if (chunks > 0) {
        // The pending chunk is followed by the region, and every waiting value goes into the
        // stack, which then counts all chunks before the region's first.
        if (state.pendingBytes == kBlake3ChunkBytes) {
            ChunkFeeder feeder(state.stack, state.values, state.valueCount);
            feeder.Add(state.pending);
            feeder.Flush();
            state.pendingBytes = 0;
        }
        FoldValues(state.stack, state.values[0], state.valueCount);
        state.valueCount = 0;

        // Complete aligned subtrees, each small enough that every thread gets several.
        const uint64_t cap = std::clamp<uint64_t>(std::bit_floor(chunks / (threads * 8u) + 1),
                                                  kGroupChunks, maxTaskChunks);
        struct Task {
            uint64_t first;  // chunk index within the region, after the head
            uint64_t count;
        };
        std::vector<Task> tasks;
        for (uint64_t c = state.stack.chunks, at = 0; at < chunks;) {
            uint64_t size = std::min(std::bit_floor(chunks - at), cap);
            if (c != 0) size = std::min(size, c & (~c + 1));
            tasks.push_back({at, size});
            at += size;
            c += size;
        }
        std::vector<uint8_t> values(tasks.size() * 32);
        std::atomic<size_t> nextTask{0};
        std::atomic<bool> failed{false};
        const uint64_t base = state.stack.chunks;
        auto work = [&] {
            std::vector<uint8_t> buffer;
            for (size_t t; !failed.load(std::memory_order_relaxed) &&
                           (t = nextTask.fetch_add(1, std::memory_order_relaxed)) < tasks.size();) {
                const size_t bytes = static_cast<size_t>(tasks[t].count * kBlake3ChunkBytes);
                const uint8_t* chunkData =
                    source(head + tasks[t].first * kBlake3ChunkBytes, bytes, buffer);
                if (chunkData == nullptr) {
                    failed = true;
                    return;
                }
                HashSubtree(chunkData, tasks[t].count, base + tasks[t].first, &values[32 * t]);
            }
        };
        std::vector<std::thread> helpers;
        const size_t helperCount = std::min<size_t>(threads - 1, tasks.size() - 1);
        helpers.reserve(helperCount);
        for (size_t i = 0; i < helperCount; ++i) helpers.emplace_back(work);
        work();
        for (std::thread& t : helpers) t.join();
        if (failed) return false;
        for (size_t t = 0; t < tasks.size(); ++t) state.stack.Push(&values[32 * t], tasks[t].count);
        totalBytes += chunks * kBlake3ChunkBytes;
    }
    const uint64_t tail = rest - chunks * kBlake3ChunkBytes;
    if (tail > 0) {
        const uint8_t* bytes =
            source(head + chunks * kBlake3ChunkBytes, static_cast<size_t>(tail), edge);
        if (bytes == nullptr) return false;
        FeedLarge(bytes, tail);
    }
    return true;
}

namespace {
// Below a few subtrees per thread the threads would cost more than they save.
constexpr uint64_t kMinimumPerThread = uint64_t{256} << 10;
}  // namespace

void Blake3::UpdateParallel(const void* data, size_t length, unsigned threads) {
    const auto* p = static_cast<const uint8_t*>(data);
    if (threads <= 1 || length < threads * kMinimumPerThread) {
        FeedLarge(p, length);
        return;
    }
    HashRegion(length, threads, uint64_t{1} << 14,
               [p](uint64_t offset, size_t, std::vector<uint8_t>&) { return p + offset; });
}

bool Blake3::UpdateParallel(uint64_t length, unsigned threads, const RegionReader& read) {
    // Pieces of 1 MiB stay in the reading thread's cache until they are hashed.
    const uint64_t maxTaskChunks =
        threads <= 1 || length < threads * kMinimumPerThread ? 1 : uint64_t{1} << 10;
    if (maxTaskChunks == 1) {
        std::vector<uint8_t> buffer(size_t{1} << 20);
        for (uint64_t at = 0; at < length;) {
            const size_t piece = static_cast<size_t>(std::min<uint64_t>(length - at, buffer.size()));
            if (!read(at, piece, buffer.data())) return false;
            Update(buffer.data(), static_cast<uint32_t>(piece));
            at += piece;
        }
        return true;
    }
    return HashRegion(length, threads, maxTaskChunks,
                      [&read](uint64_t offset, size_t size,
                              std::vector<uint8_t>& buffer) -> const uint8_t* {
                          if (buffer.size() < size) buffer.resize(size);
                          return read(offset, size, buffer.data()) ? buffer.data() : nullptr;
                      });
}

bool Blake3::SelfTest() {
    static const TestVector kVectors[] = {
        {"abc", "6437b3ac38465133ffb63b75273a8db548c558465d79db03fd359c6cd5bd9d85"},
    };
    return RunSelfTest("af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262",
                       kVectors, std::size(kVectors),
                       "616f575a1b58d4c9797d4217b9730ae5e6eb319d76edef6549b46f4efe31ff8b");
}

}  // namespace velquist
