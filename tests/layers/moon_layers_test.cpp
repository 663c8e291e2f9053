// The moon scene's layers and camera, by its own clock.
#include "support/layer_tables.h"

#include "framework/demo_context.h"
#include "scenes/moon/moon_scene.h"

#include <gtest/gtest.h>

namespace {

using layertables::CameraView;
using layertables::kNoPixel;
using layertables::LayerTableTest;

// Every layer inside its window and none outside it: no house before 0.05 s and no water before
// 0.16 s; the house wire from 5 s; the flash planes from 4.95 s; the falling wire 5-25 s; the
// rosette stems 7-37 s and the rosettes 20-38 s; the sparks until 34 s and again after 45 s; the
// moon 36-48.3 s, its wire 43-50 s and its shards from 45 s; the second flock and the roses after
// 54.2 s. (The first flock, 0.14-5.05 s, darkens what lies behind it, and nothing does: the night
// there is black.)
TEST_F(LayerTableTest, MoonLayersInTheirWindows) {
    checkPresenceTable(SceneId::Moon, {
                                          {0.03, "house", kNoPixel},
                                          {0.03, "water", kNoPixel},

                                          {3.0, "threads", 15000},
                                          {3.0, "water", 80000},
                                          {3.0, "house wire", kNoPixel},
                                          {3.0, "flash planes", kNoPixel},
                                          {3.0, "falling wire", kNoPixel},
                                          {3.0, "rosette stems", kNoPixel},

                                          {12.0, "house", 100000},
                                          {12.0, "house wire", 30000},
                                          {12.0, "flash planes", 100000},
                                          {12.0, "sparks", 5000},
                                          {12.0, "rosette stems", 30000},
                                          {12.0, "falling wire", 20000},
                                          {12.0, "rosettes", kNoPixel},
                                          {12.0, "birds", kNoPixel},

                                          {26.0, "rosettes", 40000},
                                          {26.0, "rosette stems", 20000},
                                          {26.0, "falling wire", kNoPixel},
                                          {26.0, "moon", kNoPixel},

                                          {38.5, "moon", 80000},
                                          {38.5, "threads", 8000},
                                          {38.5, "rosettes", kNoPixel},
                                          {38.5, "rosette stems", kNoPixel},
                                          {38.5, "sparks", kNoPixel},
                                          {38.5, "moon wire", kNoPixel},
                                          {38.5, "moon shards", kNoPixel},

                                          {46.0, "moon", 20000},
                                          {46.0, "moon wire", 20000},
                                          {46.0, "moon shards", 50000},

                                          {49.0, "moon", kNoPixel},
                                          {49.0, "moon wire", 30000},
                                          {49.0, "sparks", 3000},
                                          {49.0, "house wire", 30000},

                                          {54.0, "moon wire", kNoPixel},
                                          {54.0, "moon shards", 3000},
                                          {54.0, "birds", kNoPixel},
                                          {54.0, "roses", kNoPixel},

                                          {58.0, "birds", 20000},
                                          {58.0, "roses", 30000},
                                          {58.0, "flash planes", 100000},
                                          {58.0, "threads", 10000},
                                      });
}

// The base camera alone before 7.9 s, keys 1 (from 7.9 s) and 2 (from 11.5 s) blended in, the
// swing about the house from 45 s with key 3 blended in from 48.5 s, the dolly from 54.2 s; the
// view narrows from 125 to 95 degrees from 37 s. Rows on both sides of 45 and 54.2 s; values
// worked out by hand from the key table.
TEST(MoonCamera, KeysAndSetsInTheirWindows) {
    DemoContext& ctx = demoContext;
    layertables::checkCameraTable(
        {
            {3.0,
             {Vector3(3.700000f, -2.520000f, -0.100000f), Vector3(-2.300000f, -1.500000f, 0.0f),
              125.0}},
            {10.0,
             {Vector3(2.380968f, -0.627261f, -0.097654f), Vector3(-3.460337f, 1.369322f, 0.0f),
              125.0}},
            {14.0,
             {Vector3(-0.273510f, 1.206647f, -0.034406f), Vector3(-2.737259f, 9.081457f, 0.0f),
              125.0}},
            {30.0,
             {Vector3(1.014916f, -2.000144f, 0.0f), Vector3(-0.000065f, -1.899112f, 0.0f), 125.0}},
            {40.0,
             {Vector3(2.115000f, -1.775000f, 0.042750f), Vector3(0.0f, -1.787500f, 0.0f),
              123.483679}},
            {44.9,
             {Vector3(2.654000f, -1.040000f, 0.182400f), Vector3(0.0f, -1.420000f, 0.0f),
              95.979918}},
            {45.1,
             {Vector3(2.864802f, 2.970000f, -0.890455f), Vector3(1.0f, 0.0f, 0.0f), 95.667759}},
            {50.0,
             {Vector3(2.993159f, 1.499708f, 0.192718f), Vector3(0.999883f, 0.000146f, -0.001460f),
              95.0}},
            {54.1,
             {Vector3(1.449807f, 0.417425f, 1.357902f), Vector3(0.743608f, 0.320490f, -3.204900f),
              95.0}},
            {54.3, {Vector3(0.6f, 0.5f, 0.591159f), Vector3(0.6f, 0.5f, -5.0f), 95.0}},
            {60.0, {Vector3(0.6f, 0.5f, -0.770400f), Vector3(0.6f, 0.5f, -5.0f), 95.0}},
        },
        [&](double t) {
            setMoonCamera(ctx, t);
            return CameraView{ctx.cameraEye, ctx.cameraTarget, 75.0 + moonFovAdjust(t)};
        });
}

} // namespace
