/*
 * Computes RIPEMD-160 for Ripemd160 in the same shape as the RIPEMD-128 code, with a five-word
 * state and five rounds per line. Reset loads the chaining value. ProcessBlocks hands whole
 * 64-byte blocks to Compress160 and returns the tail length. Final pads a copy of the tail through
 * FinishDigest and writes 20 bytes.
 */
#include <array>
#include <bit>
#include <cstring>

#include "algo/ripemd.h"
#include "algo/ripemd_internal.h"

namespace velquist {
namespace ripemd {
namespace {

void Compress160(void* state, const uint8_t* p, size_t blocks) {
    uint32_t h[5];
    // Copied through memcpy because the state area need not be aligned.
    std::memcpy(h, state, sizeof h);
    for (; blocks > 0; --blocks, p += 64) {
        uint32_t aL = h[0], bL = h[1], cL = h[2], dL = h[3], eL = h[4];
        uint32_t aR = aL, bR = bL, cR = cL, dR = dL, eR = eL;
        VQ_RMD5_ROUND1(p);
        VQ_RMD5_ROUND2(p);
        VQ_RMD5_ROUND3(p);
        VQ_RMD5_ROUND4(p);
        VQ_RMD5_ROUND5(p);
        // The two lines end folded into one value: each new word sums the next old word, one
        // left-line word and one right-line word. t waits because the old h[0] is still read for
        // h[4].
        const uint32_t t = h[1] + cL + dR;
        h[1] = h[2] + dL + eR;
        h[2] = h[3] + eL + aR;
        h[3] = h[4] + aL + bR;
        h[4] = h[0] + bL + cR;
        h[0] = t;
    }
    std::memcpy(state, h, sizeof h);
}

}  // namespace
}  // namespace ripemd

void Ripemd160::Reset() {
    HashAlgorithm::Reset();
    state = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
}

bool Ripemd160::SelfTest() {
    static constexpr TestVector kVectors[] = {
        {"abc", "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
        {"abcdefghijklmnopqrstuvwxyz", "f71c27109c692c1b56bbdceb5b9d2865b3708dbc"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "12a053384a9c0c88e405a06c27dcf49ada62eb2b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "b0e20b6e3116640286ed3a87a5713079b21f5189"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "9b752e45573d4b39f4dbd3323cab82bf63326bfb"},
    };
    return RunSelfTest("9c1185a5c5e9fc54612808977ee8f548b2258d31", kVectors, std::size(kVectors),
                       "52783243c1697bdbe16d37f97f68f08325dc1528");
}

uint32_t Ripemd160::ProcessBlocks(const uint8_t* data, void* state, uint32_t length) {
    // For 100 bytes, one block is compressed and 36 is returned.
    if (length >= 64) ripemd::Compress160(state, data, length / 64);
    return length & 63;
}

void Ripemd160::Final(uint8_t* digest) const {
    ripemd::FinishDigest<5, ripemd::Compress160>(state, buffer, buffered, totalBytes, digest);
}

const char* Ripemd160KernelName() { return "portable"; }

}  // namespace velquist
