// Row kernel of RippleSurface::shade: Sobel gradient of a height field turned into an RGB normal.
// Kept apart so the vector paths and the plain path share one definition of a pixel.
#pragma once

#include <cstddef>
#include <cstdint>

// Shades columns first .. last - 1 of the row whose neighbours are up and down; rowPixels points
// at the row's first RGB pixel. Every path gives the same bytes: each step is one correctly
// rounded IEEE operation in the same order.
void shadeNormalRow(const double* up, const double* mid, const double* down, uint8_t* rowPixels,
                    size_t first, size_t last, double scale);
