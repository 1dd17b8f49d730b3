/*
 * Computes RIPEMD-320 for Ripemd320 with ten chaining words: the left five-round line continues
 * h[0..4] and the right line h[5..9]. Reset loads both halves. ProcessBlocks compresses whole
 * 64-byte blocks and returns the leftover tail length. Final pads a copy of the tail through
 * FinishDigest and writes 40 bytes without changing the object.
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

// The five-round lines of RIPEMD-160, each continuing its own half of the state and trading one
// working word with the other line after every round.
void Compress320(void* state, const uint8_t* p, size_t blocks) {
    uint32_t h[10];
    std::memcpy(h, state, sizeof h);
    for (; blocks > 0; --blocks, p += 64) {
        uint32_t aL = h[0], bL = h[1], cL = h[2], dL = h[3], eL = h[4];
        // Each line starts from its own half, not from a shared copy as in RIPEMD-160.
        uint32_t aR = h[5], bR = h[6], cR = h[7], dR = h[8], eR = h[9];
        VQ_RMD5_ROUND1(p);
        // Keep each swap directly after its round. The variable traded changes from round to round
        // because the five-word names shift between rounds.
        std::swap(aL, aR);
        VQ_RMD5_ROUND2(p);
        std::swap(bL, bR);
        VQ_RMD5_ROUND3(p);
        std::swap(cL, cR);
        VQ_RMD5_ROUND4(p);
        std::swap(dL, dR);
        VQ_RMD5_ROUND5(p);
        std::swap(eL, eR);
        // The halves are added back per line. Because of the last swap, h[4] takes the e word that
        // the right line computed.
        h[0] += aL;
        h[1] += bL;
        h[2] += cL;
        h[3] += dL;
        h[4] += eL;
        h[5] += aR;
        h[6] += bR;
        h[7] += cR;
        h[8] += dR;
        h[9] += eR;
    }
    std::memcpy(state, h, sizeof h);
}

}  // namespace
}  // namespace ripemd

void Ripemd320::Reset() {
    HashAlgorithm::Reset();
    state = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0,
             0x76543210, 0xFEDCBA98, 0x89ABCDEF, 0x01234567, 0x3C2D1E0F};
}

bool Ripemd320::SelfTest() {
    static constexpr TestVector kVectors[] = {
        {"abc", "de4c01b3054f8930a79d09ae738e92301e5a17085beffdc1b8d116713e74f82fa942d64cdbc4682d"},
        {"abcdefghijklmnopqrstuvwxyz",
         "cabdb1810b92470a2093aa6bce05952c28348cf43ff60841975166bb40ed234004b8824463e6b009"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "d034a7950cf722021ba4b84df769a5de2060e259df4c9bb4a4268c0e935bbc7470a969c9d072a1ac"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "ed544940c86d67f250d232c30b7b3e5770e0c60c8cb9a4cafe3b11388af9920e1b99230b843c86a4"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "557888af5f6d8ed62ab66945c6d2a0a47ecd5341e915eb8fea1d0524955f825dc717e4a008ab2d42"},
    };
    return RunSelfTest(
        "22d65d5661536cdc75c1fdf5c6de7b41b9f27325ebc61e8557177d705a0ec880151c3a32a00899b8",
        kVectors, std::size(kVectors),
        "bdee37f4371e20646b8b0d862dda16292ae36f40965e8c8509e63d1dbddecc503e2b63eb9245bb66");
}

uint32_t Ripemd320::ProcessBlocks(const uint8_t* data, void* state, uint32_t length) {
    // For 200 bytes, 3 blocks (192 bytes) are compressed and 8 is returned.
    if (length >= 64) ripemd::Compress320(state, data, length / 64);
    return length & 63;
}

void Ripemd320::Final(uint8_t* digest) const {
    // When 56 or more bytes are buffered, the 8-byte length no longer fits, so FinishDigest
    // compresses two blocks.
    ripemd::FinishDigest<10, ripemd::Compress320>(state, buffer, buffered, totalBytes, digest);
}

const char* Ripemd320KernelName() { return "portable"; }

}  // namespace velquist
