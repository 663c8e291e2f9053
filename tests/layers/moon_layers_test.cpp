// The moon scene's layers and camera, by its own clock.
#include "support/layer_tables.h"

#include "framework/demo_context.h"
#include "scenes/moon/moon_scene.h"

#include <gtest/gtest.h>

namespace {

using layertables::CameraView;
using layertables::kNoPixel;
using layertables::LayerTableTest;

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
