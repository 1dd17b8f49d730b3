/*
 * Computes RIPEMD-256 for Ripemd256 with eight chaining words: the left line continues the first
 * four and the right line the last four. Reset loads both halves. ProcessBlocks compresses whole
 * 64-byte blocks and returns the leftover tail length. Final pads a copy of the tail through
 * FinishDigest and writes 32 bytes without changing the object.
 */
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "algo/ripemd.h"
#include "algo/ripemd_internal.h"

namespace velquist {
namespace ripemd {
namespace {

// The four-round lines of RIPEMD-128, each continuing its own half of the state and trading one
// working word with the other line after every round.
void Compress256(void* state, const uint8_t* p, size_t blocks) {
    uint32_t h[8];
    std::memcpy(h, state, sizeof h);
    for (; blocks > 0; --blocks, p += 64) {
        uint32_t aL = h[0], bL = h[1], cL = h[2], dL = h[3];
        // Unlike RIPEMD-128, the right line starts from its own half h[4..7] rather than from a
        // copy of the left line's words.
        uint32_t aR = h[4], bR = h[5], cR = h[6], dR = h[7];
        VQ_RMD4_ROUND1(p);
        // The swaps sit between rounds, one word per round, so each line's later rounds work on a
        // word the other line produced.
        std::swap(aL, aR);
        VQ_RMD4_ROUND2(p);
        std::swap(bL, bR);
        VQ_RMD4_ROUND3(p);
        std::swap(cL, cR);
        VQ_RMD4_ROUND4(p);
        std::swap(dL, dR);
        // Each half is added only to its own line's result; the swaps are the only mixing between
        // the halves.
        h[0] += aL;
        h[1] += bL;
        h[2] += cL;
        h[3] += dL;
        h[4] += aR;
        h[5] += bR;
        h[6] += cR;
        h[7] += dR;
    }
    std::memcpy(state, h, sizeof h);
}

}  // namespace
}  // namespace ripemd

void Ripemd256::Reset() {
    HashAlgorithm::Reset();
    state = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476,
             0x76543210, 0xFEDCBA98, 0x89ABCDEF, 0x01234567};
}

bool Ripemd256::SelfTest() {
    static constexpr TestVector kVectors[] = {
        {"abc", "afbd6e228b9d8cbbcef5ca2d03e6dba10ac0bc7dcbe4680e1e42d2e975459b65"},
        {"abcdefghijklmnopqrstuvwxyz",
         "649d3034751ea216776bf9a18acc81bc7896118a5197968782dd1fd97d8d5133"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "3843045583aac6c8c8d9128573e7a9809afb2a0f34ccc36ea9e72f16f6368e3f"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "5740a408ac16b720b84424ae931cbb1fe363d1d0bf4017f1a89f7ea6de77a0b8"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "06fdcc7a409548aaf91368c06a6275b553e3f099bf0ea4edfd6778df89a890dd"},
    };
    return RunSelfTest("02ba4c4e5f8ecd1877fc52d64d30e37a2d9774fb1e5d026380ae0168e3c5522d", kVectors,
                       std::size(kVectors),
                       "ac953744e10e31514c150d4d8d7b677342e33399788296e43ae4850ce4f97978");
}

uint32_t Ripemd256::ProcessBlocks(const uint8_t* data, void* state, uint32_t length) {
    // length & 63 equals length % 64, so 64 bytes give one block and a return of 0.
    if (length >= 64) ripemd::Compress256(state, data, length / 64);
    return length & 63;
}

void Ripemd256::Final(uint8_t* digest) const {
    ripemd::FinishDigest<8, ripemd::Compress256>(state, buffer, buffered, totalBytes, digest);
}

const char* Ripemd256KernelName() { return "portable"; }

}  // namespace velquist
