#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace velquist::bench {

// The engine reads files in 64 KiB chunks and hands each one to Update, so every implementation
// is fed in exactly this pattern: per-call overheads weigh here as they will in real use.
inline constexpr size_t kChunkSize = 64 * 1024;

// One implementation of one algorithm as the benchmark drives it: a message is Begin, Update for
// every chunk, Finish. Finish writes the digest bytes in the order our own Final writes them (a
// CRC as its value, most significant byte first), so digests of all implementations compare
// byte for byte.
class Hasher {
  public:
    virtual ~Hasher() = default;
    virtual void Begin() = 0;
    virtual void Update(const uint8_t* data, size_t length) = 0;
    virtual void Finish(uint8_t* digest) = 0;
};

inline void HashMessage(Hasher& hasher, const uint8_t* data, size_t length, uint8_t* digest) {
    hasher.Begin();
    for (size_t offset = 0; offset < length; offset += kChunkSize) {
        hasher.Update(data + offset, std::min(kChunkSize, length - offset));
    }
    hasher.Finish(digest);
}

}  // namespace velquist::bench
