// The shark scene's layers, by its own clock.
#include "support/layer_tables.h"

#include <gtest/gtest.h>

namespace {

using layertables::kNoPixel;
using layertables::LayerTableTest;

// The big face dissolves during second 99 and leaves the others to their own windows: the apes
// walk on after it, until 111 s.
TEST_F(LayerTableTest, SharkFinaleApesWalkOnAfterTheFace) {
    checkPresenceTable(SceneId::Shark, {
                                           {100.5, "big face", kNoPixel},
                                           {100.5, "apes", 5000},
                                           {111.5, "apes", kNoPixel},
                                       });
}

} // namespace
