// The helpers every scene shares, where a slip would show in every scene: the pacing curve, the
// eased rises, the camera key blend, the zoom-blur count, seeds from times and the guarded
// view-depth factor.
#include "framework/demo_context.h"
#include "math/spline.h"
#include "render/camera.h"
#include "render/composite.h"
#include "scenes/common/scene_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(SceneHelpers, SpeedBumpRisesToItsCapAndNeverGoesNegative) {
    EXPECT_DOUBLE_EQ(speedBump(0.5, 1.0), 1.0);
    EXPECT_DOUBLE_EQ(speedBump(0.5, 0.4), 0.4);
    EXPECT_NEAR(speedBump(1.0 / 6.0, 1.0), 0.5, 1e-12);
    EXPECT_DOUBLE_EQ(speedBump(0.1, 5.0), 1.0); // 5 sin(0.1 pi) > 1: capped
    EXPECT_DOUBLE_EQ(speedBump(-2.0, 3.0), 0.0);
    EXPECT_NEAR(speedBump(1.0, 3.0), 0.0, 1e-12);
    EXPECT_DOUBLE_EQ(speedBump(0.5, -1.0), 0.0);
}

TEST(SceneHelpers, FracKeepsTheSignOfItsArgument) {
    EXPECT_DOUBLE_EQ(frac(2.25), 0.25);
    EXPECT_DOUBLE_EQ(frac(-2.25), -0.25);
    EXPECT_DOUBLE_EQ(clamp01(1.5), 1.0);
    EXPECT_DOUBLE_EQ(clamp01(-0.5), 0.0);
}

// ease clamps its input where easePulse alone would turn back up outside [0, 1]; approach is 0
// before its start and then closes in on 1.
TEST(SceneHelpers, EaseAndApproachRiseFromZeroToOneOnly) {
    const struct {
        double x;
        double ease;
        double approach;
    } cases[] = {{-0.5, 0.0, 0.0},
                 {0.0, 0.0, 0.0},
                 {0.25, easePulse(0.25, 3.0), 1.0 - 1.0 / 1.5},
                 {1.0, 1.0, 1.0 - 1.0 / 3.0},
                 {1.5, 1.0, 1.0 - 1.0 / 4.0}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(ease(c.x, 3.0), c.ease) << c.x;
        EXPECT_DOUBLE_EQ(approach(c.x, 2.0), c.approach) << c.x;
    }
    EXPECT_GT(easePulse(-0.5, 3.0), 0.0); // what the clamp keeps out
    EXPECT_DOUBLE_EQ(clampTo(7.0, -1.0, 2.0), 2.0);
    EXPECT_DOUBLE_EQ(clampTo(-7.0, -1.0, 2.0), -1.0);
}

TEST(SceneHelpers, CameraKeysBlendEyeTargetAndUpByTheirEasedWeight) {
    DemoContext& ctx = demoContext;
    setCameraKey(ctx, cameraKey(0, 0, 0, 1, 1, 1, 0, 1, 0));
    blendCameraKey(ctx, 0.25, cameraKey(4, 8, -4, 1, 1, 5, 0, 0, 1));
    EXPECT_FLOAT_EQ(ctx.cameraEye.x, 1.0f);
    EXPECT_FLOAT_EQ(ctx.cameraEye.y, 2.0f);
    EXPECT_FLOAT_EQ(ctx.cameraEye.z, -1.0f);
    EXPECT_FLOAT_EQ(ctx.cameraTarget.z, 2.0f);
    EXPECT_FLOAT_EQ(ctx.cameraUp.y, 0.75f);
    EXPECT_FLOAT_EQ(ctx.cameraUp.z, 0.25f);
    // Before its start a key weighs nothing, from start + 1/rate fully; easePulse in between.
    EXPECT_DOUBLE_EQ(cameraKeyWeight(10.0, 12.5, 0.15, 7.0), 0.0);
    EXPECT_DOUBLE_EQ(cameraKeyWeight(30.0, 12.5, 0.15, 7.0), 1.0);
    EXPECT_NEAR(cameraKeyWeight(15.0, 12.5, 0.25, 2.0), easePulse(0.625, 2.0), 1e-15);
}

TEST(SceneHelpers, ProjectorSitsTwentyThreeUnitsOutAlongTheShiftedEye) {
    DemoContext& ctx = demoContext;
    setCameraKey(ctx, cameraKey(11, 3, 4, 0, 0, 0, 0, 1, 0));
    setShiftedLightCamera(ctx);
    // (11 - 8, 3, 4) = (3, 3, 4), length sqrt(34).
    const float k = 23.0f / std::sqrt(34.0f);
    EXPECT_NEAR(ctx.lightCamera.eye.x, 3.0f * k, 1e-5);
    EXPECT_NEAR(ctx.lightCamera.eye.z, 4.0f * k, 1e-5);
    EXPECT_FLOAT_EQ(ctx.lightCamera.up.y, 1.0f);
}

TEST(SceneHelpers, ZoomBlurCountIsClampedToOneToTwelveAndTruncated) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double n;
        int count;
    } cases[] = {{0.0, 1}, {-3.0, 1}, {nan, 1}, {1.99, 1}, {2.0, 2}, {11.9, 11}, {40.0, 12}};
    for (const auto& c : cases) {
        EXPECT_EQ(zoomBlurCount(c.n), c.count) << c.n;
    }
}

// The stack is centred on copy floor(N/2) (scale 1.3), smaller copies before it, and shares
// 0.9 of grey between the copies of the 800 x 600 screen copy.
TEST(SceneHelpers, ZoomBlurLayersAreTheStackOfScaledScreenCopies) {
    const struct {
        int32_t count;
        double first;
        double last;
    } cases[] = {{1, 1.3, 1.3},
                 {4, 1.3 - 3 * 0.125 * 2 / 70.0, 1.3 + 3 * 0.125 * 1 / 70.0},
                 {5, 1.3 - 4 * 0.125 * 2 / 70.0, 1.3 + 4 * 0.125 * 2 / 70.0},
                 {12, 1.3 - 11 * 0.125 * 6 / 70.0, 1.3 + 11 * 0.125 * 5 / 70.0}};
    for (const auto& c : cases) {
        CompositeLayer layers[12];
        zoomBlurLayers(c.count, 100, layers);
        EXPECT_DOUBLE_EQ(layers[0].sx, c.first) << c.count;
        EXPECT_DOUBLE_EQ(layers[c.count - 1].sx, c.last) << c.count;
        EXPECT_DOUBLE_EQ(layers[c.count / 2].sx, 1.3) << c.count;
        for (int32_t k = 0; k < c.count; ++k) {
            const CompositeLayer& layer = layers[k];
            EXPECT_EQ(layer.texture, 100);
            EXPECT_EQ(layer.copySize, 800);
            EXPECT_EQ(layer.blend, LayerBlend::Add);
            EXPECT_DOUBLE_EQ(layer.sy, layer.sx);
            // The grey as drawZoomBlurCopies sends it to GL.
            EXPECT_DOUBLE_EQ(layer.red, static_cast<float>(0.9 / c.count));
            EXPECT_DOUBLE_EQ(layer.green, layer.red);
            EXPECT_DOUBLE_EQ(layer.blue, layer.red);
            if (k > 0) {
                EXPECT_GT(layer.sx, layers[k - 1].sx) << c.count << " " << k;
            }
        }
    }
}

TEST(SceneHelpers, SeedsTruncateTowardZeroAndWrapInThirtyTwoBits) {
    EXPECT_EQ(seedFromValue(12.9), 12u);
    EXPECT_EQ(seedFromValue(-1.5), 0xFFFFFFFFu);
    EXPECT_EQ(seedFromValue(4294967296.0 + 7.5), 7u);
    EXPECT_EQ(seedFromValue(std::numeric_limits<double>::infinity()), 0u);
    // f x 1 000 000 000 for a face index past 4: beyond the signed range, wrapped.
    EXPECT_EQ(wrappedSeedProduct(5, 1000000000u), 705032704u);
    EXPECT_EQ(wrappedSeedProduct(2147, 1000000000u),
              uint32_t(uint64_t(2147) * 1000000000u % 4294967296u));
}

TEST(SceneHelpers, ViewDepthFactorIsZeroWhenTheStepCannotMeasureMotion) {
    DemoContext& ctx = demoContext;
    setCameraKey(ctx, cameraKey(0, 0, 10, 0, 0, 0, 0, 1, 0));
    ctx.previousCamera = sceneCamera(ctx);
    ctx.previousCamera.eye = Vector3(0, 0, 12); // moved 2 units straight along the view
    const double good = 0.02;
    EXPECT_NEAR(viewDepthFactor(ctx, &good), 2.0 / 0.02 * 0.001, 1e-9);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double step : {0.0, -0.01, nan, 1e-320}) {
        SCOPED_TRACE(step);
        const double factor = viewDepthFactor(ctx, &step);
        EXPECT_TRUE(std::isfinite(factor));
        EXPECT_GE(factor, 0.0);
        if (!(step > 0.0)) {
            EXPECT_EQ(factor, 0.0);
        }
    }
}
