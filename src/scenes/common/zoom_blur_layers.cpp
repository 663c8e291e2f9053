/*
 * Builds the zoom blur's stack of screen copies as additive composite layers, using the same
 * count, grey and scales as drawZoomBlurCopies.
 */
#include "scenes/common/zoom_blur_layers.h"

#include <algorithm>

int32_t zoomBlurLayers(int32_t count, int32_t screenCopySlot, CompositeLayer* out) {
    const int32_t n = std::clamp(count, 1, kMaxZoomBlurCopies);
    // The grey as drawZoomBlurCopies sends it (narrowed to float).
    const double grey = static_cast<float>(0.9 / n);
    for (int32_t k = 0; k < n; ++k) {
        CompositeLayer& layer = out[k];
        layer = CompositeLayer();
        layer.texture = screenCopySlot;
        layer.copySize = 800;
        layer.red = layer.green = layer.blue = grey;
        // Integer n / 2 centres the spread; with n = 4, k - 2 runs over -2 .. 1, giving scales 1.3
        // - 0.75/70 up to 1.3 + 0.375/70.
        layer.sx = layer.sy = 1.3 + (n - 1) * 0.125 * (k - n / 2) * (1.0 / 70.0);
        layer.blend = LayerBlend::Add;
    }
    return n;
}
