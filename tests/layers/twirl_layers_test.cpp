// The twirl scene's layers and camera, by its own clock.
#include "support/layer_tables.h"

#include "framework/demo_context.h"
#include "scenes/twirl/twirl_scene.h"

#include <gtest/gtest.h>

namespace {

using layertables::CameraView;
using layertables::kNoPixel;
using layertables::LayerTableTest;

// The shells lose their triangles in index order between 21 and 22 s; shell 0, the last one
// still there, shows a fifth of its faces at 21.8 s and none after 22 s.
TEST_F(LayerTableTest, TwirlShellsDissolveUntil22Seconds) {
    checkPresenceTable(SceneId::Twirl, {
                                           {21.5, "shells", 2000},
                                           {21.8, "shells", 500},
                                           {22.05, "shells", kNoPixel},
                                       });
}

// Eye, target and field of view through every camera key: the first key alone, each later key
// while it blends in and once it has won, the cut at 69 s (the seventh key at full weight from
// then on) and the last key's rise stopping at 84.4 s. Worked out from the key table, wheel 0.
TEST(TwirlCamera, KeyChainThroughTheScene) {
    DemoContext& ctx = demoContext;
    layertables::checkCameraTable(
        {
            {5.0, {Vector3(8.17415f, 0.0f, -1.06205f), Vector3(0.0f, 0.0f, 0.0f), 125.0}},
            {10.0, {Vector3(-2.45319f, 0.0f, -9.28126f), Vector3(0.0f, 0.0f, 0.0f), 95.0}},
            {15.0, {Vector3(-9.50201f, -0.976656f, 3.052f), Vector3(0.0f, -0.976656f, 0.0f), 95.0}},
            {20.0,
             {Vector3(-1.71955f, 12.8317f, -2.44125f), Vector3(3.01107f, 0.988928f, 0.0f),
              101.092}},
            {26.0, {Vector3(1.0f, -0.736034f, 15.9831f), Vector3(4.0f, 0.0f, 0.0f), 95.0}},
            {30.0,
             {Vector3(0.377376f, -14.6608f, 4.81919f), Vector3(3.65784f, -0.168277f, 0.0f), 95.0}},
            {36.0,
             {Vector3(-3.78681f, -7.47f, 0.701646f), Vector3(4.75886f, -2.43774f, 0.0213023f),
              118.51}},
            {44.0,
             {Vector3(-3.13836f, -7.58304f, -0.0805036f),
              Vector3(-2.94459f, -0.0176372f, -1.99253f), 125.0}},
            {52.0,
             {Vector3(-4.80018f, -13.2453f, 3.14157f), Vector3(-0.951151f, 0.483539f, 0.410212f),
              125.0}},
            {60.0, {Vector3(-14.8027f, -2.42514f, 1.4f), Vector3(0.0f, 0.0f, 0.0f), 125.0}},
            {68.99, {Vector3(-6.85454f, 13.3422f, -2.196f), Vector3(0.0f, 0.0f, 0.0f), 125.0}},
            {69.01, {Vector3(15.0025f, -0.3f, 0.0f), Vector3(0.0f, 0.0f, 0.0f), 125.0}},
            {73.0,
             {Vector3(15.9813f, 3.46323f, -0.458996f), Vector3(2.80163f, 0.0f, 0.0f), 123.132}},
            {78.0, {Vector3(16.8956f, 6.75061f, 10.7862f), Vector3(14.8991f, 0.0f, 0.0f), 115.018}},
            {85.0, {Vector3(14.4f, 0.0f, 0.22f), Vector3(14.4f, 0.0f, 0.0f), 115.0}},
        },
        [&](double t) {
            setTwirlCamera(ctx, t, 0.0);
            return CameraView{ctx.cameraEye, ctx.cameraTarget, 75.0 + twirlFovAdjust(t)};
        });
}

} // namespace
