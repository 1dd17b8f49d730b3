#pragma once

// What the benchmarks share for timing our algorithms on a cache-resident buffer: the random
// page-aligned buffers, the adapter that puts our HashAlgorithm behind the Hasher interface, the
// sample and its calibration, and the statistics over rounds.
//
// The 1 MiB buffer is hashed many times per sample. The engine's chunks arrive from the page
// cache into a buffer that stays in cache, so this is the speed that an algorithm can reach in a
// real job, and the yardstick the engine benchmark holds its jobs against.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "algo/hash_algorithm.h"
#include "bench/hasher.h"

namespace velquist::bench {

inline constexpr size_t kMiB = size_t{1} << 20;
inline constexpr size_t kCacheBytes = kMiB;

// Written after every sample so that no compiler may drop the hashing as unused.
inline volatile uint8_t gSink;

// Our implementation, fed exactly as the engine feeds it.
class VelquistHasher final : public Hasher {
public:
    explicit VelquistHasher(std::unique_ptr<HashAlgorithm> algorithm)
        : algorithm(std::move(algorithm)) {}

    // TakeDigest leaves the object empty, so a message needs no start, just as in the engine.
    void Begin() override {}
    void Update(const uint8_t* data, size_t length) override {
        algorithm->Update(data, static_cast<uint32_t>(length));
    }
    void Finish(uint8_t* digest) override { algorithm->TakeDigest(digest); }

private:
    std::unique_ptr<HashAlgorithm> algorithm;
};

struct FreeBytes {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
};
using Buffer = std::unique_ptr<uint8_t[], FreeBytes>;

// Bytes from a fixed seed (splitmix64), so that runs are repeatable and no implementation
// profits from regular data. The seed advances, so consecutive calls continue one stream.
inline void FillRandom(uint8_t* bytes, size_t size, uint64_t& seed) {
    for (size_t i = 0; i < size; i += 8) {
        seed += 0x9E3779B97F4A7C15u;
        uint64_t z = seed;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        z ^= z >> 31;
        std::memcpy(bytes + i, &z, std::min<size_t>(8, size - i));
    }
}

// Page-aligned like the engine's read buffers.
inline Buffer AlignedBuffer(size_t size) {
    const size_t rounded = (size + 4095) & ~size_t{4095};
    auto* bytes = static_cast<uint8_t*>(std::aligned_alloc(4096, rounded));
    if (bytes == nullptr) throw std::bad_alloc();
    return Buffer(bytes);
}

inline Buffer RandomBuffer(size_t size, uint64_t& seed) {
    Buffer buffer = AlignedBuffer(size);
    FillRandom(buffer.get(), size, seed);
    return buffer;
}

inline double RateMBps(double bytes, double seconds) {
    return bytes / double(kMiB) / seconds;
}

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

inline double Best(const std::vector<double>& values) {
    return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
}

// One cache-resident sample: the 1 MiB buffer hashed as `repeats` messages. Returns the seconds
// it took by `clock`.
inline double CacheSampleSeconds(Hasher& hasher, const uint8_t* cache, int repeats,
                                 double (*clock)()) {
    uint8_t digest[HashAlgorithm::kMaxDigestSize];
    const double start = clock();
    for (int i = 0; i < repeats; ++i) HashMessage(hasher, cache, kCacheBytes, digest);
    const double seconds = clock() - start;
    gSink = digest[0];
    return seconds;
}

// The number of 1 MiB messages that fill about sampleSeconds: long enough for the clock to be
// exact, short enough to sit inside one phase of a shared machine's noise. *estimate receives
// the expected length of such a sample.
inline int CalibrateCacheRepeats(Hasher& hasher, const uint8_t* cache, double sampleSeconds,
                                 double (*clock)(), double* estimate) {
    int messages = 0;
    double seconds = 0.0;
    while (seconds < sampleSeconds / 4 || messages < 2) {
        seconds += CacheSampleSeconds(hasher, cache, 1, clock);
        ++messages;
    }
    const double perMessage = seconds / messages;
    const int repeats = std::max(1, static_cast<int>(sampleSeconds / perMessage + 0.5));
    if (estimate != nullptr) *estimate = repeats * perMessage;
    return repeats;
}

}  // namespace velquist::bench
