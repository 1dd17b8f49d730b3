#pragma once

#include <cstddef>
#include <cstdint>

#include "algo/algorithm_id.h"

namespace velquist {

// The one interface behind every checksum and digest. The base class owns what all algorithms
// share: buffering of an incomplete block and the 64-bit byte count. A concrete class adds only
// its chaining value (`state`) and the block and finalisation arithmetic.
//
// Final works on copies so reading a digest never disturbs a running computation: it may be
// called any number of times and feeding may continue afterwards.
class HashAlgorithm {
public:
    static constexpr uint32_t kMaxBlockSize = 512;
    static constexpr size_t kMaxDigestSize = 64;

    virtual ~HashAlgorithm() = default;

    // With a null buffer, the constant name; otherwise the name copied into buffer (at most
    // 11 bytes with its NUL) and buffer returned.
    virtual const char* GetName(char* buffer) const = 0;
    virtual AlgorithmId GetId() const = 0;
    virtual uint32_t GetDigestSize() const = 0;
    virtual uint32_t GetBlockSize() const = 0;
    virtual void Reset();
    virtual bool SelfTest() = 0;
    // Compresses every whole block at data into the chaining value at state in one call and
    // returns the count of trailing bytes left untouched (length mod block size).
    virtual uint32_t ProcessBlocks(const uint8_t* data, void* state, uint32_t length) = 0;
    virtual uint32_t Process(const uint8_t* data, uint32_t length) = 0;
    virtual void Final(uint8_t* digest) const = 0;

    void Update(const void* data, uint32_t length);
    void TakeDigest(uint8_t* digest);
    void GetHexDigest(char* text, bool lowercase);
    int32_t CompareHexDigest(const char* text);

    uint32_t Buffered() const { return buffered; }
    uint64_t TotalBytes() const { return totalBytes; }

protected:
    HashAlgorithm() = default;
    HashAlgorithm(const HashAlgorithm&) = default;
    HashAlgorithm& operator=(const HashAlgorithm&) = default;

    // The self-test protocol shared by all classes: the empty input, then each text vector in
    // order, then one million "a" fed in a single Update.
    struct TestVector {
        const char* text;
        const char* expectedHex;
    };
    bool RunSelfTest(const char* emptyHex, const TestVector* vectors, size_t vectorCount,
                     const char* millionHex);

    uint32_t buffered = 0;
    uint64_t totalBytes = 0;
    alignas(16) uint8_t buffer[kMaxBlockSize] = {};
};

// Writes 2 * length hex digits and a NUL; text must hold 2 * length + 1 characters.
void HexEncode(char* text, const uint8_t* bytes, size_t length, bool lowercase);

// Reads pairs of hex digits (at most 1024 pairs) until a NUL or a non-hex character and returns
// the number of bytes produced; bytes must hold 1024 bytes.
uint32_t ParseHexBytes(const char* text, uint8_t* bytes);

// Shared by the algorithm implementations: loads and stores of words in a given byte order,
// independent of alignment.
inline uint32_t LoadLe32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint32_t LoadBe32(const uint8_t* p) {
    return uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
}
inline uint64_t LoadBe64(const uint8_t* p) {
    return uint64_t(LoadBe32(p)) << 32 | LoadBe32(p + 4);
}
inline uint64_t LoadLe64(const uint8_t* p) {
    return uint64_t(LoadLe32(p)) | uint64_t(LoadLe32(p + 4)) << 32;
}
inline void StoreLe32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline void StoreBe32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
inline void StoreLe64(uint8_t* p, uint64_t v) {
    StoreLe32(p, uint32_t(v));
    StoreLe32(p + 4, uint32_t(v >> 32));
}
inline void StoreBe64(uint8_t* p, uint64_t v) {
    StoreBe32(p, uint32_t(v >> 32));
    StoreBe32(p + 4, uint32_t(v));
}

// The parts every concrete class has in common: its constants and its own chaining value.
// Concrete classes are final so that Process reaches ProcessBlocks without a virtual call.
template <typename StateT, AlgorithmId Id, uint32_t DigestSize, uint32_t BlockSize>
class HashAlgorithmBase : public HashAlgorithm {
public:
    static constexpr AlgorithmId kId = Id;
    static constexpr uint32_t kDigestSize = DigestSize;
    static constexpr uint32_t kBlockSize = BlockSize;
    using State = StateT;

    AlgorithmId GetId() const override { return Id; }
    uint32_t GetDigestSize() const override { return DigestSize; }
    uint32_t GetBlockSize() const override { return BlockSize; }
    uint32_t Process(const uint8_t* data, uint32_t length) override {
        return ProcessBlocks(data, &state, length);
    }

protected:
    static const char* CopyName(const char* name, char* buffer);

    State state{};
};

template <typename StateT, AlgorithmId Id, uint32_t DigestSize, uint32_t BlockSize>
const char* HashAlgorithmBase<StateT, Id, DigestSize, BlockSize>::CopyName(const char* name,
                                                                           char* buffer) {
    if (buffer == nullptr) return name;
    size_t i = 0;
    do {
        buffer[i] = name[i];
    } while (name[i++] != '\0');
    return buffer;
}

}  // namespace velquist
