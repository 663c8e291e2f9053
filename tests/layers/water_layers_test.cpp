// The water scene's layers, by its own clock.
#include "support/layer_tables.h"

#include <gtest/gtest.h>

namespace {

using layertables::kNoPixel;
using layertables::LayerTableTest;

// The cloud ring and the glow blob from the first seconds, the tip clouds while the holder tips
// are lit before 15 s; the blob is away between 20 and 28 s and the tip clouds until 31 s.
// (Textured quads drawn while point sprites are on add nothing on llvmpipe: sprites are on for
// the point batches alone.)
TEST_F(LayerTableTest, WaterSpritesShowInTheirWindows) {
    checkPresenceTable(SceneId::Water, {
                                           {3.0, "clouds", 50000},
                                           {3.0, "glow blob", 3000},
                                           {10.0, "tip clouds", 50000},
                                           {10.0, "glow blob", 1000},
                                           {24.0, "glow blob", kNoPixel},
                                           {24.0, "tip clouds", kNoPixel},
                                       });
}

} // namespace
