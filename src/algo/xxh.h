#pragma once

#include <array>
#include <span>

#include "algo/cpu_features.h"
#include "algo/hash_algorithm.h"

namespace velquist {

// The xxHash family as its published definition gives it, with seed 0 and, for XXH3, the default
// secret. Digests are the canonical big-endian bytes that the xxhsum tool prints (XXH128: the
// high half first).

class Xxh32 final : public HashAlgorithmBase<std::array<uint32_t, 4>, AlgoXxh32, 4, 16> {
public:
    Xxh32() { Reset(); }
    const char* GetName(char* buffer) const override { return CopyName("XXH32", buffer); }
    void Reset() override;
    bool SelfTest() override;
    uint32_t ProcessBlocks(const uint8_t* data, void* state, uint32_t length) override;
    void Final(uint8_t* digest) const override;
};

class Xxh64 final : public HashAlgorithmBase<std::array<uint64_t, 4>, AlgoXxh64, 8, 32> {
public:
    Xxh64() { Reset(); }
    const char* GetName(char* buffer) const override { return CopyName("XXH64", buffer); }
    void Reset() override;
    bool SelfTest() override;
    uint32_t ProcessBlocks(const uint8_t* data, void* state, uint32_t length) override;
    void Final(uint8_t* digest) const override;
};

// XXH3 cannot finish from a chaining value and a tail shorter than its 64-byte stripe as the
// base class keeps it: inputs of up to 240 bytes are hashed whole by other formulas, and the
// last stripe is always the input's last 64 bytes, read again even when they overlap stripes
// already taken in. So the state carries the first 240 bytes and the latest whole stripe, which
// is accumulated only once more input shows that it is not the last.
struct Xxh3State {
    uint64_t acc[8];
    uint8_t pending[64];  // the latest whole stripe, not yet accumulated
    uint8_t head[240];    // the first bytes, while there are no more than 240
    uint64_t consumed;    // bytes of whole stripes taken in
    uint32_t stripeInBlock;
};

template <AlgorithmId Id, uint32_t DigestSize>
class Xxh3 final : public HashAlgorithmBase<Xxh3State, Id, DigestSize, 64> {
    using Base = HashAlgorithmBase<Xxh3State, Id, DigestSize, 64>;

public:
    Xxh3() { Reset(); }
    const char* GetName(char* buffer) const override {
        return Base::CopyName(DigestSize == 8 ? "XXH3-64" : "XXH128", buffer);
    }
    void Reset() override;
    bool SelfTest() override;
    uint32_t ProcessBlocks(const uint8_t* data, void* state, uint32_t length) override;
    void Final(uint8_t* digest) const override;
};

using Xxh3_64 = Xxh3<AlgoXxh3_64, 8>;
using Xxh128 = Xxh3<AlgoXxh128, 16>;

extern template class Xxh3<AlgoXxh3_64, 8>;
extern template class Xxh3<AlgoXxh128, 16>;

// Name of the kernel of XXH3's stripe loop on this machine.
const char* Xxh3KernelName();

// The stripe loop's kernels, best first, the portable one last; internal to src/algo and the
// tests. stripes accumulates `count` stripes at data into acc, the first being stripe
// `stripeInBlock` (0 to 15) of its block, and scrambles acc after each block's sixteenth.
struct Xxh3Kernel {
    const char* name;
    bool (*supported)(const CpuFeatures& features);
    void (*stripes)(uint64_t* acc, const uint8_t* data, size_t count, uint32_t stripeInBlock);
};
std::span<const Xxh3Kernel> Xxh3Kernels();

inline constexpr uint32_t kXxh3StripesPerBlock = 16;
inline constexpr uint64_t kXxhPrime32_1 = 0x9E3779B1;

// The default secret of the published definition, read as little-endian words.
alignas(64) inline constexpr uint8_t kXxh3Secret[192] = {
    0xb8, 0xfe, 0x6c, 0x39, 0x23, 0xa4, 0x4b, 0xbe, 0x7c, 0x01, 0x81, 0x2c, 0xf7, 0x21, 0xad, 0x1c,
    0xde, 0xd4, 0x6d, 0xe9, 0x83, 0x90, 0x97, 0xdb, 0x72, 0x40, 0xa4, 0xa4, 0xb7, 0xb3, 0x67, 0x1f,
    0xcb, 0x79, 0xe6, 0x4e, 0xcc, 0xc0, 0xe5, 0x78, 0x82, 0x5a, 0xd0, 0x7d, 0xcc, 0xff, 0x72, 0x21,
    0xb8, 0x08, 0x46, 0x74, 0xf7, 0x43, 0x24, 0x8e, 0xe0, 0x35, 0x90, 0xe6, 0x81, 0x3a, 0x26, 0x4c,
    0x3c, 0x28, 0x52, 0xbb, 0x91, 0xc3, 0x00, 0xcb, 0x88, 0xd0, 0x65, 0x8b, 0x1b, 0x53, 0x2e, 0xa3,
    0x71, 0x64, 0x48, 0x97, 0xa2, 0x0d, 0xf9, 0x4e, 0x38, 0x19, 0xef, 0x46, 0xa9, 0xde, 0xac, 0xd8,
    0xa8, 0xfa, 0x76, 0x3f, 0xe3, 0x9c, 0x34, 0x3f, 0xf9, 0xdc, 0xbb, 0xc7, 0xc7, 0x0b, 0x4f, 0x1d,
    0x8a, 0x51, 0xe0, 0x4b, 0xcd, 0xb4, 0x59, 0x31, 0xc8, 0x9f, 0x7e, 0xc9, 0xd9, 0x78, 0x73, 0x64,
    0xea, 0xc5, 0xac, 0x83, 0x34, 0xd3, 0xeb, 0xc3, 0xc5, 0x81, 0xa0, 0xff, 0xfa, 0x13, 0x63, 0xeb,
    0x17, 0x0d, 0xdd, 0x51, 0xb7, 0xf0, 0xda, 0x49, 0xd3, 0x16, 0x55, 0x26, 0x29, 0xd4, 0x68, 0x9e,
    0x2b, 0x16, 0xbe, 0x58, 0x7d, 0x47, 0xa1, 0xfc, 0x8f, 0xf8, 0xb8, 0xd1, 0x7a, 0xd0, 0x31, 0xce,
    0x45, 0xcb, 0x3a, 0x8f, 0x95, 0x16, 0x04, 0x28, 0xaf, 0xd7, 0xfb, 0xca, 0xbb, 0x4b, 0x40, 0x7e,
};

void Xxh3StripesPortable(uint64_t* acc, const uint8_t* data, size_t count, uint32_t stripeInBlock);
#if defined(__x86_64__)
void Xxh3StripesSse2(uint64_t* acc, const uint8_t* data, size_t count, uint32_t stripeInBlock);
void Xxh3StripesAvx2(uint64_t* acc, const uint8_t* data, size_t count, uint32_t stripeInBlock);
void Xxh3StripesAvx512(uint64_t* acc, const uint8_t* data, size_t count, uint32_t stripeInBlock);
#endif

}  // namespace velquist
