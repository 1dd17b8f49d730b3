#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "algo/cpu_features.h"
#include "algo/hash_algorithm.h"

namespace velquist {

// BLAKE2b as published in RFC 7693, unkeyed, with any digest length of 1 to 64 bytes chosen at
// construction (64 by default). The length is part of the parameter block, so a 32-byte BLAKE2b
// is not the first half of the 64-byte one.
//
// BLAKE2b marks the last block of a message as final, so a block can only be compressed once
// the next byte is known to exist. The state therefore keeps the last whole block it was given
// uncompressed ("held") and compresses it when more blocks arrive or in Final.
struct Blake2bState {
    uint64_t h[8];
    uint64_t compressed;  // bytes already folded into h: the counter of the next block minus 128
    uint32_t holding;     // 1 when held carries a whole block not yet compressed
    uint8_t held[128];
};

class Blake2b final : public HashAlgorithmBase<Blake2bState, AlgoBlake2b, 64, 128> {
public:
    explicit Blake2b(uint32_t digestSize = 64);
    const char* GetName(char* buffer) const override { return CopyName("BLAKE2b", buffer); }
    uint32_t GetDigestSize() const override { return digestSize; }
    void Reset() override;
    bool SelfTest() override;
    uint32_t ProcessBlocks(const uint8_t* data, void* state, uint32_t length) override;
    void Final(uint8_t* digest) const override;

private:
    uint32_t digestSize;
};

// Name of the kernel that Blake2b uses on this machine.
const char* Blake2bKernelName();

// Compresses `blocks` blocks at data into h. The first block is counted as ending at byte
// `counter` of the message and each further one 128 bytes later; `last` marks the (only) block
// of a call as the message's final block. Internal to src/algo and the tests.
using Blake2bBlockFunction = void (*)(uint64_t* h, const uint8_t* data, size_t blocks,
                                      uint64_t counter, bool last);

struct Blake2bKernel {
    const char* name;
    bool (*supported)(const CpuFeatures& features);
    Blake2bBlockFunction compress;
};

// Best first; the last is the portable code.
std::span<const Blake2bKernel> Blake2bKernels();

void Blake2bCompressPortable(uint64_t* h, const uint8_t* data, size_t blocks, uint64_t counter,
                             bool last);
#if defined(__x86_64__)
void Blake2bCompressAvx2(uint64_t* h, const uint8_t* data, size_t blocks, uint64_t counter,
                         bool last);
#endif

// The message word order of each round; rounds 10 and 11 repeat rounds 0 and 1.
inline constexpr uint8_t kBlake2bSigma[12][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
    {11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4},
    {7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8},
    {9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13},
    {2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9},
    {12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11},
    {13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10},
    {6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5},
    {10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
};

inline constexpr uint64_t kBlake2bIv[8] = {0x6a09e667f3bcc908, 0xbb67ae8584caa73b,
                                           0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
                                           0x510e527fade682d1, 0x9b05688c2b3e6c1f,
                                           0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};

}  // namespace velquist
