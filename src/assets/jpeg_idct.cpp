/*
 * Scalar inverse DCT used on its own and as the portable path. jpegIdctInteger widens the block to
 * 64 bits and runs integerPass down each column, with constBits - pass1Bits of shift so that two
 * fractional bits survive. It then runs integerPass along each row with the final shift and the
 * +128 bias, and clamps every result to a byte. jpegIdctDequantise multiplies by the quantisers
 * first and then hands the block to jpegIdctInteger.
 */
#include "assets/jpeg_idct.h"

namespace {

constexpr int constBits = 13;
constexpr int pass1Bits = 2;

constexpr int64_t fix0298 = 2446;
constexpr int64_t fix0390 = 3196;
constexpr int64_t fix0541 = 4433;
constexpr int64_t fix0765 = 6270;
constexpr int64_t fix0899 = 7373;
constexpr int64_t fix1175 = 9633;
constexpr int64_t fix1501 = 12299;
constexpr int64_t fix1847 = 15137;
constexpr int64_t fix1961 = 16069;
constexpr int64_t fix2053 = 16819;
constexpr int64_t fix2562 = 20995;
constexpr int64_t fix3072 = 25172;

// Rounds to nearest, with halves going upward: descale(6, 2) = (6 + 2) >> 2 = 2, and descale(-6,
// 2) = (-6 + 2) >> 2 = -1.
inline int64_t descale(int64_t x, int n) {
    return (x + (int64_t(1) << (n - 1))) >> n;
}

// Saturates to a byte, so 300 gives 255 and -5 gives 0.
inline uint8_t clampSample(int64_t x) {
    return static_cast<uint8_t>(x < 0 ? 0 : (x > 255 ? 255 : x));
}

// One 8-point pass; in[] and out[] are strided. 64-bit arithmetic keeps corrupt coefficients from
// overflowing.
inline void integerPass(const int64_t* in, int inStep, int64_t* out, int outStep, int shift,
                        int64_t bias) {
    // Even part: inputs 2 and 6 give the rotation terms and inputs 0 and 4 the sum and difference,
    // and these combine into tmp10..tmp13.
    int64_t z2 = in[2 * inStep], z3 = in[6 * inStep];
    int64_t z1 = (z2 + z3) * fix0541;
    int64_t tmp2 = z1 - z3 * fix1847;
    int64_t tmp3 = z1 + z2 * fix0765;
    z2 = in[0];
    z3 = in[4 * inStep];
    // The bias goes only into tmp0 and tmp1, but those feed all eight outputs through
    // tmp10..tmp13, so every sample receives it.
    int64_t tmp0 = (z2 + z3) * (int64_t(1) << constBits) + bias;
    int64_t tmp1 = (z2 - z3) * (int64_t(1) << constBits) + bias;
    int64_t tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3;
    int64_t tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;

    // Odd part from inputs 7, 5, 3 and 1; the closing butterfly adds it to and subtracts it from
    // the even terms, giving mirrored output pairs (0 and 7, 1 and 6, and so on).
    int64_t o0 = in[7 * inStep], o1 = in[5 * inStep], o2 = in[3 * inStep], o3 = in[inStep];
    int64_t y1 = o0 + o3, y2 = o1 + o2, y3 = o0 + o2, y4 = o1 + o3;
    int64_t z5 = (y3 + y4) * fix1175;
    o0 *= fix0298;
    o1 *= fix2053;
    o2 *= fix3072;
    o3 *= fix1501;
    y1 *= -fix0899;
    y2 *= -fix2562;
    y3 = y3 * -fix1961 + z5;
    y4 = y4 * -fix0390 + z5;
    o0 += y1 + y3;
    o1 += y2 + y4;
    o2 += y2 + y3;
    o3 += y1 + y4;

    out[0] = descale(tmp10 + o3, shift);
    out[7 * outStep] = descale(tmp10 - o3, shift);
    out[1 * outStep] = descale(tmp11 + o2, shift);
    out[6 * outStep] = descale(tmp11 - o2, shift);
    out[2 * outStep] = descale(tmp12 + o1, shift);
    out[5 * outStep] = descale(tmp12 - o1, shift);
    out[3 * outStep] = descale(tmp13 + o0, shift);
    out[4 * outStep] = descale(tmp13 - o0, shift);
}

} // namespace

void jpegIdctInteger(const int16_t* coefficients, uint8_t* out, int stride) {
    int64_t in[64], work[64], rows[8];
    for (int i = 0; i < 64; ++i) {
        in[i] = coefficients[i];
    }
    for (int col = 0; col < 8; ++col) {
        integerPass(in + col, 8, work + col, 8, constBits - pass1Bits, 0);
    }
    // With only a DC coefficient of 80, the column pass leaves 80 << 2 = 320 throughout column 0.
    // Each row pass then gives ((320 << 13) + (128 << 18) + rounding) >> 18 = 138 for all 64
    // samples.
    for (int row = 0; row < 8; ++row) {
        // The level shift rides on the DC term: 128 in the units of the second pass.
        integerPass(work + row * 8, 1, rows, 1, constBits + pass1Bits + 3,
                    int64_t(128) << (constBits + pass1Bits + 3));
        for (int x = 0; x < 8; ++x) {
            out[row * stride + x] = clampSample(rows[x]);
        }
    }
}

void jpegIdctDequantise(const int16_t* coefficients, const int32_t* quant, uint8_t* out,
                        int stride) {
    // Dequantises into a local block, which leaves the caller's coefficients untouched, then
    // reuses the scalar transform.
    int16_t block[64];
    for (int i = 0; i < 64; ++i) {
        block[i] = static_cast<int16_t>(coefficients[i] * quant[i]);
    }
    jpegIdctInteger(block, out, stride);
}
