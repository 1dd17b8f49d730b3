#pragma once

#include <array>

#include "algo/hash_algorithm.h"

namespace velquist {

// Name of the kernel that ProcessBlocks of Sha512 uses on this machine.
const char* Sha512KernelName();

// SHA-384 and SHA-512 as published in FIPS 180-2. They share one block function (below) and
// differ only in their initial values and in how many words Final writes.
uint32_t Sha512ProcessBlocks(const uint8_t* data, uint64_t* state, uint32_t length);

class Sha384 final : public HashAlgorithmBase<std::array<uint64_t, 8>, AlgoSha384, 48, 128> {
public:
    Sha384() { Reset(); }
    const char* GetName(char* buffer) const override { return CopyName("SHA-384", buffer); }
    void Reset() override;
    bool SelfTest() override;
    uint32_t ProcessBlocks(const uint8_t* data, void* state, uint32_t length) override;
    void Final(uint8_t* digest) const override;
};

class Sha512 final : public HashAlgorithmBase<std::array<uint64_t, 8>, AlgoSha512, 64, 128> {
public:
    Sha512() { Reset(); }
    const char* GetName(char* buffer) const override { return CopyName("SHA-512", buffer); }
    void Reset() override;
    bool SelfTest() override;
    uint32_t ProcessBlocks(const uint8_t* data, void* state, uint32_t length) override;
    void Final(uint8_t* digest) const override;
};

}  // namespace velquist
