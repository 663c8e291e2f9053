// Free texture operations used by scenes every frame; the loaders are DemoContext operations.
#pragma once

#include <cstdint>

// Copies the lower-left width x h rectangle of the current read buffer into the lower-left corner
// of the texture, with h = 600 for 800-wide window copies and h = height otherwise.
void copyFramebufferToTexture(uint32_t glName, int32_t width, int32_t height);
// Tools that step frames without drawing learn of every copy through this (the texture copied
// into), since a later frame may read what an earlier one copied. Null in the program.
using ScreenCopyObserver = void (*)(uint32_t glName);
extern ScreenCopyObserver screenCopyObserver;
// Defines the texture's image from tightly packed RGB bytes, bottom row first.
void uploadRgbTexture(uint32_t glName, int32_t width, int32_t height, const uint8_t* pixels);
