// The island scene's layers and camera, by its own clock.
#include "support/layer_tables.h"

#include "framework/demo_context.h"
#include "scenes/island/island_scene.h"

#include <gtest/gtest.h>

namespace {

using layertables::CameraView;
using layertables::kNoPixel;
using layertables::LayerTableTest;

// Every layer inside its window and none outside it: the glints 3-59.5 s; the flash sprites from
// 7 s; the paths until 27 s; the spirals from 9 s until their ranges close (about 22 s); the
// island from 13 s until its fraction runs out at 60.3 s, the fans 16-60.3 s; the flowers 25-43.5
// s, the anchor glints 26-55 s, the vines from 26.6 s until about 42.7 s; the saw edges 39-44.5 s;
// the saws 40.2-52.81 s, the spark streaks 46-48.8 s, the points (sparks, then dust) from 46 s;
// the strips 49-59 s, the water quad from 54 s, the overlay from 55 s. The composite blurs the
// zoom from 2 to 46 s and from 49 s, and lays the spectrum strips between.
TEST_F(LayerTableTest, IslandLayersInTheirWindows) {
    checkPresenceTable(SceneId::Island, {
                                            {10.0, "glints", 50000},
                                            {10.0, "flashes", 50000},
                                            {10.0, "paths", 30000},
                                            {10.0, "spirals", 10000},
                                            {10.0, "zoom blur", 30000},
                                            {10.0, "strips", kNoPixel},
                                            {10.0, "island", kNoPixel},
                                            {10.0, "fans", kNoPixel},
                                            {10.0, "saws", kNoPixel},
                                            {10.0, "flowers", kNoPixel},
                                            {10.0, "anchor glints", kNoPixel},
                                            {10.0, "vines", kNoPixel},

                                            {30.0, "island", 2000},
                                            {30.0, "fans", 2000},
                                            {30.0, "flowers", 2000},
                                            {30.0, "anchor glints", 2000},
                                            {30.0, "vines", 2000},
                                            {30.0, "paths", kNoPixel},
                                            {30.0, "spirals", kNoPixel},
                                            {30.0, "saw edges", kNoPixel},
                                            {30.0, "saws", kNoPixel},

                                            {41.0, "saw edges", 1000},
                                            {41.0, "saws", 2000},
                                            {41.0, "flowers", 1000},
                                            {41.0, "vines", 1000},

                                            {47.0, "sparks", 1000},
                                            {47.0, "points", 1000},
                                            {47.0, "spectrum strips", 5000},
                                            {47.0, "saw edges", kNoPixel},
                                            {47.0, "flowers", kNoPixel},
                                            {47.0, "vines", kNoPixel},
                                            {47.0, "strips", kNoPixel},

                                            {55.5, "water quad", 2000},
                                            {55.5, "overlay", 500},
                                            {55.5, "strips", 5000},
                                            {55.5, "points", 1000},
                                            {55.5, "zoom blur", 5000},
                                            {55.5, "saws", kNoPixel},
                                            {55.5, "sparks", kNoPixel},
                                            {55.5, "anchor glints", kNoPixel},

                                            {60.5, "overlay", 5000},
                                            {60.5, "island", kNoPixel},
                                            {60.5, "fans", kNoPixel},
                                            {60.5, "glints", kNoPixel},
                                            {60.5, "strips", kNoPixel},
                                        });
}

// One row or two inside each of the seven camera windows and rows on both sides of the window
// edges at 19, 37.78, 48.8, 51.81 and 54 s (at 37.78 s the saw window's swing turns back). The
// scene keeps the 75 degree view. Values worked out by hand from the window formulas.
TEST(IslandCamera, WindowsAndTheirEdges) {
    DemoContext& ctx = demoContext;
    layertables::checkCameraTable(
        {
            {5.0, {Vector3(0.5f, 9.75f, -6.5f), Vector3(0.5f, 0.0f, -0.5f)}},
            {12.0,
             {Vector3(-4.057248f, 7.860240f, 5.767041f), Vector3(-1.338290f, 0.0f, 1.605605f)}},
            {18.9, {Vector3(-5.198799f, -6.273878f, 6.55f), Vector3(1.914195f, 1.930851f, 0.0f)}},
            {19.1, {Vector3(-1.839625f, 0.687167f, -2.44f), Vector3(-0.2975f, -1.79667f, -5.6f)}},
            {25.0,
             {Vector3(4.534494f, 3.931680f, 4.606547f),
              Vector3(-0.075108f, -0.860271f, -1.085724f)}},
            {33.0,
             {Vector3(-3.059353f, -9.086274f, -0.008277f), Vector3(0.0f, 0.592074f, -0.891380f)}},
            {35.0, {Vector3(1.283925f, 3.629605f, -3.1f), Vector3(-0.599456f, 0.0f, 1.612819f)}},
            {37.7,
             {Vector3(2.978911f, 4.262170f, -1.992658f), Vector3(0.001243f, 0.0f, 0.616851f)}},
            {37.9,
             {Vector3(-1.645579f, -2.860432f, -5.023855f), Vector3(0.279356f, 0.0f, 0.345336f)}},
            {45.0, {Vector3(4.493103f, 5.170544f, 1.744444f), Vector3(1.191265f, 0.0f, 1.992936f)}},
            {46.5, {Vector3(0.625f, 0.4575f, -8.652414f), Vector3(0.0f, 1.0f, 0.0f)}},
            {48.7, {Vector3(2.275f, 0.6885f, -3.566951f), Vector3(0.0f, -0.0404f, 0.0f)}},
            {48.9, {Vector3(3.0f, 0.5f, -8.47f), Vector3(0.0f, 0.0f, 0.0f)}},
            {51.7, {Vector3(1.1775f, 2.3225f, -1.8875f), Vector3(0.0f, 0.0f, 0.0f)}},
            {51.9, {Vector3(1.2996f, -4.799213f, -3.0f), Vector3(0.2996f, 0.0f, 0.0f)}},
            {53.9, {Vector3(5.4756f, 0.399587f, -3.0f), Vector3(4.4756f, 0.0f, 0.0f)}},
            {54.1, {Vector3(-0.0644f, -3.772727f, 3.0f), Vector3(-0.5644f, 0.0f, 0.0f)}},
            {58.0, {Vector3(7.9375f, 1.9f, 3.0f), Vector3(8.0f, 0.0f, 0.0f)}},
        },
        [&](double t) {
            setIslandCamera(ctx, t);
            return CameraView{ctx.cameraEye, ctx.cameraTarget, 75.0 + ctx.fovAdjust};
        });
}

} // namespace
