// YCbCr to RGB offsets of the JPEG decoder, per chroma sample: R = Y + red, G = Y + green,
// B = Y + blue, each clamped to 0..255.
#pragma once

#include <cstdint>

// From the fixed-point tables, for samples start..count-1.
void computeChromaTermsFromTables(const uint8_t* cbRow, const uint8_t* crRow, int start, int count,
                                  int16_t* red, int16_t* green, int16_t* blue);
// The same values, eight samples at a time where the processor allows.
void computeChromaTerms(const uint8_t* cbRow, const uint8_t* crRow, int count, int16_t* red,
                        int16_t* green, int16_t* blue);
