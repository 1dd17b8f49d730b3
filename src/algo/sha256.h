#pragma once

#include <array>

#include "algo/hash_algorithm.h"

namespace velquist {

// Name of the kernel that ProcessBlocks of Sha256 and Sha224 uses on this machine.
const char* Sha256KernelName();

// SHA-256 as published in FIPS 180-2.
class Sha256 final : public HashAlgorithmBase<std::array<uint32_t, 8>, AlgoSha256, 32, 64> {
public:
    Sha256() { Reset(); }
    const char* GetName(char* buffer) const override { return CopyName("SHA-256", buffer); }
    void Reset() override;
    bool SelfTest() override;
    uint32_t ProcessBlocks(const uint8_t* data, void* state, uint32_t length) override;
    void Final(uint8_t* digest) const override;
};

// SHA-224 as published in FIPS 180-4: SHA-256's compression from other initial values, cut to
// seven words.
class Sha224 final : public HashAlgorithmBase<std::array<uint32_t, 8>, AlgoSha224, 28, 64> {
public:
    Sha224() { Reset(); }
    const char* GetName(char* buffer) const override { return CopyName("SHA-224", buffer); }
    void Reset() override;
    bool SelfTest() override;
    uint32_t ProcessBlocks(const uint8_t* data, void* state, uint32_t length) override;
    void Final(uint8_t* digest) const override;
};

}  // namespace velquist
