#pragma once

#include "algo/hash_algorithm.h"

namespace velquist {

// Name of the kernel that ProcessBlocks of Crc16 uses on this machine.
const char* Crc16KernelName();

// Name of the kernel that ProcessBlocks of Crc32 uses on this machine.
const char* Crc32KernelName();

// Reflected, table-driven CRCs fed through the same block-buffered Update as the digests.
// CRC-16 is CRC-16/MCRF4XX (reflected polynomial 0x8408, initial 0xFFFF, no final XOR);
// CRC-32 is the CRC-32 of zlib and ZIP (0xEDB88320, initial and final XOR 0xFFFFFFFF).

// The register after every one of the length bytes.
uint32_t Crc16UpdateBytes(const uint8_t* data, uint32_t crc, size_t length);
uint32_t Crc32UpdateBytes(const uint8_t* data, uint32_t crc, size_t length);
// The register after the first 64 * floor(length / 64) bytes; the rest is not read.
uint32_t Crc16UpdateBlocks(const uint8_t* data, uint32_t crc, size_t length);
uint32_t Crc32UpdateBlocks(const uint8_t* data, uint32_t crc, size_t length);

class Crc16 final : public HashAlgorithmBase<uint32_t, AlgoCrc16, 2, 64> {
public:
    Crc16() { Reset(); }
    const char* GetName(char* buffer) const override { return CopyName("CRC16", buffer); }
    void Reset() override;
    bool SelfTest() override;
    // The register lives in the object; the state argument is ignored.
    uint32_t ProcessBlocks(const uint8_t* data, void* state, uint32_t length) override;
    void Final(uint8_t* digest) const override;
};

class Crc32 final : public HashAlgorithmBase<uint32_t, AlgoCrc32, 4, 64> {
public:
    Crc32() { Reset(); }
    const char* GetName(char* buffer) const override { return CopyName("CRC32", buffer); }
    void Reset() override;
    bool SelfTest() override;
    uint32_t ProcessBlocks(const uint8_t* data, void* state, uint32_t length) override;
    void Final(uint8_t* digest) const override;
};

}  // namespace velquist
