// The logo scene's layers and camera, by its own clock.
#include "support/layer_tables.h"

#include "framework/demo_context.h"
#include "scenes/logo/logo_scene.h"

#include <gtest/gtest.h>

namespace {

using layertables::CameraView;
using layertables::kNoPixel;
using layertables::LayerTableTest;

// Every layer inside its window and none outside it. Black apart from the grain and the bars
// until the fade-in starts at 0.3 s; the dots, sparks and curtains until 34 s; clouds from 17 s
// to 46.8 s; the darkening 20-34.97 s; the arcs 33.8-35.9 s; the beams until 39 s; the logo strip
// 33.8-45.5 s and the window's logo 33.5-45.8 s; the spectrum strip until 38.3 s; the lamp only
// shows once the turning content brings it into view, and not after 40 s; the grain and the bars
// go as the closing v rises after 33 s.
TEST_F(LayerTableTest, LogoLayersInTheirWindows) {
    checkPresenceTable(SceneId::Logo, {
                                          {0.2, "fade", 5000},
                                          {0.2, "grain", 50000},
                                          {0.2, "bars", 20000},
                                          {0.2, "composite layers", kNoPixel},
                                          {0.2, "beams", kNoPixel},
                                          {0.2, "planes", kNoPixel},

                                          {10.0, "planes", 30000},
                                          {10.0, "beams", 30000},
                                          {10.0, "dots", 20000},
                                          {10.0, "sparks", 2000},
                                          {10.0, "curtains", 5000},
                                          {10.0, "composite layers", 50000},
                                          {10.0, "spectrum strip", 20000},
                                          {10.0, "fade", kNoPixel},
                                          {10.0, "clouds", kNoPixel},
                                          {10.0, "darkening", kNoPixel},
                                          {10.0, "arcs", kNoPixel},
                                          {10.0, "logo strip", kNoPixel},
                                          {10.0, "logo", kNoPixel},

                                          {25.0, "clouds", 50000},
                                          {25.0, "darkening", 50000},
                                          {25.0, "sparks", 30000},
                                          {25.0, "arcs", kNoPixel},

                                          {34.5, "arcs", 30000},
                                          {34.5, "logo strip", 15000},
                                          {34.5, "logo", 5000},
                                          {34.5, "darkening", 30000},
                                          {34.5, "dots", kNoPixel},
                                          {34.5, "sparks", kNoPixel},
                                          {34.5, "curtains", kNoPixel},
                                          {34.5, "grain", kNoPixel},

                                          {36.0, "lamp", 5000},
                                          {36.0, "beams", 5000},
                                          {36.0, "darkening", kNoPixel},
                                          {36.0, "arcs", kNoPixel},
                                          {36.0, "bars", kNoPixel},

                                          {39.5, "clouds", 50000},
                                          {39.5, "logo strip", 10000},
                                          {39.5, "beams", kNoPixel},
                                          {39.5, "spectrum strip", kNoPixel},
                                          {39.5, "lamp", kNoPixel},

                                          {47.0, "clouds", kNoPixel},
                                          {47.0, "logo strip", kNoPixel},
                                          {47.0, "logo", kNoPixel},
                                      });
}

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
