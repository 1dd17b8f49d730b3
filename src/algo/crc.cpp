// Both CRCs are reflected, so the register shifts right and the low byte of the register meets
// the next input byte. The byte routine is the textbook one-table step. The block routine gives
// exactly the same register but consumes eight bytes per step ("slicing by 8"): table k holds the
// effect of a byte that still has k further zero bytes to pass through the register, so eight
// independent look-ups replace eight dependent ones. That works for any reflected CRC of 32 bits
// or fewer, which is why CRC-16 shares the code with CRC-32.
#include "algo/crc.h"

#include <array>
#include <bit>
#include <cstring>

namespace velquist {
namespace {

using SliceTables = std::array<std::array<uint32_t, 256>, 8>;

constexpr SliceTables MakeTables(uint32_t reflectedPolynomial) {
    SliceTables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ reflectedPolynomial : c >> 1;
        t[0][i] = c;
    }
    for (size_t k = 1; k < 8; ++k) {
        for (size_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    }
    return t;
}

constexpr SliceTables kCrc16Tables = MakeTables(0x8408);
constexpr SliceTables kCrc32Tables = MakeTables(0xEDB88320);
static_assert(kCrc16Tables[0][1] == 0x1189 && kCrc16Tables[0][3] == 0x329B);
static_assert(kCrc32Tables[0][1] == 0x77073096 && kCrc32Tables[0][3] == 0x990951BA);

inline uint32_t UpdateBytes(const SliceTables& t, const uint8_t* data, uint32_t crc,
                            size_t length) {
    for (size_t i = 0; i < length; ++i) crc = (crc >> 8) ^ t[0][(crc ^ data[i]) & 0xFF];
    return crc;
}

inline uint32_t Step8(const SliceTables& t, const uint8_t* p, uint32_t crc) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    v ^= crc;
    return t[7][v & 0xFF] ^ t[6][(v >> 8) & 0xFF] ^ t[5][(v >> 16) & 0xFF] ^
           t[4][(v >> 24) & 0xFF] ^ t[3][(v >> 32) & 0xFF] ^ t[2][(v >> 40) & 0xFF] ^
           t[1][(v >> 48) & 0xFF] ^ t[0][v >> 56];
}

inline uint32_t UpdateBlocks(const SliceTables& t, const uint8_t* data, uint32_t crc,
                             size_t length) {
    for (size_t blocks = length / 64; blocks > 0; --blocks, data += 64) {
        crc = Step8(t, data, crc);
        crc = Step8(t, data + 8, crc);
        crc = Step8(t, data + 16, crc);
        crc = Step8(t, data + 24, crc);
        crc = Step8(t, data + 32, crc);
        crc = Step8(t, data + 40, crc);
        crc = Step8(t, data + 48, crc);
        crc = Step8(t, data + 56, crc);
    }
    return crc;
}

}  // namespace

uint32_t Crc16UpdateBytes(const uint8_t* data, uint32_t crc, size_t length) {
    return UpdateBytes(kCrc16Tables, data, crc, length);
}
uint32_t Crc32UpdateBytes(const uint8_t* data, uint32_t crc, size_t length) {
    return UpdateBytes(kCrc32Tables, data, crc, length);
}
uint32_t Crc16UpdateBlocks(const uint8_t* data, uint32_t crc, size_t length) {
    return UpdateBlocks(kCrc16Tables, data, crc, length);
}
uint32_t Crc32UpdateBlocks(const uint8_t* data, uint32_t crc, size_t length) {
    return UpdateBlocks(kCrc32Tables, data, crc, length);
}

void Crc16::Reset() {
    HashAlgorithm::Reset();
    state = 0xFFFF;
}

uint32_t Crc16::ProcessBlocks(const uint8_t* data, void*, uint32_t length) {
    state = Crc16UpdateBlocks(data, state, length);
    return length & 63;
}

void Crc16::Final(uint8_t* digest) const {
    const uint32_t c = buffered > 0 ? Crc16UpdateBytes(buffer, state, buffered) : state;
    digest[0] = uint8_t(c >> 8);
    digest[1] = uint8_t(c);
}

bool Crc16::SelfTest() {
    static constexpr TestVector kVectors[] = {
        {"abc", "61da"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "463a"},
    };
    return RunSelfTest("ffff", kVectors, std::size(kVectors), "48e4");
}

void Crc32::Reset() {
    HashAlgorithm::Reset();
    state = 0xFFFFFFFF;
}

uint32_t Crc32::ProcessBlocks(const uint8_t* data, void*, uint32_t length) {
    state = Crc32UpdateBlocks(data, state, length);
    return length & 63;
}

void Crc32::Final(uint8_t* digest) const {
    const uint32_t c = buffered > 0 ? Crc32UpdateBytes(buffer, state, buffered) : state;
    StoreBe32(digest, ~c);
}

bool Crc32::SelfTest() {
    static constexpr TestVector kVectors[] = {
        {"abc", "352441c2"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "171a3f5f"},
    };
    return RunSelfTest("00000000", kVectors, std::size(kVectors), "dc25bfbc");
}

const char* Crc16KernelName() { return "portable"; }

const char* Crc32KernelName() { return "portable"; }

}  // namespace velquist
