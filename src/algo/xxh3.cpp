#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

#include "algo/xxh.h"

// XXH3-64 and XXH128 share everything but their formulas for short inputs and their last merge.
//
// Up to 240 bytes the input is hashed whole, by one of five formulas chosen by its length
// (0, 1-3, 4-8, 9-16, 17-128, 129-240), each reading fixed places of the secret. Longer inputs
// go through eight 64-bit accumulators: every 64-byte stripe adds, per lane, the product of the
// two 32-bit halves of (data ^ secret) and the neighbouring lane's data; after sixteen stripes
// (a 1024-byte block with the default secret) the accumulators are scrambled. The last stripe
// is always the input's last 64 bytes, accumulated with its own secret offset, and a stripe is
// accumulated the ordinary way only when more input follows it: an input of whole blocks ends
// with a stripe that only the final step reads.

namespace velquist {
namespace {

constexpr uint64_t kP32_1 = 0x9E3779B1, kP32_2 = 0x85EBCA77, kP32_3 = 0xC2B2AE3D;
constexpr uint64_t kP64_1 = 0x9E3779B185EBCA87, kP64_2 = 0xC2B2AE3D27D4EB4F;
constexpr uint64_t kP64_3 = 0x165667B19E3779F9, kP64_4 = 0x85EBCA77C2B2AE63;
constexpr uint64_t kP64_5 = 0x27D4EB2F165667C5;
constexpr uint64_t kPrimeMx1 = 0x165667919E3779F9, kPrimeMx2 = 0x9FB21C651E98DF25;

constexpr size_t kSecretSize = sizeof kXxh3Secret;
constexpr size_t kLastStripeSecret = kSecretSize - 64 - 7;
constexpr size_t kMergeSecret = 11;
constexpr size_t kShortLimit = 240;

inline uint64_t Read64(const uint8_t* p) {
    return uint64_t(LoadLe32(p + 4)) << 32 | LoadLe32(p);
}
inline uint64_t Secret64(size_t offset) {
    return Read64(kXxh3Secret + offset);
}
inline uint32_t Secret32(size_t offset) {
    return LoadLe32(kXxh3Secret + offset);
}

struct U128 {
    uint64_t low;
    uint64_t high;
};
__extension__ using Uint128 = unsigned __int128;
inline U128 Multiply(uint64_t a, uint64_t b) {
    const Uint128 product = static_cast<Uint128>(a) * b;
    return {static_cast<uint64_t>(product), static_cast<uint64_t>(product >> 64)};
}
inline uint64_t MultiplyFold(uint64_t a, uint64_t b) {
    const U128 product = Multiply(a, b);
    return product.low ^ product.high;
}

inline uint64_t Avalanche(uint64_t h) {
    h ^= h >> 37;
    h *= kPrimeMx1;
    return h ^ (h >> 32);
}
inline uint64_t AvalancheXxh64(uint64_t h) {
    h ^= h >> 33;
    h *= kP64_2;
    h ^= h >> 29;
    h *= kP64_3;
    return h ^ (h >> 32);
}

inline uint64_t Mix16(const uint8_t* data, size_t secret) {
    return MultiplyFold(Read64(data) ^ Secret64(secret), Read64(data + 8) ^ Secret64(secret + 8));
}

// Both halves for XXH128, the low one alone (high left 0) for XXH3-64 where its formula differs.
U128 HashShort64(const uint8_t* in, size_t len) {
    if (len == 0) return {AvalancheXxh64(Secret64(56) ^ Secret64(64)), 0};
    if (len <= 3) {
        const uint32_t combined = uint32_t(in[len - 1]) | uint32_t(len) << 8 |
                                  uint32_t(in[0]) << 16 | uint32_t(in[len >> 1]) << 24;
        return {AvalancheXxh64(uint64_t(Secret32(0) ^ Secret32(4)) ^ combined), 0};
    }
    if (len <= 8) {
        const uint64_t combined = uint64_t(LoadLe32(in + len - 4)) | uint64_t(LoadLe32(in)) << 32;
        uint64_t h = (Secret64(8) ^ Secret64(16)) ^ combined;
        h ^= std::rotl(h, 49) ^ std::rotl(h, 24);
        h *= kPrimeMx2;
        h ^= (h >> 35) + len;
        h *= kPrimeMx2;
        return {h ^ (h >> 28), 0};
    }
    if (len <= 16) {
        const uint64_t low = (Secret64(24) ^ Secret64(32)) ^ Read64(in);
        const uint64_t high = (Secret64(40) ^ Secret64(48)) ^ Read64(in + len - 8);
        return {Avalanche(len + __builtin_bswap64(low) + high + MultiplyFold(low, high)), 0};
    }
    uint64_t acc = len * kP64_1;
    if (len <= 128) {
        const size_t rounds = ((len - 1) >> 5) + 1;
        for (size_t i = rounds; i-- > 0;) {
            acc += Mix16(in + 16 * i, 32 * i);
            acc += Mix16(in + len - 16 * i - 16, 32 * i + 16);
        }
        return {Avalanche(acc), 0};
    }
    for (size_t i = 0; i < 8; ++i) acc += Mix16(in + 16 * i, 16 * i);
    acc = Avalanche(acc);
    for (size_t i = 8; i < len / 16; ++i) acc += Mix16(in + 16 * i, 16 * (i - 8) + 3);
    acc += Mix16(in + len - 16, 119);
    return {Avalanche(acc), 0};
}

// Both accumulators of XXH128's medium inputs take one chunk each and the other chunk's sum.
inline void MixTwoChunks(U128& acc, const uint8_t* a, const uint8_t* b, size_t secret) {
    acc.low += Mix16(a, secret);
    acc.high += Mix16(b, secret + 16);
    acc.low ^= Read64(b) + Read64(b + 8);
    acc.high ^= Read64(a) + Read64(a + 8);
}

U128 HashShort128(const uint8_t* in, size_t len) {
    if (len == 0) {
        return {AvalancheXxh64(Secret64(64) ^ Secret64(72)),
                AvalancheXxh64(Secret64(80) ^ Secret64(88))};
    }
    if (len <= 3) {
        const uint32_t combined = uint32_t(in[len - 1]) | uint32_t(len) << 8 |
                                  uint32_t(in[0]) << 16 | uint32_t(in[len >> 1]) << 24;
        const uint32_t swapped = std::rotl(__builtin_bswap32(combined), 13);
        return {AvalancheXxh64(uint64_t(Secret32(0) ^ Secret32(4)) ^ combined),
                AvalancheXxh64(uint64_t(Secret32(8) ^ Secret32(12)) ^ swapped)};
    }
    if (len <= 8) {
        const uint64_t combined = uint64_t(LoadLe32(in)) | uint64_t(LoadLe32(in + len - 4)) << 32;
        const uint64_t value = (Secret64(16) ^ Secret64(24)) ^ combined;
        U128 m = Multiply(value, kP64_1 + (uint64_t(len) << 2));
        m.high += m.low << 1;
        m.low ^= m.high >> 3;
        m.low ^= m.low >> 35;
        m.low *= kPrimeMx2;
        m.low ^= m.low >> 28;
        return {m.low, Avalanche(m.high)};
    }
    if (len <= 16) {
        const uint64_t first = Read64(in);
        const uint64_t last = Read64(in + len - 8);
        const uint64_t val1 = (Secret64(32) ^ Secret64(40)) ^ first ^ last;
        const uint64_t val2 = (Secret64(48) ^ Secret64(56)) ^ last;
        U128 m = Multiply(val1, kP64_1);
        uint64_t low = m.low + (uint64_t(len - 1) << 54);
        uint64_t high = m.high + val2 + uint64_t(uint32_t(val2)) * (kP32_2 - 1);
        low ^= __builtin_bswap64(high);
        const U128 m2 = Multiply(low, kP64_2);
        return {Avalanche(m2.low), Avalanche(m2.high + high * kP64_2)};
    }
    U128 acc = {len * kP64_1, 0};
    if (len <= 128) {
        const size_t rounds = ((len - 1) >> 5) + 1;
        for (size_t i = rounds; i-- > 0;)
            MixTwoChunks(acc, in + 16 * i, in + len - 16 * i - 16, 32 * i);
    } else {
        for (size_t i = 0; i < 4; ++i) MixTwoChunks(acc, in + 32 * i, in + 32 * i + 16, 32 * i);
        acc.low = Avalanche(acc.low);
        acc.high = Avalanche(acc.high);
        for (size_t i = 4; i < len / 32; ++i)
            MixTwoChunks(acc, in + 32 * i, in + 32 * i + 16, 32 * (i - 4) + 3);
        MixTwoChunks(acc, in + len - 16, in + len - 32, 103);
    }
    const uint64_t high = acc.low * kP64_1 + acc.high * kP64_4 + len * kP64_2;
    return {Avalanche(acc.low + acc.high), 0 - Avalanche(high)};
}

void AccumulateStripe(uint64_t* acc, const uint8_t* data, const uint8_t* secret) {
    for (int i = 0; i < 8; ++i) {
        const uint64_t value = Read64(data + 8 * i);
        const uint64_t keyed = value ^ Read64(secret + 8 * i);
        acc[i ^ 1] += value;
        acc[i] += (keyed & 0xFFFFFFFF) * (keyed >> 32);
    }
}

uint64_t MergeAccumulators(const uint64_t* acc, size_t secret, uint64_t start) {
    uint64_t result = start;
    for (int i = 0; i < 4; ++i) {
        result += MultiplyFold(acc[2 * i] ^ Secret64(secret + 16 * i),
                               acc[2 * i + 1] ^ Secret64(secret + 16 * i + 8));
    }
    return Avalanche(result);
}

bool PortableAllowed(const CpuFeatures&) {
    return true;
}
[[maybe_unused]] bool Sse2Allowed(const CpuFeatures& f) {
    return f.sse2;
}
[[maybe_unused]] bool Avx2Allowed(const CpuFeatures& f) {
    return f.avx && f.avx2;
}
[[maybe_unused]] bool Avx512Allowed(const CpuFeatures& f) {
    return f.avx512;
}

constexpr Xxh3Kernel kKernels[] = {
#if defined(__x86_64__)
    {"avx512", Avx512Allowed, Xxh3StripesAvx512},
    {"avx2", Avx2Allowed, Xxh3StripesAvx2},
    {"sse2", Sse2Allowed, Xxh3StripesSse2},
#endif
    {"portable", PortableAllowed, Xxh3StripesPortable},
};

const Xxh3Kernel& Kernel() {
    static const Xxh3Kernel& kernel = []() -> const Xxh3Kernel& {
        for (const Xxh3Kernel& k : kKernels)
            if (k.supported(GetCpuFeatures())) return k;
        return kKernels[std::size(kKernels) - 1];
    }();
    return kernel;
}

// The accumulators after the whole input but its last stripe, and that stripe: the input's last
// 64 bytes, which reach back into the pending stripe when the tail is shorter.
void FinishLong(const Xxh3State& state, const uint8_t* tail, uint32_t tailLength, uint64_t* acc) {
    std::memcpy(acc, state.acc, sizeof state.acc);
    if (tailLength > 0) Kernel().stripes(acc, state.pending, 1, state.stripeInBlock);
    uint8_t last[64];
    std::memcpy(last, state.pending + tailLength, 64 - tailLength);
    std::memcpy(last + 64 - tailLength, tail, tailLength);
    AccumulateStripe(acc, last, kXxh3Secret + kLastStripeSecret);
}

}  // namespace

void Xxh3StripesPortable(uint64_t* acc, const uint8_t* data, size_t count, uint32_t stripeInBlock) {
    for (; count > 0; --count, data += 64) {
        AccumulateStripe(acc, data, kXxh3Secret + 8 * stripeInBlock);
        if (++stripeInBlock < kXxh3StripesPerBlock) continue;
        stripeInBlock = 0;
        for (int i = 0; i < 8; ++i) {
            uint64_t a = acc[i];
            a ^= a >> 47;
            a ^= Secret64(kSecretSize - 64 + 8 * i);
            acc[i] = a * kP32_1;
        }
    }
}

std::span<const Xxh3Kernel> Xxh3Kernels() {
    return kKernels;
}

const char* Xxh3KernelName() {
    return Kernel().name;
}

template <AlgorithmId Id, uint32_t DigestSize>
void Xxh3<Id, DigestSize>::Reset() {
    HashAlgorithm::Reset();
    this->state =
        Xxh3State{{kP32_3, kP64_1, kP64_2, kP64_3, kP64_4, kP32_2, kP64_5, kP32_1}, {}, {}, 0, 0};
}

template <AlgorithmId Id, uint32_t DigestSize>
bool Xxh3<Id, DigestSize>::SelfTest() {
    if constexpr (DigestSize == 8) {
        static const HashAlgorithm::TestVector kVectors[] = {{"abc", "78af5f94892f3950"}};
        return this->RunSelfTest("2d06800538d394c2", kVectors, 1, "b1fd6fae5285c4eb");
    } else {
        static const HashAlgorithm::TestVector kVectors[] = {
            {"abc", "06b05ab6733a618578af5f94892f3950"}};
        return this->RunSelfTest("99aa06d3014798d86001c324468d497f", kVectors, 1,
                                 "a545df8e384a9579b1fd6fae5285c4eb");
    }
}

// Whole stripes go in; the last of them waits in the state until the next call shows it was not
// the input's last.
template <AlgorithmId Id, uint32_t DigestSize>
uint32_t Xxh3<Id, DigestSize>::ProcessBlocks(const uint8_t* data, void* chaining, uint32_t length) {
    auto& s = *static_cast<Xxh3State*>(chaining);
    const uint32_t whole = length - length % 64;
    if (whole == 0) return length;
    if (s.consumed < kShortLimit) {
        const size_t copy = std::min<size_t>(kShortLimit - s.consumed, whole);
        std::memcpy(s.head + s.consumed, data, copy);
    }
    const Xxh3Kernel& kernel = Kernel();
    if (s.consumed > 0) {
        kernel.stripes(s.acc, s.pending, 1, s.stripeInBlock);
        s.stripeInBlock = (s.stripeInBlock + 1) % kXxh3StripesPerBlock;
    }
    const size_t stripes = whole / 64 - 1;
    if (stripes > 0) {
        kernel.stripes(s.acc, data, stripes, s.stripeInBlock);
        s.stripeInBlock = static_cast<uint32_t>((s.stripeInBlock + stripes) % kXxh3StripesPerBlock);
    }
    std::memcpy(s.pending, data + whole - 64, 64);
    s.consumed += whole;
    return length - whole;
}

template <AlgorithmId Id, uint32_t DigestSize>
void Xxh3<Id, DigestSize>::Final(uint8_t* digest) const {
    const Xxh3State& s = this->state;
    const uint64_t length = this->totalBytes;
    U128 hash;
    if (length <= kShortLimit) {
        uint8_t whole[kShortLimit];
        std::memcpy(whole, s.head, s.consumed);
        std::memcpy(whole + s.consumed, this->buffer, this->buffered);
        hash = DigestSize == 8 ? HashShort64(whole, length) : HashShort128(whole, length);
    } else {
        uint64_t acc[8];
        FinishLong(s, this->buffer, this->buffered, acc);
        hash.low = MergeAccumulators(acc, kMergeSecret, length * kP64_1);
        if constexpr (DigestSize == 16)
            hash.high = MergeAccumulators(acc, kSecretSize - 64 - kMergeSecret, ~(length * kP64_2));
    }
    if constexpr (DigestSize == 8) {
        StoreBe64(digest, hash.low);
    } else {
        StoreBe64(digest, hash.high);
        StoreBe64(digest + 8, hash.low);
    }
}

template class Xxh3<AlgoXxh3_64, 8>;
template class Xxh3<AlgoXxh128, 16>;

}  // namespace velquist
