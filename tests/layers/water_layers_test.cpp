// The water scene's layers and camera, by its own clock.
#include "support/layer_tables.h"

#include "framework/demo_context.h"
#include "scenes/water/water_scene.h"

#include <gtest/gtest.h>

namespace {

using layertables::CameraView;
using layertables::kNoPixel;
using layertables::LayerTableTest;

// Every layer inside its window (near its start, in its middle, near its end) and none outside
// it, in one play on the capture's step (the strands, rods, fluid and cube simulated as a capture
// shows them). The cloud ring and the glow blob from the first seconds, the tip clouds while the
// holder tips are lit before 15 s and again from 31 s; the blob is away between 20 and 28 s and
// again between 39 and 48 s. The ground grows from the centre and its edges glow until 6.7 s;
// the stalks grow from about 4 s, the holders from 14 s and the water surfaces from 11 s, all
// three gone by 56 s with the ground, the dust and the sky. The garden's middle: tip piece, fish,
// bee (28 to 34 s), rising pieces (from 30 s) and the corner picture's blinks (29 to 31.2 s); the
// tassel from 38 s. From 61 s the music box: hub, lid (away between 72.5 and 74.3 s), box,
// plates, clockwork, the rising cluster and its sparks, the upper sky until 84.3 s, the cloud
// ring, the falling red points from 65 to 83 s, the hourglass, and the light strings from 83.5 s;
// hub and lid are gone at 88 s. (Textured quads drawn while point sprites are on add nothing on
// llvmpipe: sprites are on for the point batches alone.)
TEST_F(LayerTableTest, WaterLayersShowInTheirWindows) {
    checkPresenceTable(SceneId::Water, {
                                           {3.0, "sky", 100000},
                                           {3.0, "clouds", 100000},
                                           {3.0, "glow blob", 6000},
                                           {3.0, "ground", 10000},
                                           {3.0, "ground edges", 40000},
                                           {3.0, "dust", 20000},
                                           {3.0, "stalks", kNoPixel},
                                           {3.0, "tip sparks", kNoPixel},
                                           {3.0, "thin-tip points", kNoPixel},
                                           {3.0, "tip clouds", kNoPixel},
                                           {3.0, "water surfaces", kNoPixel},
                                           {3.0, "holders", kNoPixel},
                                           {3.0, "light cones", kNoPixel},
                                           {3.0, "grain", kNoPixel},

                                           {10.0, "sky", 100000},
                                           {10.0, "clouds", 4000},
                                           {10.0, "glow blob", 1000},
                                           {10.0, "ground", 100000},
                                           {10.0, "stalks", 20000},
                                           {10.0, "dust", 40000},
                                           {10.0, "tip sparks", 10000},
                                           {10.0, "thin-tip points", 1000},
                                           {10.0, "tip clouds", 100000},
                                           {10.0, "grain", 100000},
                                           {10.0, "holders", kNoPixel},
                                           {10.0, "water surfaces", kNoPixel},
                                           {10.0, "light cones", kNoPixel},
                                           {10.0, "tassel", kNoPixel},

                                           {24.0, "glow blob", kNoPixel},
                                           {24.0, "tip clouds", kNoPixel},
                                           {24.0, "tip sparks", kNoPixel},
                                           {24.0, "tip piece", 6000},
                                           {24.0, "fish", 4000},
                                           {24.0, "holders", 70000},
                                           {24.0, "water surfaces", 40000},
                                           {24.0, "light cones", 70000},
                                           {24.0, "bee", kNoPixel},
                                           {24.0, "rising pieces", kNoPixel},
                                           {24.0, "corner picture", kNoPixel},

                                           {31.0, "corner picture", 2000},
                                           {31.0, "bee", 1000},
                                           {31.0, "rising pieces", 1000},
                                           {31.0, "fish", 3000},
                                           {31.0, "holders", 100000},
                                           {31.0, "water surfaces", 80000},
                                           {31.0, "tip sparks", 9000},
                                           {31.0, "tip clouds", kNoPixel},

                                           {45.0, "tassel", 20000},
                                           {45.0, "tip clouds", 100000},
                                           {45.0, "tip sparks", 10000},
                                           {45.0, "sky", 100000},
                                           {45.0, "clouds", 80000},
                                           {45.0, "holders", 50000},
                                           {45.0, "water surfaces", 30000},
                                           {45.0, "stalks", 40000},
                                           {45.0, "glow blob", kNoPixel},
                                           {45.0, "rising pieces", kNoPixel},
                                           {45.0, "fish", kNoPixel},
                                           {45.0, "cube", kNoPixel},
                                           {45.0, "tip piece", kNoPixel},
                                           {45.0, "bee", kNoPixel},

                                           {56.5, "tassel", 50000},
                                           {56.5, "clouds", 20000},
                                           {56.5, "glow blob", 3000},
                                           {56.5, "stalks", 20000},
                                           {56.5, "light cones", 50000},
                                           {56.5, "thin-tip points", 1000},
                                           {56.5, "ground", kNoPixel},
                                           {56.5, "holders", kNoPixel},
                                           {56.5, "water surfaces", kNoPixel},
                                           {56.5, "dust", kNoPixel},
                                           {56.5, "tip sparks", kNoPixel},
                                           {56.5, "sky", kNoPixel},

                                           {65.0, "lid", 3000},
                                           {65.0, "box", 20000},
                                           {65.0, "shadow plates", 30000},
                                           {65.0, "clockwork", 4000},
                                           {65.0, "clockwork plates", 10000},
                                           {65.0, "rising cluster", 20000},
                                           {65.0, "upper sky", 100000},
                                           {65.0, "cloud ring", 60000},
                                           {65.0, "sparks", 20000},
                                           {65.0, "hourglass", 2000},
                                           {65.0, "stalks", 700},
                                           {65.0, "thin-tip points", 10},
                                           {65.0, "light cones", 7000},
                                           {65.0, "clouds", kNoPixel},
                                           {65.0, "glow blob", kNoPixel},
                                           {65.0, "ground", kNoPixel},
                                           {65.0, "tassel", kNoPixel},
                                           {65.0, "light strings", kNoPixel},

                                           {73.4, "lid", kNoPixel},
                                           {73.4, "red points", 3000},
                                           {73.4, "hourglass", 6000},

                                           {86.2, "light strings", 100000},
                                           {86.2, "shadow plates", 10000},
                                           {86.2, "clockwork", 20000},
                                           {86.2, "box", 20000},
                                           {86.2, "hub", 1000},
                                           {86.2, "lid", 1000},
                                           {86.2, "cloud ring", 90000},
                                           {86.2, "red points", kNoPixel},
                                           {86.2, "rising cluster", kNoPixel},
                                           {86.2, "sparks", kNoPixel},
                                           {86.2, "upper sky", kNoPixel},

                                           {89.0, "light strings", 100000},
                                           {89.0, "cloud ring", 40000},
                                           {89.0, "grain", 100000},
                                           {89.0, "hub", kNoPixel},
                                           {89.0, "lid", kNoPixel},
                                           {89.0, "hourglass", kNoPixel},
                                           {89.0, "shadow plates", kNoPixel},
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
