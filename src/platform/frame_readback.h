// Reads the finished picture back from the current GL context's back buffer (before the swap).
#pragma once

#include <cstdint>

// Fills `rgb` (width * height * 3 bytes) with tightly packed RGB rows, bottom row first.
void readBackFrame(int width, int height, uint8_t* rgb);

// The oldest error the current GL context has recorded and not yet reported (0 for none); it is
// taken off the context's list.
unsigned takeGlError();
