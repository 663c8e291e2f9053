// The logo scene's layers and camera, by its own clock.
#include "support/layer_tables.h"

#include "framework/demo_context.h"
#include "scenes/logo/logo_scene.h"

#include <gtest/gtest.h>

namespace {

using layertables::CameraView;
using layertables::kNoPixel;
using layertables::LayerTableTest;

// The travelling camera alone until 17 s (its two drifts start at 7 and 10 s), then blended into
// the climb camera, which lifts after 39 s; the view narrows from 105 to 75 degrees by 32.3 s.
// Values worked out by hand from the key formulas.
TEST(LogoCamera, TravelsThenClimbs) {
    DemoContext& ctx = demoContext;
    layertables::checkCameraTable(
        {
            {3.0,
             {Vector3(2.065208f, 0.705000f, 0.585076f), Vector3(2.050000f, 0.955000f, 0.018471f),
              104.364325}},
            {12.0,
             {Vector3(0.401416f, 0.439803f, 2.022115f), Vector3(0.361418f, 0.689803f, 0.037586f),
              95.870605}},
            {20.0,
             {Vector3(0.220600f, -1.265318f, 3.273590f), Vector3(0.199982f, -1.014807f, -0.002370f),
              84.478132}},
            {30.0,
             {Vector3(0.603479f, -1.984518f, 3.264841f), Vector3(0.624970f, -0.476492f, -0.118644f),
              75.361249}},
            {38.0,
             {Vector3(0.206767f, -2.947490f, 1.706996f), Vector3(0.213259f, 2.094508f, -0.334701f),
              75.0}},
            {42.0,
             {Vector3(0.040408f, -2.571069f, 1.256003f), Vector3(0.041203f, 3.273065f, -0.388698f),
              75.0}},
        },
        [&](double t) {
            setLogoContentCamera(ctx, t);
            return CameraView{ctx.cameraEye, ctx.cameraTarget, 75.0 + logoFovAdjust(t)};
        });
}

} // namespace
