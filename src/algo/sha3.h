#pragma once

#include <array>
#include <span>

#include "algo/cpu_features.h"
#include "algo/hash_algorithm.h"

namespace velquist {

// Name of the Keccak kernel that the SHA-3 classes use on this machine.
const char* Sha3KernelName();

// SHA3-224, SHA3-256, SHA3-384 and SHA3-512 as published in FIPS 202: the sponge over
// Keccak-f[1600] with a rate of 200 - 2 * digest bytes and the domain bits 01 before the
// pad10*1 padding. One template; the digest length fixes the rate and the name.
template <AlgorithmId Id, uint32_t DigestSize>
class Sha3 final
    : public HashAlgorithmBase<std::array<uint64_t, 25>, Id, DigestSize, 200 - 2 * DigestSize> {
    using Base = HashAlgorithmBase<std::array<uint64_t, 25>, Id, DigestSize, 200 - 2 * DigestSize>;

public:
    Sha3() { Reset(); }
    const char* GetName(char* buffer) const override;
    void Reset() override {
        HashAlgorithm::Reset();
        this->state.fill(0);
    }
    bool SelfTest() override;
    uint32_t ProcessBlocks(const uint8_t* data, void* state, uint32_t length) override;
    void Final(uint8_t* digest) const override;
};

using Sha3_224 = Sha3<AlgoSha3_224, 28>;
using Sha3_256 = Sha3<AlgoSha3_256, 32>;
using Sha3_384 = Sha3<AlgoSha3_384, 48>;
using Sha3_512 = Sha3<AlgoSha3_512, 64>;

extern template class Sha3<AlgoSha3_224, 28>;
extern template class Sha3<AlgoSha3_256, 32>;
extern template class Sha3<AlgoSha3_384, 48>;
extern template class Sha3<AlgoSha3_512, 64>;

// The permutation kernels, best first, the portable one last; internal to src/algo and the
// tests. absorb xors `blocks` blocks of rateBytes (144, 136, 104 or 72) into the 25 lanes at
// state, permuting after each.
struct KeccakKernel {
    const char* name;
    bool (*supported)(const CpuFeatures& features);
    void (*absorb)(uint64_t* state, const uint8_t* data, size_t blocks, uint32_t rateBytes);
};
std::span<const KeccakKernel> KeccakKernels();

void KeccakAbsorbPortable(uint64_t* state, const uint8_t* data, size_t blocks, uint32_t rateBytes);
#if defined(__x86_64__)
void KeccakAbsorbBmi2(uint64_t* state, const uint8_t* data, size_t blocks, uint32_t rateBytes);
#endif

}  // namespace velquist
