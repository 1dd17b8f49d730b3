/*
 * Computes RIPEMD-128 for Ripemd128 with the shared step macros. Reset loads the four-word
 * chaining value. ProcessBlocks sends whole 64-byte blocks to Compress128 and returns the length
 * of the tail left over. Final pads a copy of that tail through FinishDigest, leaving the object
 * unchanged.
 */
#include <array>
#include <bit>
#include <cstring>

#include "algo/ripemd.h"
#include "algo/ripemd_internal.h"

namespace velquist {
namespace ripemd {
namespace {

void Compress128(void* state, const uint8_t* p, size_t blocks) {
    uint32_t h[4];
    // The state area may be unaligned, so it is copied in and out once per call.
    std::memcpy(h, state, sizeof h);
    for (; blocks > 0; --blocks, p += 64) {
        uint32_t aL = h[0], bL = h[1], cL = h[2], dL = h[3];
        uint32_t aR = aL, bR = bL, cR = cL, dR = dL;
        VQ_RMD4_ROUND1(p);
        VQ_RMD4_ROUND2(p);
        VQ_RMD4_ROUND3(p);
        VQ_RMD4_ROUND4(p);
        // t keeps the new h[0] because the old h[0] is still needed for h[3]. Each new word adds
        // the next old word, wrapping around, plus one word from each line.
        const uint32_t t = h[1] + cL + dR;
        h[1] = h[2] + dL + aR;
        h[2] = h[3] + aL + bR;
        h[3] = h[0] + bL + cR;
        h[0] = t;
    }
    std::memcpy(state, h, sizeof h);
}

}  // namespace
}  // namespace ripemd

void Ripemd128::Reset() {
    HashAlgorithm::Reset();
    state = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
}

bool Ripemd128::SelfTest() {
    static constexpr TestVector kVectors[] = {
        {"abc", "c14a12199c66e4ba84636b0f69144c77"},
        {"abcdefghijklmnopqrstuvwxyz", "fd2aa607f71dc8f510714922b371834e"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "a1aa0689d0fafa2ddc22e88b49133a06"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d1e959eb179c911faea4624c60c5c702"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "3f45ef194732c2dbb2c4a2c769795fa3"},
    };
    return RunSelfTest("cdf26213a150dc3ecb610f18f6b38b46", kVectors, std::size(kVectors),
                       "4a7f5723f954eba1216c9d8f6320431f");
}

uint32_t Ripemd128::ProcessBlocks(const uint8_t* data, void* state, uint32_t length) {
    // For 150 bytes, 2 blocks (128 bytes) are compressed and 22 is returned.
    if (length >= 64) ripemd::Compress128(state, data, length / 64);
    return length & 63;
}

void Ripemd128::Final(uint8_t* digest) const {
    ripemd::FinishDigest<4, ripemd::Compress128>(state, buffer, buffered, totalBytes, digest);
}

const char* Ripemd128KernelName() { return "portable"; }

}  // namespace velquist
