// One 8-point pass of the integer inverse DCT, written over GCC vector types so that each file
// that includes it compiles its own copy for its own instruction set. Arithmetic runs on unsigned
// lanes (wrapping, as corrupt coefficients may overflow); only the descaling shift is signed.
#pragma once

#include <cstdint>

namespace {

template <typename U, typename S> inline U descaleLanes(U x, int shift) {
    return U(S(x + (1u << (shift - 1))) >> shift);
}

// v[0..7]: the eight inputs of the pass (one per vector, lanes are independent); in place.
// `bias` is added to the DC path, before descaling.
template <typename U, typename S> inline void integerIdctPass(U* v, int shift, uint32_t bias) {
    U z2 = v[2], z3 = v[6];
    U z1 = (z2 + z3) * 4433u;
    U tmp2 = z1 - z3 * 15137u;
    U tmp3 = z1 + z2 * 6270u;
    U tmp0 = ((v[0] + v[4]) << 13) + bias;
    U tmp1 = ((v[0] - v[4]) << 13) + bias;
    U tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3;
    U tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;

    U o0 = v[7], o1 = v[5], o2 = v[3], o3 = v[1];
    U y1 = o0 + o3, y2 = o1 + o2, y3 = o0 + o2, y4 = o1 + o3;
    U z5 = (y3 + y4) * 9633u;
    o0 = o0 * 2446u;
    o1 = o1 * 16819u;
    o2 = o2 * 25172u;
    o3 = o3 * 12299u;
    y1 = y1 * uint32_t(-7373);
    y2 = y2 * uint32_t(-20995);
    y3 = y3 * uint32_t(-16069) + z5;
    y4 = y4 * uint32_t(-3196) + z5;
    o0 += y1 + y3;
    o1 += y2 + y4;
    o2 += y2 + y3;
    o3 += y1 + y4;

    v[0] = descaleLanes<U, S>(tmp10 + o3, shift);
    v[7] = descaleLanes<U, S>(tmp10 - o3, shift);
    v[1] = descaleLanes<U, S>(tmp11 + o2, shift);
    v[6] = descaleLanes<U, S>(tmp11 - o2, shift);
    v[2] = descaleLanes<U, S>(tmp12 + o1, shift);
    v[5] = descaleLanes<U, S>(tmp12 - o1, shift);
    v[3] = descaleLanes<U, S>(tmp13 + o0, shift);
    v[4] = descaleLanes<U, S>(tmp13 - o0, shift);
}

constexpr int idctColumnShift = 11;          // constant bits - pass-1 bits
constexpr int idctRowShift = 18;             // constant bits + pass-1 bits + 3
constexpr uint32_t idctRowBias = 128u << 18; // the +128 level shift in row-pass units

} // namespace
