// The water scene's layers and camera, by its own clock.
#include "support/layer_tables.h"

#include "framework/demo_context.h"
#include "scenes/water/water_scene.h"

#include <gtest/gtest.h>

namespace {

using layertables::CameraView;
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

// Eye, target and field of view in every camera window (either side of each window edge) and
// through the key chain from 52 s, where each key blends in. Worked out from the window and key
// tables. The camera cuts at 52 s, where the windows give way to the key chain.
TEST(WaterCamera, WindowsAndKeyChainThroughTheScene) {
    DemoContext& ctx = demoContext;
    layertables::checkCameraTable(
        {
            {3.0, {Vector3(22.8f, 7.0f, 15.4f), Vector3(-7.2f, 0.0f, 0.0f), 105.0}},
            {5.99, {Vector3(15.624f, 7.0f, 11.812f), Vector3(-14.376f, 0.0f, 0.0f), 93.04}},
            {6.0, {Vector3(12.0f, 20.0f, 16.5455f), Vector3(2.45455f, 0.0f, -2.0f), 93.0}},
            {8.0, {Vector3(6.0f, 20.0f, 12.9804f), Vector3(0.0196078f, 0.0f, -2.0f), 85.0}},
            {11.0, {Vector3(-15.9114f, 11.7841f, 24.1818f), Vector3(0.0f, 0.0f, -22.0f), 85.0}},
            {13.0, {Vector3(5.56143f, 13.6264f, 9.92157f), Vector3(0.0f, 0.0f, -2.1875f), 85.0}},
            {15.0, {Vector3(2.0f, 1.0f, 15.0f), Vector3(0.0f, 0.0f, 0.0f), 85.0}},
            {18.0, {Vector3(1.21667f, 0.62161f, 21.3f), Vector3(0.0f, 0.0f, 0.0f), 85.0}},
            {21.0, {Vector3(-0.2995f, 2.98501f, 9.6f), Vector3(0.198669f, -0.980067f, 7.0f), 85.0}},
            {30.0,
             {Vector3(-12.6005f, -4.06951f, 19.8414f), Vector3(-8.46664f, -3.70394f, 17.2414f),
              85.0}},
            {36.5,
             {Vector3(13.2655f, 2.74409f, 18.7064f), Vector3(9.10871f, 2.85744f, 17.5464f), 85.0}},
            {38.0, {Vector3(-1.87944f, -3.37612f, -6.0f), Vector3(0.0f, 0.0f, -3.0f), 85.0}},
            {45.0, {Vector3(12.6861f, 11.1544f, 9.00567f), Vector3(0.0f, 0.0f, 12.0057f), 90.0}},
            {51.99, {Vector3(-27.5659f, -10.8713f, 10.3777f), Vector3(0.0f, 0.0f, 13.3777f), 90.0}},
            {52.0, {Vector3(12.4174f, -8.41476f, 4.31064f), Vector3(0.0f, 0.0f, 7.31064f), 90.0}},
            {56.0, {Vector3(14.6877f, 3.04507f, 52.4127f), Vector3(0.0f, 0.0f, 55.4127f), 90.0}},
            {60.0,
             {Vector3(6.82961f, 6.63248f, 67.258f), Vector3(0.0f, 3.17181f, 70.0202f), 86.9084}},
            {65.0, {Vector3(-15.2387f, -29.2708f, 90.5f), Vector3(0.0f, 7.0f, 65.75f), 75.0}},
            {72.0,
             {Vector3(-10.0788f, 17.0134f, 86.6389f), Vector3(0.0f, 1.32878f, 83.9536f), 75.0}},
            {80.0, {Vector3(2.80828f, -18.0226f, 92.1996f), Vector3(0.0f, 10.0f, 84.6545f), 75.0}},
            {87.5, {Vector3(-4.0f, -43.5f, 112.934f), Vector3(0.0f, 10.0f, 101.934f), 75.0}},
        },
        [&](double t) {
            setWaterCamera(ctx, t);
            return CameraView{ctx.cameraEye, ctx.cameraTarget, 75.0 + waterFovAdjust(t)};
        });
}

} // namespace
