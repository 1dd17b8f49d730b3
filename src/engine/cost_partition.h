#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "algo/algorithm_id.h"

namespace velquist {

// What hashing one byte costs each algorithm on this machine, in nanoseconds of processor time,
// indexed by bit index. Measured once per process on first call (a few milliseconds in all): the
// kernels chosen for this processor set the figures, so no table written elsewhere can.
const std::array<double, kAlgorithmCount>& MeasuredCostPerByte();
// What copying one byte between cache-resident buffers costs, on the same scale.
double MeasuredCopyCostPerByte();

// The algorithms one thread hashes and what they cost it per byte of the file.
struct CostShare {
    AlgorithmMask algorithms = 0;
    double cost = 0.0;
};

// Spreads the algorithms of mask over at most threads shares so that the dearest share is as
// cheap as it can be made; costs are per bit index. shares[0] is the calling thread's, which also
// bears callerExtra (its reading and copying), so it gets the lighter load. Fewer shares than
// threads come back when more would not make the dearest share cheaper, and a single share when
// spreading saves less than minimumSaving of the one-thread cost: then no other thread is worth
// waking. Never empty; only shares[0] may hold no algorithm (its thread then only reads).
std::vector<CostShare> PartitionByCost(AlgorithmMask mask,
                                       const std::array<double, kAlgorithmCount>& costs,
                                       int threads, double callerExtra, double minimumSaving = 0.1);

}  // namespace velquist
