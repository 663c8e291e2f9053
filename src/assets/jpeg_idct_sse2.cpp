// Integer inverse DCT with SSE2: each row of the block is two vectors of four 32-bit lanes.
#include "assets/jpeg_idct.h"

#if defined(__x86_64__) || defined(__i386__)
#include "assets/jpeg_idct_vector.h"

#include <emmintrin.h>

namespace {

typedef uint32_t U4 __attribute__((vector_size(16)));
typedef int32_t S4 __attribute__((vector_size(16)));

// Reinterprets the vectors as floats only to use the shuffle-based _MM_TRANSPOSE4_PS; the bits are
// moved, not converted.
inline void transpose4(U4& a, U4& b, U4& c, U4& d) {
    __m128 fa = __m128(a), fb = __m128(b), fc = __m128(c), fd = __m128(d);
    _MM_TRANSPOSE4_PS(fa, fb, fc, fd);
    a = U4(fa);
    b = U4(fb);
    c = U4(fc);
    d = U4(fd);
}

// lo[i] / hi[i]: columns 0-3 / 4-7 of row i.
inline void transpose8(U4* lo, U4* hi) {
    // Transposes each 4x4 quarter in place, then swaps the top-right quarter (hi[0..3]) with the
    // bottom-left one (lo[4..7]) to complete the 8x8 transpose.
    transpose4(lo[0], lo[1], lo[2], lo[3]);
    transpose4(hi[0], hi[1], hi[2], hi[3]);
    transpose4(lo[4], lo[5], lo[6], lo[7]);
    transpose4(hi[4], hi[5], hi[6], hi[7]);
    for (int i = 0; i < 4; ++i) {
        U4 t = hi[i];
        hi[i] = lo[i + 4];
        lo[i + 4] = t;
    }
}

} // namespace

void jpegIdctSse2(const int16_t* coefficients, const int32_t* quant, uint8_t* out, int stride) {
    U4 lo[8], hi[8];
    const __m128i zero = _mm_setzero_si128();
    for (int i = 0; i < 8; ++i) {
        __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coefficients + i * 8));
        // SSE2 has no 16-to-32-bit sign extension, so a mask of all ones for each negative lane is
        // interleaved as the high half: -3 (0xFFFD) becomes 0xFFFFFFFD.
        __m128i sign = _mm_cmpgt_epi16(zero, raw);
        lo[i] = U4(_mm_unpacklo_epi16(raw, sign)) *
                U4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(quant + i * 8)));
        hi[i] = U4(_mm_unpackhi_epi16(raw, sign)) *
                U4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(quant + i * 8 + 4)));
    }
    // The column pass runs separately on each half of the columns. After the transpose, lo and hi
    // hold halves of the former columns, so the row pass is split the same way.
    integerIdctPass<U4, S4>(lo, idctColumnShift, 0);
    integerIdctPass<U4, S4>(hi, idctColumnShift, 0);
    transpose8(lo, hi);
    integerIdctPass<U4, S4>(lo, idctRowShift, idctRowBias);
    integerIdctPass<U4, S4>(hi, idctRowShift, idctRowBias);
    transpose8(lo, hi);
    for (int i = 0; i < 8; ++i) {
        // Joins both halves into eight int16 values with saturation; the unsigned byte saturation
        // after it clamps them to 0..255.
        __m128i words = _mm_packs_epi32(__m128i(lo[i]), __m128i(hi[i]));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i * stride),
                         _mm_packus_epi16(words, words));
    }
}

#else

// Off x86, the vector interface falls back to the portable dequantise-then-transform path.
void jpegIdctSse2(const int16_t* coefficients, const int32_t* quant, uint8_t* out, int stride) {
    jpegIdctDequantise(coefficients, quant, out, stride);
}

#endif
