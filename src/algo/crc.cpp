// Both CRCs are reflected, so the register shifts right and the low byte of the register meets
// the next input byte. The byte routine is the textbook one-table step. The block routine gives
// exactly the same register but consumes sixteen bytes per step ("slicing by 16"): table k holds
// the effect of a byte that still has k further zero bytes to pass through the register, so
// sixteen independent look-ups replace sixteen dependent ones. Only the first eight bytes of a
// step meet the register; the look-ups of the other eight, and a tree of XORs rather than a
// chain, keep the register's own dependency short. That works for any reflected CRC of 32 bits
// or fewer, which is why CRC-16 shares the code with CRC-32.
//
// The block routines are the portable kernel; where the CPU multiplies without carries, the
// folding kernels of crc_kernels.h take over and must give the very same register, because Final
// continues from it byte by byte.
#include "algo/crc.h"

#include <array>
#include <atomic>
#include <bit>
#include <cstring>

#include "algo/crc_kernels.h"

namespace velquist {
namespace {

using SliceTables = std::array<std::array<uint32_t, 256>, 16>;

constexpr SliceTables MakeTables(uint32_t reflectedPolynomial) {
    SliceTables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ reflectedPolynomial : c >> 1;
        t[0][i] = c;
    }
    for (size_t k = 1; k < t.size(); ++k) {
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

inline uint64_t Load8Le(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}

// The eight bytes of v, the first in the low byte, looked up in tables last + 7 down to last.
inline uint32_t LookUp8(const SliceTables& t, size_t last, uint64_t v) {
    const uint32_t a = t[last + 7][v & 0xFF] ^ t[last + 6][(v >> 8) & 0xFF];
    const uint32_t b = t[last + 5][(v >> 16) & 0xFF] ^ t[last + 4][(v >> 24) & 0xFF];
    const uint32_t c = t[last + 3][(v >> 32) & 0xFF] ^ t[last + 2][(v >> 40) & 0xFF];
    const uint32_t d = t[last + 1][(v >> 48) & 0xFF] ^ t[last][v >> 56];
    return (a ^ b) ^ (c ^ d);
}

inline uint32_t Step16(const SliceTables& t, const uint8_t* p, uint32_t crc) {
    const uint32_t later = LookUp8(t, 0, Load8Le(p + 8));
    return LookUp8(t, 8, Load8Le(p) ^ crc) ^ later;
}

inline uint32_t UpdateBlocks(const SliceTables& t, const uint8_t* data, uint32_t crc,
                             size_t length) {
    for (size_t blocks = length / 64; blocks > 0; --blocks, data += 64) {
        crc = Step16(t, data, crc);
        crc = Step16(t, data + 16, crc);
        crc = Step16(t, data + 32, crc);
        crc = Step16(t, data + 48, crc);
    }
    return crc;
}

uint32_t Crc16BlocksPortable(const uint8_t* data, uint32_t crc, size_t length) {
    return UpdateBlocks(kCrc16Tables, data, crc, length);
}
uint32_t Crc32BlocksPortable(const uint8_t* data, uint32_t crc, size_t length) {
    return UpdateBlocks(kCrc32Tables, data, crc, length);
}

bool Always(const CpuFeatures&) {
    return true;
}

#if defined(__x86_64__) || defined(__i386__)
bool HasPclmul(const CpuFeatures& f) {
    return f.pclmul && f.sse41;
}
bool HasPclmulAvx(const CpuFeatures& f) {
    return f.pclmul && f.sse41 && f.avx;
}
bool HasVpclmul256(const CpuFeatures& f) {
    return f.vpclmul && f.avx2 && f.sse41;
}
bool HasVpclmul512(const CpuFeatures& f) {
    return f.vpclmul && f.avx512 && f.sse41;
}
#endif

constexpr CrcKernel kKernels[] = {
    {"portable", Always, Crc16BlocksPortable, Crc32BlocksPortable},
#if defined(__x86_64__) || defined(__i386__)
    {"pclmul", HasPclmul, Crc16BlocksPclmul, Crc32BlocksPclmul},
    {"pclmul-avx", HasPclmulAvx, Crc16BlocksPclmulAvx, Crc32BlocksPclmulAvx},
    {"vpclmul256", HasVpclmul256, Crc16BlocksVpclmul256, Crc32BlocksVpclmul256},
    {"vpclmul512", HasVpclmul512, Crc16BlocksVpclmul512, Crc32BlocksVpclmul512},
#endif
};

const CrcKernel& ChooseKernel() {
    const CpuFeatures& features = GetCpuFeatures();
    const CrcKernel* chosen = &kKernels[0];
    for (const CrcKernel& kernel : kKernels) {
        if (kernel.supported(features)) chosen = &kernel;
    }
    return *chosen;
}

uint32_t ResolveCrc16(const uint8_t* data, uint32_t crc, size_t length);
uint32_t ResolveCrc32(const uint8_t* data, uint32_t crc, size_t length);

// The block routines in use. They start at resolvers that choose the kernel on the first call
// and put its functions here, so that later calls cost one load and one indirect call. Constant
// initialisation keeps them valid even for callers that run before dynamic initialisation.
constinit std::atomic<CrcBlocksFunction> crc16Blocks{ResolveCrc16};
constinit std::atomic<CrcBlocksFunction> crc32Blocks{ResolveCrc32};

void InstallChosenKernel() {
    crc16Blocks.store(ChosenCrcKernel().crc16, std::memory_order_relaxed);
    crc32Blocks.store(ChosenCrcKernel().crc32, std::memory_order_relaxed);
}

uint32_t ResolveCrc16(const uint8_t* data, uint32_t crc, size_t length) {
    InstallChosenKernel();
    return ChosenCrcKernel().crc16(data, crc, length);
}

uint32_t ResolveCrc32(const uint8_t* data, uint32_t crc, size_t length) {
    InstallChosenKernel();
    return ChosenCrcKernel().crc32(data, crc, length);
}

}  // namespace

CrcKernelList CrcKernels() {
    return {kKernels, std::size(kKernels)};
}

const CrcKernel& ChosenCrcKernel() {
    static const CrcKernel& chosen = ChooseKernel();
    return chosen;
}

uint32_t Crc16UpdateBytes(const uint8_t* data, uint32_t crc, size_t length) {
    return UpdateBytes(kCrc16Tables, data, crc, length);
}
uint32_t Crc32UpdateBytes(const uint8_t* data, uint32_t crc, size_t length) {
    return UpdateBytes(kCrc32Tables, data, crc, length);
}
uint32_t Crc16UpdateBlocks(const uint8_t* data, uint32_t crc, size_t length) {
    return crc16Blocks.load(std::memory_order_relaxed)(data, crc, length);
}
uint32_t Crc32UpdateBlocks(const uint8_t* data, uint32_t crc, size_t length) {
    return crc32Blocks.load(std::memory_order_relaxed)(data, crc, length);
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

const char* Crc16KernelName() {
    return ChosenCrcKernel().name;
}

const char* Crc32KernelName() {
    return ChosenCrcKernel().name;
}

}  // namespace velquist
