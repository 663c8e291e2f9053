// The zoom blur's stack of screen copies as composite layers, so a scene can add it in one pass
// together with its glow layers (drawCompositeLayers).
#pragma once

#include "render/composite.h"

#include <cstdint>

constexpr int32_t kMaxZoomBlurCopies = 12;

// Fills out[0 .. count - 1] with the copies drawZoomBlurCopies(count) draws of the screen copy in
// `screenCopySlot` (size 800, grey 0.9 / count, scales around 1.3), added with (GL_ONE, GL_ONE).
// count is clamped to 1 .. 12; returns the number of layers written.
int32_t zoomBlurLayers(int32_t count, int32_t screenCopySlot, CompositeLayer* out);
