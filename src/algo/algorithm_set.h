#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "algo/algorithm_id.h"
#include "algo/hash_algorithm.h"

namespace velquist {

// Everything the rest of the program knows about one algorithm. Every module that lists,
// labels, lays out or creates algorithms walks this one table.
struct AlgorithmDescriptor {
    AlgorithmId id;
    const char* name;        // what the object reports: "SHA-1"
    const char* label;       // switches and speed figures: "SHA1"; CRC-16 is "CRC16"
    const char* listLabel;   // inside hash lists: "SHA1"; CRC-16 is "CRC"
    const char* extension;   // one-algorithm list files: ".sha1"
    int32_t digestSize;      // bytes Final writes
    int32_t slotSize;        // bytes reserved in a digest record (a multiple of 4)
    std::unique_ptr<HashAlgorithm> (*create)();
    const char* (*kernelName)();  // the block kernel chosen for this machine, for reports
};

extern const std::array<AlgorithmDescriptor, kAlgorithmCount> kAlgorithms;

// Bit index of a single id (0 to kAlgorithmCount - 1), or -1 for anything else (0, several
// bits, high bits).
int BitIndexOf(AlgorithmId id);
// The descriptor of a single id, or null.
const AlgorithmDescriptor* FindAlgorithm(AlgorithmId id);

// Digest bytes of the id; with forStorage, its slot bytes (only CRC-16 differs: 4, not 2).
// -1 for a value that is not one of the ids.
int32_t DigestStorageSize(AlgorithmId id, bool forStorage);
// A fresh, reset object of the id's class; null for a value that is not one of the ids.
std::unique_ptr<HashAlgorithm> CreateAlgorithm(AlgorithmId id);
// The id whose name ("CRC32", "crc", "SHA256", "RIPEMD160", ...) starts text, compared without
// case, and the length of that name in *matched; -1 (matched untouched) when none does.
int32_t ParseAlgorithmName(const char* text, int32_t* matched);

// Where each selected algorithm's digest lives in a file's digest record. The record is the
// slots of the selected algorithms in bit order, without gaps.
struct DigestLayout {
    static constexpr int32_t kFullBlake2bBytes = 64;

    std::array<int32_t, 32> offsets{};
    std::array<AlgorithmId, 32> ids{};
    int32_t count = 0;
    int32_t total = 0;
    // BLAKE2b's digest length, which its lists choose (b2sum -l 256); a shorter digest is not a
    // prefix of the longer one, so the objects must be made for it. Its slot keeps 64 bytes.
    int32_t blake2bBytes = kFullBlake2bBytes;
    // Read at every render, so a change of the lower-case setting shows at once. The owner
    // points it at the application's setting; null renders upper case.
    const int32_t* displaySmallLetter = nullptr;

    DigestLayout() { Build(0); }

    void Build(AlgorithmMask mask, int32_t blake2bDigestBytes = kFullBlake2bBytes);
    int32_t OffsetOf(AlgorithmId id) const;
    // The bytes of id's digest in this layout's records; -1 for a value that is not an id.
    int32_t DigestBytes(AlgorithmId id) const;
    // Fills array[0..count) with one new object per selected algorithm in bit order and sets
    // array[count] to null; array must hold count + 1 pointers.
    void CreateAlgorithms(HashAlgorithm** array) const;
    // Destroys and clears array[0..count); null entries are skipped.
    void DestroyAlgorithms(HashAlgorithm** array) const;
    // Writes the digest of id as hex text (text holds at least 129 characters) and returns
    // the number of digits, or writes an empty text and returns 0 when id is not laid out.
    int32_t RenderDigestHex(const uint8_t* record, char* text, AlgorithmId id) const;
};

}  // namespace velquist
