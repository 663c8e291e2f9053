// The water scene played on a fixed capture step, as a preview of it plays: what load builds,
// the clock and its hand-over, a zero step, the ground relief's reads of the fluid image, the
// tapered tube, and captured frames that show a picture, change with time and repeat exactly.
// llvmpipe is slow, so the picture checks play at 2 frames per second.
#include "framework/frame_inputs.h"
#include "framework/handover.h"
#include "math/vector3.h"
#include "platform/gpu_programs.h"
#include "render/camera.h"
#include "render/passes.h"
#include "render/pipeline_savings.h"
#include "render/render_target.h"
#include "scenes/water/tapered_tube.h"
#include "scenes/water/water_layers.h"
#include "scenes/water/water_scene.h"

#include "support/scene_fixture.h"

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using scenetest::busyShare;
using scenetest::differingShare;
using scenetest::Frame;
using scenetest::rowStats;

constexpr double kFps = 2.0;

// ---- without GL -------------------------------------------------------------------------------

TEST(WaterClock, HandsOverAfterEightyEightSecondsAndStopsAfterNinetyTwo) {
    DemoContext& ctx = demoContext;
    WaterScene scene;
    scene.startClock();
    FrameInputs frame;
    twirlDone = true;
    waterDone = false;
    scene.clockSum = scene.localTime = 87.9;
    double step = 0.05; // the speed bump of 82 .. 90.3 s stretches it by at most 14 %
    ASSERT_TRUE(scene.advanceClock(&step, ctx, &frame));
    EXPECT_GT(step, 0.05);
    EXPECT_EQ(scene.scaledStep, step);
    EXPECT_LT(scene.localTime, 88.0);
    EXPECT_FALSE(waterDone);
    step = 0.1;
    ASSERT_TRUE(scene.advanceClock(&step, ctx, &frame));
    EXPECT_GT(scene.localTime, 88.0);
    EXPECT_TRUE(waterDone);
    EXPECT_EQ(frame.aux, scene.localTime);

    scene.clockSum = scene.localTime = 92.01;
    const int32_t frames = scene.frameCount;
    step = 0.04;
    EXPECT_FALSE(scene.advanceClock(&step, ctx, &frame));
    EXPECT_EQ(scene.localTime, 92.01);
    EXPECT_EQ(scene.frameCount, frames);
    EXPECT_EQ(step, 0.04) << "a scene that is over leaves the step alone";

    twirlDone = false;
    scene.clockSum = scene.localTime = 0.0;
    EXPECT_FALSE(scene.advanceClock(&step, ctx, &frame)) << "waits for the twirl scene";
}

TEST(WaterGround, ReliefReadsInsideTheFluidImageForAnyPoint) {
    const int32_t lastPixel = 3 * (kWaterFluidSize * kWaterFluidSize - 1);
    const struct {
        float x, y;
        int32_t pixel;
    } cases[] = {
        {-25.0f, -25.0f, 0},         // corner of the ground
        {24.99f, 24.99f, lastPixel}, // the far corner: column and row 31
        {0.0f, 0.0f, 3 * (16 * kWaterFluidSize + 16)},
        {-1.0e6f, 3.0e7f, 3 * (31 * kWaterFluidSize)}, // super-triangle corners lie far out
        {1.0e30f, -1.0e30f, 3 * 31},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(groundReliefPixel(Vector3(c.x, c.y, 0.0f)), c.pixel) << c.x << ", " << c.y;
    }
}

TEST(TaperedTube, RingsFollowThePathAndItsRadiusChannel) {
    Spline path;
    path.closed = false;
    for (int k = 0; k < 12; ++k) {
        path.append(Vector3(0.0f, 0.0f, static_cast<float>(k)));
        path.second.push_back(Vector3(0.5f, 0.0f, 0.0f));
        path.third.push_back(Vector3());
    }
    TubeRings rings;
    const double from = 0.0;
    const double to = 6.5;
    buildTaperedTube(path, Vector3(1.0f, 0.0f, 0.0f), &from, &to, 10, 6, rings);
    // M = trunc(R f / to + R) with f = 0.5: 10.77 -> 10 ring pairs of 2 x 7 vertices.
    ASSERT_EQ(rings.ringCount, 10);
    ASSERT_EQ(rings.positions.size(), 3u * 10 * 14);
    EXPECT_EQ(path.channels, 2);
    for (size_t v = 0; v < rings.positions.size() / 3; ++v) {
        const float x = rings.positions[3 * v];
        const float y = rings.positions[3 * v + 1];
        EXPECT_NEAR(std::sqrt(x * x + y * y), 0.5, 1e-4) << "vertex " << v;
        EXPECT_NEAR(rings.normals[3 * v + 2], 0.0, 1e-4) << "normals stand across the path";
    }
    // Ring pair j spans u = j h .. (j + 1) h with h = 6 / 10.
    EXPECT_NEAR(rings.positions[2], 0.0, 1e-5);
    EXPECT_NEAR(rings.positions[3 * (10 * 14 - 1) + 2], 6.0, 1e-4);
}

TEST(TaperedTube, DrawsNothingWhereTheRingCountWouldDivideByZero) {
    Spline path;
    for (int k = 0; k < 4; ++k) {
        path.append(Vector3(0.0f, 0.0f, static_cast<float>(k)));
        path.second.push_back(Vector3(1.0f, 0.0f, 0.0f));
    }
    TubeRings rings;
    const double from = 0.0;
    for (const auto& c : {std::pair<double, int32_t>{3.0, 0}, {3.0, -2}, {0.0, 10}}) {
        buildTaperedTube(path, Vector3(1.0f, 0.0f, 0.0f), &from, &c.first, c.second, 6, rings);
        EXPECT_EQ(rings.ringCount, 0) << "to " << c.first << ", rings per unit " << c.second;
        EXPECT_TRUE(rings.positions.empty());
    }
}

// ---- with GL ----------------------------------------------------------------------------------

class WaterSceneTest : public scenetest::SceneTest {
protected:
    // Loaded as a preview loads it. The window is cleared first, as at start-up: the depth
    // texture of the water effect is copied from the depth buffer at load.
    std::unique_ptr<WaterScene> loadedScene() {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        auto scene = loadScene<WaterScene>(SceneId::Water);
        waterDone = false;
        return scene;
    }

    // A preview frame: the frame driver clears the window, then the scene adds its picture.
    void previewFrame(WaterScene& scene, double step) {
        glClear(GL_COLOR_BUFFER_BIT);
        renderFrame(scene, step);
    }

    // The scene's picture before the composite: the 800 x 600 corner of the screen copy.
    std::vector<uint8_t> screenCopy() {
        std::vector<uint8_t> texels(1024 * 1024 * 3);
        glBindTexture(GL_TEXTURE_2D, textureNameOf(ctx, kWaterScreenCopy));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        return texels;
    }

    void playTo(WaterScene& scene, double localTime) {
        while (scene.localTime < localTime) {
            previewFrame(scene, 1.0 / kFps);
        }
    }
};

TEST_F(WaterSceneTest, LoadFillsTheSlotsTheGroundAndTheChains) {
    auto scene = loadedScene();
    EXPECT_EQ(scene->frameCount, -1);
    EXPECT_EQ(scene->localTime, 0.0);
    EXPECT_EQ(scene->cubeOffset.z, 7.0f);

    for (int32_t slot :
         {501, 503, 511, 100, 203, 506, 510, 523, 524, 525, 541, 591, 610, 620, 621, 622}) {
        EXPECT_NE(textureNameOf(ctx, slot), 0u) << "texture slot " << slot;
    }
    for (int32_t face = 0; face < 6; ++face) {
        EXPECT_EQ(textureNameOf(ctx, kWaterNightSky + face),
                  textureNameOf(ctx, kWaterNightSky) + face)
            << "the sky box takes six consecutive names";
    }
    EXPECT_EQ(meshObjectCount(ctx, kWaterMeshWater), 1);
    EXPECT_EQ(meshObjectCount(ctx, kWaterMeshHolder), 1);
    for (int32_t slot : {kWaterSurfaceEffect, kWaterMovingLightEffect, kWaterMovingLight2Effect,
                         kWaterGroundEffect}) {
        for (int32_t stage : {slot, slot + 1}) {
            EXPECT_TRUE(gpuIsProgramCompiled(ctx.cgPrograms[stage])) << "program " << stage;
        }
    }
    EXPECT_TRUE(gpuIsProgramCompiled(ctx.cgPrograms[kWaterGlowEffect]));

    // The ground: a Delaunay mesh over the first 2990 points, sorted by x, none of its corners on
    // the super-triangle written after them.
    EXPECT_GT(scene->groundTriangleCount, 5800);
    EXPECT_LE(scene->groundTriangleCount, 4 * kWaterTriangulatedPointCount);
    for (int32_t i = 0; i < scene->groundTriangleCount; ++i) {
        for (int32_t corner : {scene->groundTriangles[i].p1, scene->groundTriangles[i].p2,
                               scene->groundTriangles[i].p3}) {
            ASSERT_GE(corner, 0);
            ASSERT_LT(corner, kWaterTriangulatedPointCount) << "triangle " << i;
        }
    }
    for (int32_t i = 1; i < kWaterTriangulatedPointCount; ++i) {
        ASSERT_LE(scene->groundPoints[i - 1].x, scene->groundPoints[i].x);
    }
    for (int32_t i = kWaterTriangulatedPointCount + 3; i < kWaterGroundPointCount; ++i) {
        EXPECT_LE(std::fabs(scene->groundPoints[i].x), 25.0f);
        EXPECT_LE(std::fabs(scene->groundPoints[i].y), 25.0f);
    }

    // Strands radiate from the origin along unit directions; rods stand on the z axis.
    for (const SpringChain& strand : scene->strands) {
        ASSERT_EQ(strand.nodeCount, 20);
        EXPECT_NEAR(length(strand.nodes[10].position), 1.0, 1e-5);
        EXPECT_EQ(strand.springs[0].restLength, 0.18);
    }
    for (const SpringChain& rod : scene->rods) {
        ASSERT_EQ(rod.nodeCount, 20);
        EXPECT_EQ(rod.nodes[0].position.z, -10.0f);
        EXPECT_EQ(rod.nodes[19].position.z, 9.0f);
        EXPECT_EQ(rod.springs[0].stiffness, 15.5);
    }

    // The same draws from seed 10000 on every load.
    auto again = loadedScene();
    for (int32_t i = 0; i < kWaterGroundPointCount; ++i) {
        ASSERT_EQ(again->groundPoints[i].x, scene->groundPoints[i].x);
        ASSERT_EQ(again->groundPoints[i].y, scene->groundPoints[i].y);
    }
    EXPECT_EQ(again->groundTriangleCount, scene->groundTriangleCount);
}

// The scene stands the water on a tip with its side axis negated, a mirror that turns the faces
// round; with back faces culled the surface must still show from the holder's open side and
// only from there.
TEST_F(WaterSceneTest, WaterShowsFromTheHolderOpeningUnderItsMirroredBasis) {
    auto scene = loadedScene();
    for (const auto& view : {std::pair<float, bool>{12.0f, true}, {-12.0f, false}}) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(60.0, 800.0 / 600.0, 0.1, 100.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        // A tip at the origin pointing along +z: x = (0, 1, 0), side (-1, 0, 0) negated, z.
        ctx.useObjectBasis = true;
        ctx.objectOffset = Vector3(0.0f, 0.0f, 0.0f);
        ctx.objectBasisX = Vector3(0.0f, 1.0f, 0.0f);
        ctx.objectBasisY = Vector3(1.0f, 0.0f, 0.0f);
        ctx.objectBasisZ = Vector3(0.0f, 0.0f, 1.0f);
        ctx.drawFraction = 1.0f;
        const CameraRecord camera{Vector3(0.0f, 0.0f, view.first), Vector3(0.0f, 0.0f, 0.0f),
                                  Vector3(0.0f, 1.0f, 0.0f)};
        ctx.cameraEye = camera.eye;
        drawShadowReceiver(ctx, kWaterMeshWater, kWaterFrameCopy, kWaterCloudNormals,
                           kWaterSurfaceEffect, camera, camera, 0.0);
        ctx.useObjectBasis = false;
        glDisable(GL_CULL_FACE);
        const auto middle = rowStats(frame(), 250, 350, 350, 450);
        EXPECT_EQ(middle.maximum > 0, view.second) << "seen from z = " << view.first;
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

TEST_F(WaterSceneTest, FirstFramesAreBlackAndTheReliefStaysInsideTheImage) {
    auto scene = loadedScene();
    previewFrame(*scene, 0.1);
    previewFrame(*scene, 0.1);
    EXPECT_NEAR(scene->localTime, 0.2, 1e-9);
    EXPECT_EQ(scene->frameCount, 1);
    EXPECT_EQ(rowStats(keep("water-0.2"), 0, 600).maximum, 0) << "black until 0.43 s";
    for (const Vector3& p : scene->groundPoints) {
        const int32_t pixel = groundReliefPixel(p);
        ASSERT_GE(pixel, 0);
        ASSERT_LE(pixel + 2, static_cast<int32_t>(scene->fluid.image.size()) - 1);
    }
}

TEST_F(WaterSceneTest, AZeroStepAdvancesNothingAndStillDraws) {
    auto scene = loadedScene();
    playTo(*scene, 15.0);
    const double t = scene->localTime;
    previewFrame(*scene, 0.0);
    const std::vector<uint8_t> firstCopy = screenCopy();
    const std::vector<double> u = scene->fluid.u;
    const std::vector<uint8_t> image = scene->fluid.image;
    std::vector<Vector3> nodes;
    for (const SpringChain& chain : scene->rods) {
        for (const ChainNode& node : chain.nodes) {
            nodes.push_back(node.position);
        }
    }
    for (const SpringChain& chain : scene->strands) {
        for (const ChainNode& node : chain.nodes) {
            nodes.push_back(node.position);
        }
    }
    const int32_t frames = scene->frameCount;

    previewFrame(*scene, 0.0);
    EXPECT_EQ(scene->localTime, t);
    EXPECT_EQ(scene->frameCount, frames + 1);
    EXPECT_EQ(scene->fluid.u, u);
    EXPECT_EQ(scene->fluid.image, image);
    size_t n = 0;
    for (const SpringChain* chains : {scene->rods, scene->strands}) {
        const int32_t count = chains == scene->rods ? kWaterRodCount : kWaterStrandCount;
        for (int32_t c = 0; c < count; ++c) {
            for (const ChainNode& node : chains[c].nodes) {
                ASSERT_EQ(node.position.x, nodes[n].x);
                ASSERT_EQ(node.position.y, nodes[n].y);
                ASSERT_EQ(node.position.z, nodes[n].z);
                ++n;
            }
        }
    }
    // The glow feedback blends each frame over the last, so the window composite changes from
    // frame to frame; the scene's own picture does not.
    EXPECT_GT(busyShare(keep("water-zero-step")), 0.05);
    EXPECT_EQ(screenCopy(), firstCopy);
}

TEST_F(WaterSceneTest, CapturesShowAPictureThatMovesAndRepeats) {
    const double times[] = {3.0, 15.0, 30.0, 45.0, 55.0};
    std::map<double, Frame> frames;
    auto scene = loadedScene();
    for (double t : times) {
        playTo(*scene, t);
        frames[t] = keep("water-" + std::to_string(static_cast<int>(t)));
        EXPECT_GT(busyShare(frames[t]), 0.05) << "local time " << t;
    }
    for (size_t a = 0; a + 1 < std::size(times); ++a) {
        EXPECT_GT(differingShare(frames[times[a]], frames[times[a + 1]]), 0.05)
            << times[a] << " and " << times[a + 1];
    }

    auto replay = loadedScene();
    for (double t : times) {
        playTo(*replay, t);
        EXPECT_TRUE(keep("water-replay-" + std::to_string(static_cast<int>(t))) == frames[t])
            << "local time " << t << " repeats";
    }
}

TEST_F(WaterSceneTest, NothingIsDrawnAfterTheEnd) {
    auto scene = loadedScene();
    scene->clockSum = scene->localTime = 92.01;
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    renderFrame(*scene, 0.5);
    EXPECT_EQ(scene->frameCount, -1);
    const Frame after = frame();
    EXPECT_EQ(busyShare(after), 0.0) << "the window is untouched";
    EXPECT_NEAR(rowStats(after, 0, 600).mean, 127.5, 1.0);
}

// Cloud and glow sprites cut to where their texture adds anything keep the picture: frames with
// and without the saving are within 2 levels, nearly every value identical.
TEST_F(WaterSceneTest, CoveredSpritesKeepThePicture) {
    const double times[] = {8.0, 66.0, 80.0}; // cloud ring and glow, music-box clouds, tips
    std::vector<Frame> frames[2];
    for (int covered = 0; covered < 2; ++covered) {
        pipelineSavings = PipelineSavings{};
        pipelineSavings.trimToCoverage = covered == 1;
        pipelineSavings.foldBillboardFog = covered == 1;
        auto scene = loadedScene();
        for (const double t : times) {
            scene->clockSum = scene->localTime = t;
            previewFrame(*scene, 0.5);
            previewFrame(*scene, 0.5);
            frames[covered].push_back(frame());
        }
    }
    pipelineSavings = PipelineSavings{};
    for (size_t i = 0; i < std::size(times); ++i) {
        const auto d = scenetest::compareFrames(frames[0][i], frames[1][i]);
        EXPECT_LE(d.largest, 2) << "t = " << times[i];
        EXPECT_GT(d.identical, 0.9999) << "t = " << times[i];
    }
}

} // namespace
