// The shark scene's layers, by its own clock.
#include "support/layer_tables.h"

#include "framework/demo_context.h"
#include "scenes/shark/shark_scene.h"

#include <gtest/gtest.h>

namespace {

using layertables::CameraView;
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

// The key chain by hand: key 0 alone until 17 s (tracking along x), keys 1 to 4 blended in
// from 17, 22, 26 and 34 s (the circle round x = 19, the flight along -x, the swing round the
// aquarium), key 4 whole from 53.2 s, then the finale's keys from 82, 87.5 and 91 s (the view
// from above, the rise along +y); the view widens by 5 degrees between 89 and 94 s.
TEST(SharkCamera, KeysBlendInTheirWindows) {
    DemoContext& ctx = demoContext;
    layertables::checkCameraTable(
        {
            {0.0, {Vector3(-7.5f, 0.0f, 9.0f), Vector3(-7.5f, 0.0f, 0.0f), 75.0}},
            {10.0, {Vector3(12.3f, -0.664087f, 9.0f), Vector3(11.366124f, 0.0f, 0.0f), 75.0}},
            {20.0,
             {Vector3(32.028048f, -2.783834f, 8.684997f), Vector3(26.819279f, 0.0f, 0.0f), 75.0}},
            {24.0,
             {Vector3(23.563587f, -2.117552f, -9.353904f), Vector3(21.029387f, -0.071685f, 0.0f),
              75.0}},
            {30.0,
             {Vector3(11.195272f, -1.960148f, -8.005028f), Vector3(12.20266f, -2.398522f, 0.0f),
              75.0}},
            {40.0,
             {Vector3(7.186881f, -1.727781f, -7.845829f), Vector3(8.121529f, -2.370573f, -0.43159f),
              75.0}},
            {55.0, {Vector3(7.764559f, -2.02f, -4.627746f), Vector3(7.4f, -2.1f, -4.4f), 75.0}},
            {70.0,
             {Vector3(6.438523f, -3.171123f, -4.508928f), Vector3(7.4f, -2.275595f, -4.4f), 75.0}},
            {80.0, {Vector3(7.944174f, -3.2f, -5.180135f), Vector3(7.4f, -3.589017f, -4.4f), 75.0}},
            {84.0,
             {Vector3(6.659782f, -0.100928f, -3.334117f),
              Vector3(5.761919f, -3.183863f, -3.868731f), 75.0}},
            {88.0,
             {Vector3(-1.250307f, 12.400738f, 1.898881f), Vector3(0.0f, 0.001687f, -2.000492f),
              75.0}},
            {92.0,
             {Vector3(-7.077927f, 17.751133f, -1.322525f), Vector3(0.0f, 7.337825f, -3.412317f),
              78.175449}},
            {100.0, {Vector3(-6.0f, 15.5f, -2.47f), Vector3(0.0f, 18.5f, -2.8f), 80.0}},
            {115.0, {Vector3(-6.172224f, 9.4f, -1.781106f), Vector3(0.0f, 8.0f, -2.455553f), 80.0}},
            {130.0, {Vector3(-6.95f, -1.1f, 1.33f), Vector3(0.0f, -2.5f, -0.9f), 80.0}},
        },
        [&](double t) {
            setSharkCamera(ctx, t);
            return CameraView{ctx.cameraEye, ctx.cameraTarget, 75.0 + sharkFovAdjust(t)};
        });
}

} // namespace
