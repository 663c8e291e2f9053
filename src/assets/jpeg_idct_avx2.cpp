// Integer inverse DCT with AVX2: each row of the block is one vector of eight 32-bit lanes. Built
// with -mavx2 (cmake/AssetioFlags.cmake) and only called when the processor reports AVX2.
#include "assets/jpeg_idct.h"

#if defined(__AVX2__)
#include "assets/jpeg_idct_vector.h"

#include <immintrin.h>

namespace {

// Multiplication in unsigned lanes wraps modulo 2^32, so it keeps the low 32 bits of the signed
// product; S8 is the signed lane type passed to the pass template alongside it.
typedef uint32_t U8 __attribute__((vector_size(32)));
typedef int32_t S8 __attribute__((vector_size(32)));

// Transposes the 8x8 block of 32-bit lanes in place, so lane j of v[i] moves to lane i of v[j].
// The float casts only move bits. The unpacks interleave row pairs inside each 128-bit half, the
// shuffles form 4x4 blocks per half, and permute2f128 joins the low halves with 0x20 and the high
// halves with 0x31.
inline void transpose8(U8* v) {
    __m256 r[8];
    for (int i = 0; i < 8; ++i) {
        r[i] = __m256(v[i]);
    }
    __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]);
    __m256 t1 = _mm256_unpackhi_ps(r[0], r[1]);
    __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]);
    __m256 t3 = _mm256_unpackhi_ps(r[2], r[3]);
    __m256 t4 = _mm256_unpacklo_ps(r[4], r[5]);
    __m256 t5 = _mm256_unpackhi_ps(r[4], r[5]);
    __m256 t6 = _mm256_unpacklo_ps(r[6], r[7]);
    __m256 t7 = _mm256_unpackhi_ps(r[6], r[7]);
    __m256 s0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    __m256 s1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    __m256 s2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    __m256 s3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
    __m256 s4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
    __m256 s5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
    __m256 s6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
    __m256 s7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
    v[0] = U8(_mm256_permute2f128_ps(s0, s4, 0x20));
    v[1] = U8(_mm256_permute2f128_ps(s1, s5, 0x20));
    v[2] = U8(_mm256_permute2f128_ps(s2, s6, 0x20));
    v[3] = U8(_mm256_permute2f128_ps(s3, s7, 0x20));
    v[4] = U8(_mm256_permute2f128_ps(s0, s4, 0x31));
    v[5] = U8(_mm256_permute2f128_ps(s1, s5, 0x31));
    v[6] = U8(_mm256_permute2f128_ps(s2, s6, 0x31));
    v[7] = U8(_mm256_permute2f128_ps(s3, s7, 0x31));
}

} // namespace

void jpegIdctAvx2(const int16_t* coefficients, const int32_t* quant, uint8_t* out, int stride) {
    U8 v[8];
    for (int i = 0; i < 8; ++i) {
        // Sign-extends the row's eight int16 coefficients to 32 bits and multiplies them lane by
        // lane by the matching quantisers, folding dequantisation into the load.
        __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coefficients + i * 8));
        v[i] = U8(_mm256_cvtepi16_epi32(raw)) *
               U8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(quant + i * 8)));
    }
    // Each lane is a column, so one pass over the eight row vectors transforms all columns at
    // once. The transpose lets the same pass do the rows, and the second transpose restores row
    // order for the stores.
    integerIdctPass<U8, S8>(v, idctColumnShift, 0);
    transpose8(v);
    integerIdctPass<U8, S8>(v, idctRowShift, idctRowBias);
    transpose8(v);
    for (int i = 0; i < 8; ++i) {
        __m256i ints = __m256i(v[i]);
        // packs_epi32 saturates to int16 and packus_epi16 saturates to 0..255, which performs the
        // clamp: 300 becomes 255 and -5 becomes 0. storel then writes the low 8 bytes as one
        // output row.
        __m128i words =
            _mm_packs_epi32(_mm256_castsi256_si128(ints), _mm256_extracti128_si256(ints, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i * stride),
                         _mm_packus_epi16(words, words));
    }
}

#else

// Without AVX2 in the build, this entry point hands the block to the SSE2 one, so callers still
// get the same samples.
void jpegIdctAvx2(const int16_t* coefficients, const int32_t* quant, uint8_t* out, int stride) {
    jpegIdctSse2(coefficients, quant, out, stride);
}

#endif
