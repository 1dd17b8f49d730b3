#include "algo/xxh.h"

#include <bit>
#include <cstring>

// XXH32 and XXH64: four lanes, each multiplied, rotated and multiplied again per word, so the
// lanes' multiplications overlap. Inputs shorter than one stripe (16 or 32 bytes) never use the
// lanes and start from the fifth prime instead; the tail is folded in word by word, then byte
// by byte, before the final avalanche.

namespace velquist {
namespace {

constexpr uint32_t kP32_1 = 0x9E3779B1, kP32_2 = 0x85EBCA77, kP32_3 = 0xC2B2AE3D;
constexpr uint32_t kP32_4 = 0x27D4EB2F, kP32_5 = 0x165667B1;
constexpr uint64_t kP64_1 = 0x9E3779B185EBCA87, kP64_2 = 0xC2B2AE3D27D4EB4F;
constexpr uint64_t kP64_3 = 0x165667B19E3779F9, kP64_4 = 0x85EBCA77C2B2AE63;
constexpr uint64_t kP64_5 = 0x27D4EB2F165667C5;

// The empty asm pins each lane to a general register. Otherwise GCC packs the four lanes into
// one SSE2 register, where a 32-bit multiply by a constant becomes a chain of shifts and adds
// (SSE2 has no pmulld): a quarter of the scalar speed.
inline uint32_t Round32(uint32_t acc, uint32_t lane) {
    acc = std::rotl(acc + lane * kP32_2, 13) * kP32_1;
#if defined(__GNUC__)
    __asm__("" : "+r"(acc));
#endif
    return acc;
}
inline uint64_t Round64(uint64_t acc, uint64_t lane) {
    return std::rotl(acc + lane * kP64_2, 31) * kP64_1;
}

}  // namespace

void Xxh32::Reset() {
    HashAlgorithm::Reset();
    state = {kP32_1 + kP32_2, kP32_2, 0, 0u - kP32_1};
}

bool Xxh32::SelfTest() {
    static const TestVector kVectors[] = {{"abc", "32d153ff"}};
    return RunSelfTest("02cc5d05", kVectors, 1, "e1155920");
}

uint32_t Xxh32::ProcessBlocks(const uint8_t* data, void* chaining, uint32_t length) {
    uint32_t v[4];
    std::memcpy(v, chaining, sizeof v);
    uint32_t v0 = v[0], v1 = v[1], v2 = v[2], v3 = v[3];
    const uint32_t rest = length % kBlockSize;
    for (const uint8_t* end = data + (length - rest); data < end; data += 16) {
        v0 = Round32(v0, LoadLe32(data));
        v1 = Round32(v1, LoadLe32(data + 4));
        v2 = Round32(v2, LoadLe32(data + 8));
        v3 = Round32(v3, LoadLe32(data + 12));
    }
    v[0] = v0, v[1] = v1, v[2] = v2, v[3] = v3;
    std::memcpy(chaining, v, sizeof v);
    return rest;
}

void Xxh32::Final(uint8_t* digest) const {
    uint32_t h = totalBytes >= kBlockSize ? std::rotl(state[0], 1) + std::rotl(state[1], 7) +
                                                std::rotl(state[2], 12) + std::rotl(state[3], 18)
                                          : kP32_5;
    h += static_cast<uint32_t>(totalBytes);
    const uint8_t* p = buffer;
    const uint8_t* end = buffer + buffered;
    for (; end - p >= 4; p += 4) h = std::rotl(h + LoadLe32(p) * kP32_3, 17) * kP32_4;
    for (; p < end; ++p) h = std::rotl(h + *p * kP32_5, 11) * kP32_1;
    h ^= h >> 15;
    h *= kP32_2;
    h ^= h >> 13;
    h *= kP32_3;
    h ^= h >> 16;
    StoreBe32(digest, h);
}

void Xxh64::Reset() {
    HashAlgorithm::Reset();
    state = {kP64_1 + kP64_2, kP64_2, 0, 0 - kP64_1};
}

bool Xxh64::SelfTest() {
    static const TestVector kVectors[] = {{"abc", "44bc2cf5ad770999"}};
    return RunSelfTest("ef46db3751d8e999", kVectors, 1, "dc483aaa9b4fdc40");
}

uint32_t Xxh64::ProcessBlocks(const uint8_t* data, void* chaining, uint32_t length) {
    uint64_t v[4];
    std::memcpy(v, chaining, sizeof v);
    const uint32_t rest = length % kBlockSize;
    for (const uint8_t* end = data + (length - rest); data < end; data += 32) {
        v[0] = Round64(v[0], LoadLe64(data));
        v[1] = Round64(v[1], LoadLe64(data + 8));
        v[2] = Round64(v[2], LoadLe64(data + 16));
        v[3] = Round64(v[3], LoadLe64(data + 24));
    }
    std::memcpy(chaining, v, sizeof v);
    return rest;
}

void Xxh64::Final(uint8_t* digest) const {
    uint64_t h;
    if (totalBytes >= kBlockSize) {
        h = std::rotl(state[0], 1) + std::rotl(state[1], 7) + std::rotl(state[2], 12) +
            std::rotl(state[3], 18);
        for (uint64_t v : state) h = (h ^ Round64(0, v)) * kP64_1 + kP64_4;
    } else {
        h = kP64_5;
    }
    h += totalBytes;
    const uint8_t* p = buffer;
    const uint8_t* end = buffer + buffered;
    for (; end - p >= 8; p += 8) h = std::rotl(h ^ Round64(0, LoadLe64(p)), 27) * kP64_1 + kP64_4;
    if (end - p >= 4) {
        h = std::rotl(h ^ LoadLe32(p) * kP64_1, 23) * kP64_2 + kP64_3;
        p += 4;
    }
    for (; p < end; ++p) h = std::rotl(h ^ *p * kP64_5, 11) * kP64_1;
    h ^= h >> 33;
    h *= kP64_2;
    h ^= h >> 29;
    h *= kP64_3;
    h ^= h >> 32;
    StoreBe64(digest, h);
}

}  // namespace velquist
