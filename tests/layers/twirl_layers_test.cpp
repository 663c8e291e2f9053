// The twirl scene's layers and camera, by its own clock.
#include "support/layer_tables.h"

#include "framework/demo_context.h"
#include "scenes/twirl/twirl_scene.h"

#include <gtest/gtest.h>

namespace {

using layertables::CameraView;
using layertables::kNoPixel;
using layertables::LayerTableTest;

// Every layer inside its window (near its start, in its middle, near its end) and none outside
// it, in one play on the capture's step. The shells spin from the start, fade inside out and lose
// their triangles in index order between 21 and 22 s: shell 0, the last one still there, shows a
// fifth of its faces at 21.8 s and none after 22 s. The star-burst fades out by 22 s, the rising
// clouds by 20 s, the filaments end at 13 s; the sky opens from 16 s, the ribbons from 15, the
// leaves from 17, the rope tube swells from 18 s, the drifting clouds from 18, the blobs stream
// along the rope from 19 to 32 s; the fan flies past between 21 and 41 s, the spectrum strips
// show from 31.7 to 38.4 s, the trails spawn from 22 to 40 s and live 3 s; the box builds up
// from 38 s and dissolves from 82 to 86.5 s; the curl grows from 56 s, the dust ends at 82.5 s.
// The photograph tilts up from 80 s on its black card, which covers the whole view at the end.
TEST_F(LayerTableTest, TwirlLayersShowInTheirWindows) {
    checkPresenceTable(SceneId::Twirl, {
                                           {5.0, "shells", 40000},
                                           {5.0, "star-burst", 4000},
                                           {5.0, "clouds A", 50000},
                                           {5.0, "dust", 20000},
                                           {5.0, "filaments", 20000},
                                           {5.0, "sky", kNoPixel},
                                           {5.0, "rope tube", kNoPixel},
                                           {5.0, "clouds B", kNoPixel},
                                           {5.0, "blobs", kNoPixel},
                                           {5.0, "leaves", kNoPixel},
                                           {5.0, "ribbons", kNoPixel},
                                           {5.0, "trails", kNoPixel},
                                           {5.0, "curl", kNoPixel},
                                           {5.0, "box", kNoPixel},
                                           {5.0, "photograph", kNoPixel},
                                           {5.0, "spectrum strips", kNoPixel},
                                           {5.0, "copy and glows", 100000},
                                           {5.0, "grain", 100000},

                                           {17.95, "sky", 30000},
                                           {17.95, "leaves", 8000},
                                           {17.95, "ribbons", 30000},
                                           {17.95, "star-burst", 10000},
                                           {17.95, "clouds A", 30000},
                                           {17.95, "rope tube", kNoPixel},
                                           {17.95, "clouds B", kNoPixel},
                                           {17.95, "blobs", kNoPixel},
                                           {17.95, "filaments", kNoPixel},
                                           {17.95, "fan", kNoPixel},
                                           {17.95, "trails", kNoPixel},

                                           {21.5, "shells", 10000},

                                           {21.8, "shells", 4000},

                                           {22.05, "shells", kNoPixel},
                                           {22.05, "star-burst", kNoPixel},
                                           {22.05, "clouds A", kNoPixel},

                                           {30.0, "rope tube", 20000},
                                           {30.0, "sky", 100000},
                                           {30.0, "clouds B", 100000},
                                           {30.0, "blobs", 70000},
                                           {30.0, "leaves", 40000},
                                           {30.0, "ribbons", 60000},
                                           {30.0, "trails", 50000},
                                           {30.0, "dust", 60000},
                                           {30.0, "spectrum strips", kNoPixel},
                                           {30.0, "box", kNoPixel},

                                           {36.0, "fan", 10000},
                                           {36.0, "spectrum strips", 100000},
                                           {36.0, "rope tube", 30000},
                                           {36.0, "leaves", 50000},
                                           {36.0, "ribbons", 100000},
                                           {36.0, "trails", 100000},
                                           {36.0, "blobs", kNoPixel},

                                           {42.0, "leaves", 70000},
                                           {42.0, "ribbons", 100000},
                                           {42.0, "trails", 20000},
                                           {42.0, "box", 8000},
                                           {42.0, "fan", kNoPixel},
                                           {42.0, "spectrum strips", kNoPixel},

                                           {60.0, "curl", 50000},
                                           {60.0, "box", 2000},
                                           {60.0, "clouds B", 100000},
                                           {60.0, "sky", 100000},
                                           {60.0, "dust", 30000},
                                           {60.0, "ribbons", kNoPixel},
                                           {60.0, "leaves", kNoPixel},
                                           {60.0, "trails", kNoPixel},
                                           {60.0, "rope tube", kNoPixel},
                                           {60.0, "photograph", kNoPixel},

                                           {80.0, "photograph", 3000},
                                           {80.0, "curl", 60000},
                                           {80.0, "box", 2000},
                                           {80.0, "dust", 10000},
                                           {80.0, "sky", 100000},
                                           {80.0, "clouds B", 100000},

                                           {81.5, "photograph", 10000},
                                           {81.5, "photograph card", 7000},
                                           {81.5, "curl", 80000},

                                           {87.0, "photograph card", 100000},
                                           {87.0, "grain", 100000},
                                           {87.0, "box", kNoPixel},
                                           {87.0, "dust", kNoPixel},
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
