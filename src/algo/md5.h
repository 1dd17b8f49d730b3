#pragma once

#include <array>

#include "algo/hash_algorithm.h"

namespace velquist {

// Name of the kernel that ProcessBlocks of Md5 uses on this machine.
const char* Md5KernelName();

// MD5 as published in RFC 1321.
class Md5 final : public HashAlgorithmBase<std::array<uint32_t, 4>, AlgoMd5, 16, 64> {
public:
    Md5() { Reset(); }
    const char* GetName(char* buffer) const override { return CopyName("MD5", buffer); }
    void Reset() override;
    bool SelfTest() override;
    uint32_t ProcessBlocks(const uint8_t* data, void* state, uint32_t length) override;
    void Final(uint8_t* digest) const override;
};

}  // namespace velquist
