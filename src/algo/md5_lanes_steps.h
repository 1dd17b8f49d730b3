#pragma once

// The 64 steps of an MD5 block on vectors of chaining values, one message per lane, shared by
// the AVX2 and AVX-512 kernels. The includer defines VQ_TARGET and VQ_INLINE and supplies V:
//   Vec                    the vector type
//   Add(a, b), Set1(w)     lane-wise addition, a broadcast constant
//   Rotl<S>(a)             lane-wise rotation by a constant
//   F, G, H, I(b, c, d)    the round functions of RFC 1321
// Within a lane a step is a = b + rotl(a + f(b, c, d) + X[k] + T, s), as in the scalar code; the
// message word plus constant is added first because it does not wait for b.
//
// The templates sit in an unnamed namespace: each kernel's file compiles them for its own
// processor features.

#include <utility>

#include "algo/md5_steps.h"

#if defined(__OPTIMIZE__)
#define VQ_MD5_STEP_INLINE VQ_INLINE
#else
// An unoptimised build (the sanitizers' Debug build) gives every temporary of an inlined step a
// stack slot of its own: 64 steps inlined took over half a megabyte, more than a lane's stack.
// There each step stays a call.
#define VQ_MD5_STEP_INLINE inline
#endif

namespace velquist {
namespace {

template <class V, int I>
VQ_TARGET VQ_MD5_STEP_INLINE void Md5LaneStep(typename V::Vec* v, const typename V::Vec* x) {
    constexpr int round = I / 16;
    // The roles turn by one each step: (a, b, c, d), then (d, a, b, c), and so on.
    typename V::Vec& a = v[(64 - I) % 4];
    const typename V::Vec b = v[(65 - I) % 4];
    const typename V::Vec c = v[(66 - I) % 4];
    const typename V::Vec d = v[(67 - I) % 4];
    typename V::Vec f;
    if constexpr (round == 0) {
        f = V::F(b, c, d);
    } else if constexpr (round == 1) {
        f = V::G(b, c, d);
    } else if constexpr (round == 2) {
        f = V::H(b, c, d);
    } else {
        f = V::I(b, c, d);
    }
    a = V::Add(a, V::Add(x[md5_steps::kWord[I]], V::Set1(md5_steps::kConstant[I])));
    a = V::Add(a, f);
    a = V::Add(V::template Rotl<md5_steps::kRotation[round][I % 4]>(a), b);
}

template <class V, int... I>
VQ_TARGET VQ_INLINE void Md5LaneSteps(typename V::Vec* v, const typename V::Vec* x,
                                      std::integer_sequence<int, I...>) {
    (Md5LaneStep<V, I>(v, x), ...);
}

// One block of every lane: x holds the 16 message words, word k of every lane in x[k].
template <class V>
VQ_TARGET VQ_INLINE void Md5LaneBlock(typename V::Vec* v, const typename V::Vec* x) {
    const typename V::Vec start[4] = {v[0], v[1], v[2], v[3]};
    Md5LaneSteps<V>(v, x, std::make_integer_sequence<int, 64>());
    for (int i = 0; i < 4; ++i) v[i] = V::Add(v[i], start[i]);
}

}  // namespace
}  // namespace velquist

#undef VQ_MD5_STEP_INLINE
