#pragma once

#include <array>

#include "algo/hash_algorithm.h"

namespace velquist {

// Name of the kernel that ProcessBlocks of Sha1 uses on this machine.
const char* Sha1KernelName();

// SHA-1 as published in FIPS 180-2.
class Sha1 final : public HashAlgorithmBase<std::array<uint32_t, 5>, AlgoSha1, 20, 64> {
public:
    Sha1() { Reset(); }
    const char* GetName(char* buffer) const override { return CopyName("SHA-1", buffer); }
    void Reset() override;
    bool SelfTest() override;
    uint32_t ProcessBlocks(const uint8_t* data, void* state, uint32_t length) override;
    void Final(uint8_t* digest) const override;
};

}  // namespace velquist
