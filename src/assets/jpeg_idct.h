// Inverse DCTs of the JPEG decoder. Every variant turns one 8x8 block into 8-bit samples with the
// +128 level shift and clamping to 0..255, writing 8 rows `stride` bytes apart. All variants
// compute the same separable integer transform (13-bit constants, two extra fractional bits
// between the column and the row pass), so their results are identical.
#pragma once

#include <cstdint>

// Scalar, over coefficients already dequantised, in natural order.
void jpegIdctInteger(const int16_t* coefficients, uint8_t* out, int stride);

// Vector forms over raw coefficients in natural order: the dequantisation is folded in, with
// `quant` holding the 64 quantisers in natural order.
void jpegIdctSse2(const int16_t* coefficients, const int32_t* quant, uint8_t* out, int stride);
void jpegIdctAvx2(const int16_t* coefficients, const int32_t* quant, uint8_t* out, int stride);
// Portable fallback with the same interface as the vector forms.
void jpegIdctDequantise(const int16_t* coefficients, const int32_t* quant, uint8_t* out,
                        int stride);
