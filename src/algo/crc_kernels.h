// CRC by folding with carry-less multiplication
//
// A CRC register is a remainder: after a message M(x) it holds M(x) * x^32 mod P(x), where the
// message's first bit is its highest power and a register written before the message simply
// adds to the message's first 32 bits (the table code does exactly that: register XOR bytes).
// Remainders are linear, so the message can be cut into pieces and each piece contributes its
// own polynomial times x^(number of bits after it), mod P. That is the whole idea of folding:
// keep a 128-bit accumulator that stands for everything read so far, and to step it forward by
// D bits multiply it by x^D mod P, then add (XOR) the next 128 bits of data. Nothing needs to be
// reduced while going: any 128-bit value congruent mod P serves. The multiplier is a constant
// of 32 bits, so the accumulator is split into two 64-bit halves, each is multiplied without
// carries (PCLMULQDQ) by the constant for its own distance, and the two products of at most 96
// bits are XORed together. The constants are x^k mod P for fixed k and are computed ahead of
// time by scripts/gen_crc_constants.py.
//
// One accumulator waits for each product before the next; several accumulators side by side,
// each stepping over the whole stride (accumulators x lane width), keep the multiplier busy. At
// the end each one is moved by its distance to the last lane and all are XORed into one.
//
// Bit reflection. The CRCs here are reflected: the first bit is the least significant bit of
// the first byte. A little-endian load then puts the highest power at bit 0, so bit i of a w-bit
// word stands for x^(w-1-i), and no bits ever need reversing: the constants are stored reflected
// instead. To step a lane by D bits, its first 64-bit half must move by D + 64 and its second by
// D. A product of reflected words lands one place off, and multiplying by a 32-bit reflected
// constant shifts it by 32 more, so the pair for distance D is x^(D+31) mod P and x^(D-33) mod P.
//
// Final reduction. The last 128-bit accumulator holds weights x^159 down to x^32 (the x^32 of
// the definition is already in: the message's last bit has weight x^32 in the register). Its
// first 64 bits times x^95 mod P land on the last 96 bits; the first 32 of those times x^63 mod
// P leave a 64-bit value N congruent to the register. Barrett's method then divides without a
// loop: the quotient floor(N / P) is the top half of (top 32 bits of N) * floor(x^64 / P), and
// N XOR quotient * P is the remainder, the register.
//
// CRC-16. The 16-bit CRC with polynomial P16 comes out of the same code run with the 32-bit
// polynomial P16 * x^16: M * x^32 mod (P16 * x^16) = x^16 * (M * x^16 mod P16), so the 32-bit
// register holds the CRC-16 in its 16 highest powers, which in reflected order are its low 16
// bits, the place where the table code keeps it; the upper 16 bits stay zero. Barrett's method
// works for any polynomial of degree 32, so only the constants differ.
#pragma once

#include <cstddef>
#include <cstdint>

#include "algo/cpu_features.h"

namespace velquist {

// The register after the first 64 * floor(length / 64) bytes at data; the rest is not read.
using CrcBlocksFunction = uint32_t (*)(const uint8_t* data, uint32_t crc, size_t length);

struct CrcKernel {
    const char* name;
    bool (*supported)(const CpuFeatures& features);
    CrcBlocksFunction crc16;
    CrcBlocksFunction crc32;
};

// Every kernel built into this program, the portable one first, the preferred one last.
struct CrcKernelList {
    const CrcKernel* kernels;
    size_t count;
    const CrcKernel* begin() const { return kernels; }
    const CrcKernel* end() const { return kernels + count; }
};
CrcKernelList CrcKernels();

// The last kernel of CrcKernels that this CPU supports, chosen once.
const CrcKernel& ChosenCrcKernel();

#if defined(__x86_64__) || defined(__i386__)
uint32_t Crc16BlocksPclmul(const uint8_t* data, uint32_t crc, size_t length);
uint32_t Crc32BlocksPclmul(const uint8_t* data, uint32_t crc, size_t length);
uint32_t Crc16BlocksPclmulAvx(const uint8_t* data, uint32_t crc, size_t length);
uint32_t Crc32BlocksPclmulAvx(const uint8_t* data, uint32_t crc, size_t length);
uint32_t Crc16BlocksVpclmul256(const uint8_t* data, uint32_t crc, size_t length);
uint32_t Crc32BlocksVpclmul256(const uint8_t* data, uint32_t crc, size_t length);
uint32_t Crc16BlocksVpclmul512(const uint8_t* data, uint32_t crc, size_t length);
uint32_t Crc32BlocksVpclmul512(const uint8_t* data, uint32_t crc, size_t length);
#endif

}  // namespace velquist
