/*
 * Turns three rows of a height field into RGB normal pixels: a Sobel gradient gives x and y, scale
 * serves as z, and the normalised vector is mapped from -1..1 to a byte. On x86-64 builds with GCC
 * or Clang, shadeNormalRow checks at run time for AVX2. When it is present, four columns are done
 * per step and any leftover columns go to the scalar loop. The vector path keeps the scalar order
 * of operations, so both paths yield identical bytes.
 */
#include "math/normal_shading.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Gates the AVX2 code and its dispatch; other targets compile only the scalar path.
#define TV_NORMAL_SHADING_X86 1
#include <immintrin.h>
#endif

namespace {

// (n + 1) * 0.5 * 255 truncated; saturates, and NaN (a flat cell with scale 0) gives 0.
inline uint8_t componentToByte(double n) {
    // Example: n = 0 gives 127.5, stored as 127; n = 1 gives 255; n = -1 gives 0.
    const double level = ((n + 1.0) * 0.5) * 255.0;
    return static_cast<uint8_t>(static_cast<int>(std::min(std::max(0.0, level), 255.0)));
}

void shadeScalar(const double* up, const double* mid, const double* down, uint8_t* rowPixels,
                 size_t first, size_t last, double scale) {
    const double scale2 = scale * scale;
    for (size_t k = first; k < last; ++k) {
        // Negated horizontal Sobel, right column minus left weighted 1, 2, 1. It reads columns k -
        // 1 and k + 1, so first must be at least 1 and last at most the row width minus 1.
        const double gx = -((up[k + 1] + 2.0 * mid[k + 1] + down[k + 1]) -
                            (up[k - 1] + 2.0 * mid[k - 1] + down[k - 1]));
        // Negated vertical Sobel, the down row minus the up row.
        const double gy =
            -((down[k - 1] + 2.0 * down[k] + down[k + 1]) - (up[k - 1] + 2.0 * up[k] + up[k + 1]));
        // A larger scale flattens the normal. Example: with gx = gy = 0 and positive scale, len =
        // scale, so blue is 255 and red and green are 127.
        const double len = std::sqrt(gx * gx + gy * gy + scale2);
        uint8_t* rgb = rowPixels + k * 3;
        rgb[0] = componentToByte(gx / len);
        rgb[1] = componentToByte(gy / len);
        rgb[2] = componentToByte(scale / len);
    }
}

#ifdef TV_NORMAL_SHADING_X86

// Interleaves the three lane arrays into RGB triples; the levels are already 0..255, so the
// narrowing keeps them.
void storeBytes(uint8_t* rgb, const int32_t* r, const int32_t* g, const int32_t* b, int lanes) {
    for (int i = 0; i < lanes; ++i) {
        rgb[3 * i] = static_cast<uint8_t>(r[i]);
        rgb[3 * i + 1] = static_cast<uint8_t>(g[i]);
        rgb[3 * i + 2] = static_cast<uint8_t>(b[i]);
    }
}

__attribute__((target("avx2"))) __m128i levelsAvx2(__m256d n) {
    const __m256d level =
        _mm256_mul_pd(_mm256_mul_pd(_mm256_add_pd(n, _mm256_set1_pd(1.0)), _mm256_set1_pd(0.5)),
                      _mm256_set1_pd(255.0));
    // max(level, 0) returns the second operand for NaN, so NaN becomes 0 as in the plain path.
    const __m256d clamped =
        _mm256_min_pd(_mm256_max_pd(level, _mm256_setzero_pd()), _mm256_set1_pd(255.0));
    // Truncates toward zero, as static_cast<int> does in componentToByte.
    return _mm256_cvttpd_epi32(clamped);
}

__attribute__((target("avx2"))) void shadeAvx2(const double* up, const double* mid,
                                               const double* down, uint8_t* rowPixels, size_t first,
                                               size_t last, double scale) {
    const __m256d two = _mm256_set1_pd(2.0);
    const __m256d scaleV = _mm256_set1_pd(scale);
    const __m256d scale2 = _mm256_set1_pd(scale * scale);
    // -0.0 has only the sign bit set, so the xor flips each lane's sign exactly as unary minus
    // does in shadeScalar.
    const __m256d signBit = _mm256_set1_pd(-0.0);
    size_t k = first;
    for (; k + 4 <= last; k += 4) {
        // Unaligned loads at k - 1, k and k + 1 give each of the four lanes its left, centre and
        // right neighbour.
        const __m256d upL = _mm256_loadu_pd(up + k - 1), upC = _mm256_loadu_pd(up + k),
                      upR = _mm256_loadu_pd(up + k + 1);
        const __m256d midL = _mm256_loadu_pd(mid + k - 1), midR = _mm256_loadu_pd(mid + k + 1);
        const __m256d downL = _mm256_loadu_pd(down + k - 1), downC = _mm256_loadu_pd(down + k),
                      downR = _mm256_loadu_pd(down + k + 1);
        // Grouped as (up + 2 * mid) + down, the same order as the scalar sums, so rounding
        // matches.
        const __m256d right = _mm256_add_pd(_mm256_add_pd(upR, _mm256_mul_pd(two, midR)), downR);
        const __m256d left = _mm256_add_pd(_mm256_add_pd(upL, _mm256_mul_pd(two, midL)), downL);
        const __m256d below = _mm256_add_pd(_mm256_add_pd(downL, _mm256_mul_pd(two, downC)), downR);
        const __m256d above = _mm256_add_pd(_mm256_add_pd(upL, _mm256_mul_pd(two, upC)), upR);
        const __m256d gx = _mm256_xor_pd(_mm256_sub_pd(right, left), signBit); // negation
        const __m256d gy = _mm256_xor_pd(_mm256_sub_pd(below, above), signBit);
        const __m256d len = _mm256_sqrt_pd(
            _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(gx, gx), _mm256_mul_pd(gy, gy)), scale2));
        alignas(16) int32_t r[4], g[4], b[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(r), levelsAvx2(_mm256_div_pd(gx, len)));
        _mm_store_si128(reinterpret_cast<__m128i*>(g), levelsAvx2(_mm256_div_pd(gy, len)));
        _mm_store_si128(reinterpret_cast<__m128i*>(b), levelsAvx2(_mm256_div_pd(scaleV, len)));
        storeBytes(rowPixels + k * 3, r, g, b, 4);
    }
    // Finishes the zero to three columns left over after the groups of four.
    shadeScalar(up, mid, down, rowPixels, k, last, scale);
}

bool cpuHasAvx2() {
    // The static local runs the CPU query only once.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

#endif

} // namespace

void shadeNormalRow(const double* up, const double* mid, const double* down, uint8_t* rowPixels,
                    size_t first, size_t last, double scale) {
#ifdef TV_NORMAL_SHADING_X86
    if (cpuHasAvx2()) {
        shadeAvx2(up, mid, down, rowPixels, first, last, scale);
        return;
    }
#endif
    shadeScalar(up, mid, down, rowPixels, first, last, scale);
}
