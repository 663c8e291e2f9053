// The shark scene's layers, by its own clock.
#include "support/layer_tables.h"

#include "framework/demo_context.h"
#include "scenes/shark/shark_scene.h"

#include <gtest/gtest.h>

namespace {

using layertables::CameraView;
using layertables::kNoPixel;
using layertables::LayerTableTest;

// Every layer in its window and none outside it, played once on the capture's step (the trees and
// the strands grow and swing as they do in a play), at a few times that each show several layers
// starting, in their middle or ended. Layers the camera has turned away from are not asked
// about there (the aquarium fills the view at 55 s; from about 95 s the camera looks up along +y,
// away from the faces, and comes back to the surround after 108 s). The times, on the scene's
// clock:
//   0.5   the strip and tree A (W = 0.33); no tumbling boxes, sky or coils yet, and nothing of
//         the intro reaches the picture before the curl grows in at 2 s
//   12    tumbling boxes, coils, tree A, the polaroids with the intro in them; the strip has
//         faded (9.5 s), no sky, clouds or lamps yet
//   30    sky, clouds, lamps, tree B, the floating boxes, the coils; the tumbling boxes have sunk,
//         tree A has retracted (W = 0 from 27.3 s), the intro capture has stopped (23.6 s)
//   45    the birds over the clouds (over the black sky at 30 s they darken nothing); the coils
//         have gone (37.5 s)
//   55    the aquarium with its sharks and their wakes; no birds (51 s) or coils (37.5 s), and
//         the aquarium still shows the old capture (its own from 59.5 s)
//   68    the aquarium capture, its sharks and wakes, the third lamp
//   80    the aquarium (77.7 s), its sharks, wakes and capture and tree B (76 s) have ended; no
//         big face (81 s), apes (83 s) or strand tubes (84.3 s) yet
//   90    the faces, the surround and the strand tubes; no sharks (99 s) or credits (106 s)
//   100.5 the big face has gone (100 s) and the apes walk on
//   110   the morphing face and the surround (its third effect, from 107 s), the first credit card
//   111.5 the apes and the fins have gone (111 s); the strands still fade
//   114   the strand tubes have gone (113.5 s); the sharks swim on
TEST_F(LayerTableTest, SharkLayersShowInTheirWindows) {
    LayerProbeOptions options;
    options.warmUpFrames = 10; // the glow need not settle: a layer's own pixels show either way
    checkPresenceTable(SceneId::Shark,
                       {
                           {0.5, "title strip", 100000},
                           {0.5, "tree A", 40},
                           {0.5, "intro capture", kNoPixel},
                           {0.5, "tumbling boxes", kNoPixel},
                           {0.5, "sky", kNoPixel},
                           {0.5, "coils", kNoPixel},

                           {12.0, "title strip", kNoPixel},
                           {12.0, "intro capture", 20000},
                           {12.0, "tumbling boxes", 10000},
                           {12.0, "coils", 10000},
                           {12.0, "tree A", 10000},
                           {12.0, "polaroids", 100000},
                           {12.0, "sky", kNoPixel},
                           {12.0, "clouds", kNoPixel},
                           {12.0, "lamps", kNoPixel},

                           {30.0, "sky", 100000},
                           {30.0, "clouds", 5000},
                           {30.0, "lamps", 1000},
                           {30.0, "tree B", 5000},
                           {30.0, "floating boxes", 10000},
                           {30.0, "coils", 10000},
                           {30.0, "tumbling boxes", kNoPixel},
                           {30.0, "tree A", kNoPixel},
                           {30.0, "intro capture", kNoPixel},
                           {30.0, "aquarium sharks", kNoPixel},

                           {45.0, "birds", 1000},
                           {45.0, "clouds", 20000},
                           {45.0, "coils", kNoPixel},

                           {55.0, "aquarium", 50000},
                           {55.0, "aquarium sharks", 300},
                           {55.0, "shark wakes", 300},
                           {55.0, "tree B", 300},
                           {55.0, "birds", kNoPixel},
                           {55.0, "coils", kNoPixel},
                           {55.0, "aquarium capture", kNoPixel},

                           {68.0, "aquarium capture", 20000},
                           {68.0, "aquarium", 20000},
                           {68.0, "aquarium sharks", 500},
                           {68.0, "shark wakes", 1000},
                           {68.0, "lamps", 20000},
                           {68.0, "clouds", 5000},
                           {68.0, "sky", 50000},

                           {80.0, "aquarium", kNoPixel},
                           {80.0, "aquarium sharks", kNoPixel},
                           {80.0, "shark wakes", kNoPixel},
                           {80.0, "aquarium capture", kNoPixel},
                           {80.0, "tree B", kNoPixel},
                           {80.0, "big face", kNoPixel},
                           {80.0, "apes", kNoPixel},
                           {80.0, "strand tubes", kNoPixel},

                           {90.0, "big face", 5000},
                           {90.0, "morphing face", 3000},
                           {90.0, "surround", 20000},
                           {90.0, "strand tubes", 20000},
                           {90.0, "floating boxes", kNoPixel},
                           {90.0, "clouds", kNoPixel},
                           {90.0, "sharks", kNoPixel},
                           {90.0, "credits", kNoPixel},

                           {100.5, "big face", kNoPixel},
                           {100.5, "apes", 5000},
                           {100.5, "credits", kNoPixel},

                           {110.0, "morphing face", 500},
                           {110.0, "surround", 500},
                           {110.0, "credits", 1000},
                           {110.0, "strand tubes", 20000},

                           {111.5, "apes", kNoPixel},
                           {111.5, "fins", kNoPixel},
                           {111.5, "surround", 5000},
                           {111.5, "strand tubes", 20000},

                           {114.0, "strand tubes", kNoPixel},
                           {114.0, "sharks", 3000},
                       },
                       options);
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
