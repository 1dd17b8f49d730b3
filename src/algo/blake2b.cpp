#include "algo/blake2b.h"

#include <bit>
#include <cstring>
#include <iterator>
#include <vector>

#include "algo/thread_clock.h"

namespace velquist {

// The compression is RFC 7693's function F. Its twelve rounds are written out through the G
// macro with the round number a literal, so every message index below folds to a constant and
// the sixteen working words stay in registers.

#define BLAKE2B_G(r, i, a, b, c, d)                        \
    do {                                                   \
        a += b + m[kBlake2bSigma[r][2 * (i)]];             \
        d = std::rotr(d ^ a, 32);                          \
        c += d;                                            \
        b = std::rotr(b ^ c, 24);                          \
        a += b + m[kBlake2bSigma[r][2 * (i) + 1]];         \
        d = std::rotr(d ^ a, 16);                          \
        c += d;                                            \
        b = std::rotr(b ^ c, 63);                          \
    } while (false)

#define BLAKE2B_ROUND(r)                          \
    do {                                          \
        BLAKE2B_G(r, 0, v0, v4, v8, v12);         \
        BLAKE2B_G(r, 1, v1, v5, v9, v13);         \
        BLAKE2B_G(r, 2, v2, v6, v10, v14);        \
        BLAKE2B_G(r, 3, v3, v7, v11, v15);        \
        BLAKE2B_G(r, 4, v0, v5, v10, v15);        \
        BLAKE2B_G(r, 5, v1, v6, v11, v12);        \
        BLAKE2B_G(r, 6, v2, v7, v8, v13);         \
        BLAKE2B_G(r, 7, v3, v4, v9, v14);         \
    } while (false)

void Blake2bCompressPortable(uint64_t* h, const uint8_t* data, size_t blocks, uint64_t counter,
                             bool last) {
    for (; blocks > 0; --blocks, data += 128, counter += 128) {
        uint64_t m[16];
        for (int i = 0; i < 16; ++i) m[i] = LoadLe64(data + 8 * i);
        uint64_t v0 = h[0], v1 = h[1], v2 = h[2], v3 = h[3];
        uint64_t v4 = h[4], v5 = h[5], v6 = h[6], v7 = h[7];
        uint64_t v8 = kBlake2bIv[0], v9 = kBlake2bIv[1], v10 = kBlake2bIv[2], v11 = kBlake2bIv[3];
        // The counter is 128 bits wide; its upper half stays zero below 2^64 bytes.
        uint64_t v12 = kBlake2bIv[4] ^ counter, v13 = kBlake2bIv[5];
        uint64_t v14 = last ? ~kBlake2bIv[6] : kBlake2bIv[6], v15 = kBlake2bIv[7];
        BLAKE2B_ROUND(0);
        BLAKE2B_ROUND(1);
        BLAKE2B_ROUND(2);
        BLAKE2B_ROUND(3);
        BLAKE2B_ROUND(4);
        BLAKE2B_ROUND(5);
        BLAKE2B_ROUND(6);
        BLAKE2B_ROUND(7);
        BLAKE2B_ROUND(8);
        BLAKE2B_ROUND(9);
        BLAKE2B_ROUND(10);
        BLAKE2B_ROUND(11);
        h[0] ^= v0 ^ v8;
        h[1] ^= v1 ^ v9;
        h[2] ^= v2 ^ v10;
        h[3] ^= v3 ^ v11;
        h[4] ^= v4 ^ v12;
        h[5] ^= v5 ^ v13;
        h[6] ^= v6 ^ v14;
        h[7] ^= v7 ^ v15;
    }
}

#undef BLAKE2B_ROUND
#undef BLAKE2B_G

namespace {

bool Avx2Kernel(const CpuFeatures& f) { return f.avx2; }
bool Everywhere(const CpuFeatures&) { return true; }

constexpr Blake2bKernel kKernels[] = {
#if defined(__x86_64__)
    {"avx2", Avx2Kernel, Blake2bCompressAvx2},
#endif
    {"portable", Everywhere, Blake2bCompressPortable},
};

// Chosen on first use, by timing. BLAKE2b's rounds are one long chain of dependent steps: the
// vector kernel saves instructions but not that chain, and on an AMD processor with AVX-512 the
// portable code, whose four independent G functions fill the integer units, ran twice as fast
// as it. Which one wins is for the processor to tell.
const Blake2bKernel& Kernel() {
    static const Blake2bKernel& kernel = []() -> const Blake2bKernel& {
        const Blake2bKernel* contenders[std::size(kKernels)];
        size_t count = 0;
        for (const Blake2bKernel& k : kKernels)
            if (k.supported(GetCpuFeatures())) contenders[count++] = &k;
        if (count == 1) return *contenders[0];
        constexpr size_t kBlocks = 64;
        std::vector<uint8_t> data(128 * kBlocks);
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 131 + (i >> 8));
        double best[std::size(kKernels)] = {};
        // Turns taken in rounds, the cheapest sample of each counted, the first round warming.
        for (int round = 0; round <= 9; ++round) {
            for (size_t i = 0; i < count; ++i) {
                uint64_t h[8] = {};
                const double start = ThreadCpuSeconds();
                contenders[i]->compress(h, data.data(), kBlocks, 0, false);
                const double seconds = ThreadCpuSeconds() - start;
                if (round == 1 || (round > 1 && seconds < best[i])) best[i] = seconds;
            }
        }
        size_t chosen = 0;
        for (size_t i = 1; i < count; ++i)
            if (best[i] < best[chosen] * 0.97) chosen = i;
        return *contenders[chosen];
    }();
    return kernel;
}

}  // namespace

std::span<const Blake2bKernel> Blake2bKernels() { return kKernels; }
const char* Blake2bKernelName() { return Kernel().name; }

Blake2b::Blake2b(uint32_t size) : digestSize(size >= 1 && size <= 64 ? size : 64) { Reset(); }

void Blake2b::Reset() {
    HashAlgorithm::Reset();
    std::memcpy(state.h, kBlake2bIv, sizeof state.h);
    // Parameter block: digest length, no key, fan-out and depth 1 (sequential mode).
    state.h[0] ^= 0x01010000u ^ digestSize;
    state.compressed = 0;
    state.holding = 0;
}

uint32_t Blake2b::ProcessBlocks(const uint8_t* data, void* chaining, uint32_t length) {
    const uint32_t blocks = length / 128;
    if (blocks == 0) return length;
    auto& s = *static_cast<Blake2bState*>(chaining);
    const Blake2bBlockFunction compress = Kernel().compress;
    if (s.holding != 0) {
        s.compressed += 128;
        compress(s.h, s.held, 1, s.compressed, false);
    }
    if (blocks > 1) {
        compress(s.h, data, blocks - 1, s.compressed + 128, false);
        s.compressed += uint64_t(blocks - 1) * 128;
    }
    std::memcpy(s.held, data + uint64_t(blocks - 1) * 128, 128);
    s.holding = 1;
    return length % 128;
}

void Blake2b::Final(uint8_t* digest) const {
    uint64_t h[8];
    std::memcpy(h, state.h, sizeof h);
    const Blake2bBlockFunction compress = Kernel().compress;
    // The final block is the buffered tail if there is one, else the held block; an empty
    // message compresses one block of zeros counted as 0 bytes.
    uint8_t last[128] = {};
    uint64_t compressed = state.compressed;
    if (state.holding != 0 && buffered == 0) {
        std::memcpy(last, state.held, 128);
        compress(h, last, 1, compressed + 128, true);
    } else {
        if (state.holding != 0) {
            compressed += 128;
            compress(h, state.held, 1, compressed, false);
        }
        std::memcpy(last, buffer, buffered);
        compress(h, last, 1, compressed + buffered, true);
    }
    uint8_t full[64];
    for (int i = 0; i < 8; ++i) StoreLe64(full + 8 * i, h[i]);
    std::memcpy(digest, full, digestSize);
}

bool Blake2b::SelfTest() {
    const uint32_t size = digestSize;
    digestSize = 64;
    Reset();
    static const TestVector kVectors[] = {
        {"abc",
         "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d17d87c5392aab792dc252d5de"
         "4533cc9518d38aa8dbf1925ab92386edd4009923"},
    };
    const bool passed = RunSelfTest(
        "786a02f742015903c6c6fd852552d272912f4740e15847618a86e217f71f5419d25e1031afee585313896444"
        "934eb04b903a685b1448b755d56f701afe9be2ce",
        kVectors, std::size(kVectors),
        "98fb3efb7206fd19ebf69b6f312cf7b64e3b94dbe1a17107913975a793f177e1d077609d7fba363cbba00d05"
        "f7aa4e4fa8715d6428104c0a75643b0ff3fd3eaf");
    digestSize = size;
    Reset();
    return passed;
}

}  // namespace velquist
