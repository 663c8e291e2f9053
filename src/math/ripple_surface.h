// A two-buffer height-field wave simulation. Scenes stamp drops into it, propagate it once per
// frame and render it as a grey image of the heights or as a normal image.
//
// Heights are row-major (index column + row * width). The image is tightly packed RGB, row by row
// from the first row.
#pragma once

#include <cstdint>
#include <vector>

struct RippleSurface {
    std::vector<double> buffers[2];
    uint8_t current = 0; // the buffer drops write into and the renderers read
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> image;
    int32_t dropBudget = 5000; // countdown used by dropDue
    double dropInterval = 0.0; // scene time between drops
    double dropClock = 0.0;    // the owning scene adds its scaled step to it

    RippleSurface() = default; // 0 x 0, for scenes that size it at load by assignment
    RippleSurface(uint32_t width, uint32_t height, double dropInterval);

    // Assigns a stamp of the given radius (1 to 4; others write nothing) centred on the cell.
    // Offsets run in buffer order, so a column offset past a row's end continues in the next row;
    // stamp cells that fall outside the buffer are skipped.
    void drop(int32_t column, int32_t row, int32_t radius, double amount);
    // One wave step into the other buffer, which then becomes current. Borders are never written.
    void propagate(double damping);
    void toGrey(double scale);
    // Normal image from a Sobel gradient; the two-cell margin of the image is left as it was.
    void shade(double scale);
    // Whether a drop is due; consumes one interval from dropClock when it is.
    bool dropDue();
};
