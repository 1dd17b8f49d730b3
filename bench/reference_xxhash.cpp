#include <xxhash.h>

#include <cstdio>
#include <string>

#include "algo/hash_algorithm.h"
#include "bench/reference_adapters.h"

namespace velquist::bench {
namespace {

// Each of the four through the library's streaming interface, which is how a file tool feeds it;
// the digests are written in the canonical (big-endian) order the xxhsum tool prints.
class Xxh32Hasher final : public Hasher {
public:
    ~Xxh32Hasher() override { XXH32_freeState(state); }
    void Begin() override { XXH32_reset(state, 0); }
    void Update(const uint8_t* data, size_t length) override { XXH32_update(state, data, length); }
    void Finish(uint8_t* digest) override { StoreBe32(digest, XXH32_digest(state)); }

private:
    XXH32_state_t* state = XXH32_createState();
};

class Xxh64Hasher final : public Hasher {
public:
    ~Xxh64Hasher() override { XXH64_freeState(state); }
    void Begin() override { XXH64_reset(state, 0); }
    void Update(const uint8_t* data, size_t length) override { XXH64_update(state, data, length); }
    void Finish(uint8_t* digest) override { StoreBe64(digest, XXH64_digest(state)); }

private:
    XXH64_state_t* state = XXH64_createState();
};

class Xxh3Hasher final : public Hasher {
public:
    explicit Xxh3Hasher(bool wide) : wide(wide) {}
    ~Xxh3Hasher() override { XXH3_freeState(state); }
    void Begin() override {
        if (wide) {
            XXH3_128bits_reset(state);
        } else {
            XXH3_64bits_reset(state);
        }
    }
    void Update(const uint8_t* data, size_t length) override {
        if (wide) {
            XXH3_128bits_update(state, data, length);
        } else {
            XXH3_64bits_update(state, data, length);
        }
    }
    void Finish(uint8_t* digest) override {
        if (wide) {
            const XXH128_hash_t hash = XXH3_128bits_digest(state);
            StoreBe64(digest, hash.high64);
            StoreBe64(digest + 8, hash.low64);
        } else {
            StoreBe64(digest, XXH3_64bits_digest(state));
        }
    }

private:
    bool wide;
    XXH3_state_t* state = XXH3_createState();
};

}  // namespace

std::string XxhashVersion() {
    const unsigned version = XXH_versionNumber();
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u.%u", version / 10000, version / 100 % 100,
                  version % 100);
    return text;
}

std::unique_ptr<Hasher> CreateXxhashHasher(AlgorithmId algorithm) {
    switch (algorithm) {
        case AlgoXxh32: return std::make_unique<Xxh32Hasher>();
        case AlgoXxh64: return std::make_unique<Xxh64Hasher>();
        case AlgoXxh3_64: return std::make_unique<Xxh3Hasher>(false);
        case AlgoXxh128: return std::make_unique<Xxh3Hasher>(true);
        default: return nullptr;
    }
}

}  // namespace velquist::bench
