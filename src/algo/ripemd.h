#pragma once

#include <array>

#include "algo/hash_algorithm.h"

namespace velquist {

// Name of the kernel that ProcessBlocks of Ripemd128 uses on this machine.
const char* Ripemd128KernelName();

// Name of the kernel that ProcessBlocks of Ripemd160 uses on this machine.
const char* Ripemd160KernelName();

// Name of the kernel that ProcessBlocks of Ripemd256 uses on this machine.
const char* Ripemd256KernelName();

// Name of the kernel that ProcessBlocks of Ripemd320 uses on this machine.
const char* Ripemd320KernelName();

// RIPEMD-128 and RIPEMD-160, and the double-width RIPEMD-256 and RIPEMD-320 published with them:
// the two parallel lines keep separate chaining values and swap one word after each round.
class Ripemd128 final : public HashAlgorithmBase<std::array<uint32_t, 4>, AlgoRipemd128, 16, 64> {
public:
    Ripemd128() { Reset(); }
    const char* GetName(char* buffer) const override { return CopyName("RIPEMD-128", buffer); }
    void Reset() override;
    bool SelfTest() override;
    uint32_t ProcessBlocks(const uint8_t* data, void* state, uint32_t length) override;
    void Final(uint8_t* digest) const override;
};

class Ripemd160 final : public HashAlgorithmBase<std::array<uint32_t, 5>, AlgoRipemd160, 20, 64> {
public:
    Ripemd160() { Reset(); }
    const char* GetName(char* buffer) const override { return CopyName("RIPEMD-160", buffer); }
    void Reset() override;
    bool SelfTest() override;
    uint32_t ProcessBlocks(const uint8_t* data, void* state, uint32_t length) override;
    void Final(uint8_t* digest) const override;
};

class Ripemd256 final : public HashAlgorithmBase<std::array<uint32_t, 8>, AlgoRipemd256, 32, 64> {
public:
    Ripemd256() { Reset(); }
    const char* GetName(char* buffer) const override { return CopyName("RIPEMD-256", buffer); }
    void Reset() override;
    bool SelfTest() override;
    uint32_t ProcessBlocks(const uint8_t* data, void* state, uint32_t length) override;
    void Final(uint8_t* digest) const override;
};

class Ripemd320 final : public HashAlgorithmBase<std::array<uint32_t, 10>, AlgoRipemd320, 40, 64> {
public:
    Ripemd320() { Reset(); }
    const char* GetName(char* buffer) const override { return CopyName("RIPEMD-320", buffer); }
    void Reset() override;
    bool SelfTest() override;
    uint32_t ProcessBlocks(const uint8_t* data, void* state, uint32_t length) override;
    void Final(uint8_t* digest) const override;
};

}  // namespace velquist
