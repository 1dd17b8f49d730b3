// The Keccak permutation compiled for BMI1 and BMI2: chi's ~a & b becomes one `andn` and each
// rotation a `rorx`, which writes a fresh register and so saves the copy that `rol` needs when
// the lane is read again.
#include "algo/keccak_absorb.h"
#include "algo/sha3.h"

#if defined(__x86_64__)
namespace velquist {

__attribute__((target("bmi,bmi2"))) void KeccakAbsorbBmi2(uint64_t* state, const uint8_t* data,
                                                          size_t blocks, uint32_t rateBytes) {
    VQ_KECCAK_ABSORB_BY_RATE(state, data, blocks, rateBytes)
}

}  // namespace velquist
#endif
