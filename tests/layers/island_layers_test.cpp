// The island scene's layers and camera, by its own clock.
#include "support/layer_tables.h"

#include "framework/demo_context.h"
#include "scenes/island/island_scene.h"

#include <gtest/gtest.h>

namespace {

using layertables::CameraView;
using layertables::kNoPixel;
using layertables::LayerTableTest;

// One row or two inside each of the seven camera windows and rows on both sides of the window
// edges at 19, 37.78, 48.8, 51.81 and 54 s (at 37.78 s the saw window's swing turns back). The
// scene keeps the 75 degree view. Values worked out by hand from the window formulas.
TEST(IslandCamera, WindowsAndTheirEdges) {
    DemoContext& ctx = demoContext;
    layertables::checkCameraTable(
        {
            {5.0, {Vector3(0.5f, 9.75f, -6.5f), Vector3(0.5f, 0.0f, -0.5f)}},
            {12.0,
             {Vector3(-4.057248f, 7.860240f, 5.767041f), Vector3(-1.338290f, 0.0f, 1.605605f)}},
            {18.9, {Vector3(-5.198799f, -6.273878f, 6.55f), Vector3(1.914195f, 1.930851f, 0.0f)}},
            {19.1, {Vector3(-1.839625f, 0.687167f, -2.44f), Vector3(-0.2975f, -1.79667f, -5.6f)}},
            {25.0,
             {Vector3(4.534494f, 3.931680f, 4.606547f),
              Vector3(-0.075108f, -0.860271f, -1.085724f)}},
            {33.0,
             {Vector3(-3.059353f, -9.086274f, -0.008277f), Vector3(0.0f, 0.592074f, -0.891380f)}},
            {35.0, {Vector3(1.283925f, 3.629605f, -3.1f), Vector3(-0.599456f, 0.0f, 1.612819f)}},
            {37.7,
             {Vector3(2.978911f, 4.262170f, -1.992658f), Vector3(0.001243f, 0.0f, 0.616851f)}},
            {37.9,
             {Vector3(-1.645579f, -2.860432f, -5.023855f), Vector3(0.279356f, 0.0f, 0.345336f)}},
            {45.0, {Vector3(4.493103f, 5.170544f, 1.744444f), Vector3(1.191265f, 0.0f, 1.992936f)}},
            {46.5, {Vector3(0.625f, 0.4575f, -8.652414f), Vector3(0.0f, 1.0f, 0.0f)}},
            {48.7, {Vector3(2.275f, 0.6885f, -3.566951f), Vector3(0.0f, -0.0404f, 0.0f)}},
            {48.9, {Vector3(3.0f, 0.5f, -8.47f), Vector3(0.0f, 0.0f, 0.0f)}},
            {51.7, {Vector3(1.1775f, 2.3225f, -1.8875f), Vector3(0.0f, 0.0f, 0.0f)}},
            {51.9, {Vector3(1.2996f, -4.799213f, -3.0f), Vector3(0.2996f, 0.0f, 0.0f)}},
            {53.9, {Vector3(5.4756f, 0.399587f, -3.0f), Vector3(4.4756f, 0.0f, 0.0f)}},
            {54.1, {Vector3(-0.0644f, -3.772727f, 3.0f), Vector3(-0.5644f, 0.0f, 0.0f)}},
            {58.0, {Vector3(7.9375f, 1.9f, 3.0f), Vector3(8.0f, 0.0f, 0.0f)}},
        },
        [&](double t) {
            setIslandCamera(ctx, t);
            return CameraView{ctx.cameraEye, ctx.cameraTarget, 75.0 + ctx.fovAdjust};
        });
}

} // namespace
