// The shark scene's layers, by its own clock.
#include "support/layer_tables.h"

#include <gtest/gtest.h>

namespace {

using layertables::kNoPixel;
using layertables::LayerTableTest;

// The big face dissolves during second 99; the morphing face, the surround (on its programs of
// seconds 100 and 107) and the apes (until 111 s) stay.
TEST_F(LayerTableTest, SharkFinaleObjectsKeepTheirOwnWindows) {
    checkPresenceTable(SceneId::Shark, {
                                           {98.5, "big face", 2000},
                                           {100.5, "big face", kNoPixel},
                                           {100.5, "morphing face", 500},
                                           {100.5, "surround", 2000},
                                           {100.5, "apes", 200},
                                           {108.0, "surround", 2000},
                                           {110.8, "apes", 200},
                                           {111.5, "apes", kNoPixel},
                                       });
}

} // namespace
