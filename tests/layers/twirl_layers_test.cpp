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

// Until 12.5 s only the first key moves the camera: a widening circle round the origin.
TEST(TwirlCamera, FirstKeyCirclesTheOrigin) {
    DemoContext& ctx = demoContext;
    layertables::checkCameraTable(
        {
            {5.0, {Vector3(8.174152f, 0.0f, -1.062047f), Vector3(0.0f, 0.0f, 0.0f), 125.0}},
            {10.0, {Vector3(-2.453196f, 0.0f, -9.281264f), Vector3(0.0f, 0.0f, 0.0f), 95.0}},
        },
        [&](double t) {
            setTwirlCamera(ctx, t, 0.0);
            return CameraView{ctx.cameraEye, ctx.cameraTarget, 75.0 + twirlFovAdjust(t)};
        });
}

} // namespace
