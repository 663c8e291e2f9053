// The twirl scene loaded from the stand-in pack and played on a fixed step as the frame driver
// plays it: what load fills, a paused frame, the hand-over and the end, and frames at key times
// that show content, differ from each other and repeat exactly. llvmpipe is slow, so the picture
// checks play at 2 frames per second.
#include "framework/frame_inputs.h"
#include "framework/handover.h"
#include "render/camera.h"
#include "render/effects.h"
#include "render/pipeline_savings.h"
#include "render/render_target.h"
#include "scenes/twirl/twirl_scene.h"

#include "support/scene_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using scenetest::busyShare;
using scenetest::differingShare;
using scenetest::Frame;
using scenetest::rowStats;

class TwirlSceneTest : public scenetest::SceneTest {
protected:
    std::unique_ptr<TwirlScene> loadedScene() { return loadScene<TwirlScene>(SceneId::Twirl); }

    // Moves the clock to `t` without playing the frames before it.
    static void jumpTo(TwirlScene& scene, double t) {
        scene.clockSum = t;
        scene.localTime = t;
    }

    // One frame as the presentation renders it: the scene composes additively over the window
    // that the logo scene, rendered first, clears every frame.
    void renderOver(TwirlScene& scene, double step) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        renderFrame(scene, step);
    }
};

TEST_F(TwirlSceneTest, LoadFillsTheSlotsScatterPointsAndTwentyHelixTraces) {
    auto scene = loadedScene();
    EXPECT_EQ(scene->localTime, 0.0);
    EXPECT_EQ(scene->frameCount, -1);
    EXPECT_EQ(scene->phase(), ScenePhase::Waiting);

    for (const int32_t slot :
         {kTwirlGlowA, kTwirlGlowB, kTwirlScreenCopy, kTwirlFrozen, kTwirlDepth, kTwirlBlob,
          kTwirlClouds, kTwirlStarBurst, kTwirlEnvironment, kTwirlHoles, kTwirlLeaf}) {
        EXPECT_NE(textureNameOf(ctx, slot), 0u) << "texture slot " << slot;
    }
    // The sky box is drawn from the first face's GL name on (here and in the shark scene).
    const uint32_t firstFace = textureNameOf(ctx, kTwirlSky);
    for (int32_t face = 0; face < 6; ++face) {
        EXPECT_EQ(textureNameOf(ctx, kTwirlSky + face), firstFace + face) << "face " << face;
    }
    for (const int32_t mesh : {kTwirlShellMesh, kTwirlHolderMesh, kTwirlBoxMesh}) {
        EXPECT_GT(meshObjectCount(ctx, mesh), 0) << "mesh slot " << mesh;
    }
    for (const int32_t program :
         {kTwirlShellProgram, kTwirlReflectionProgram, kTwirlFanProgram, kTwirlBoxProgram}) {
        EXPECT_NE(ctx.cgPrograms[program], GpuProgram{}) << "vertex program " << program;
        EXPECT_NE(ctx.cgPrograms[program + 1], GpuProgram{}) << "fragment program " << program;
    }
    EXPECT_NE(ctx.cgPrograms[kTwirlBlurProgram], GpuProgram{});
    EXPECT_NE(ctx.cgPrograms[kTwirlCircularBlurProgram], GpuProgram{});

    // The scatter points lie on the shell (radius about 1.7 to 3.3), the traces 1.68 times
    // further out; the records after the twentieth stay empty.
    ASSERT_EQ(scene->scatterPositions.size(), 1001u);
    for (int k = 0; k < kTwirlScatterCount; ++k) {
        const float r = length(scene->scatterPositions[static_cast<size_t>(k)]);
        ASSERT_GT(r, 1.5f) << k;
        ASSERT_LT(r, 3.6f) << k;
    }
    for (int k = 0; k < kTwirlSplineRecords; ++k) {
        const Spline& trace = scene->helixTraces[static_cast<size_t>(k)];
        if (k >= kTwirlHelixTraces) {
            EXPECT_EQ(trace.count, 0) << k;
            continue;
        }
        ASSERT_EQ(trace.count, kTwirlHelixPoints) << k;
        const float r = length(trace.points[0]);
        EXPECT_GT(r, 1.5f * 1.68f) << k;
        EXPECT_LT(r, 3.6f * 1.68f) << k;
    }
    EXPECT_NE(length(subtract(scene->helixTraces[0].points[0], scene->helixTraces[1].points[5])),
              0.0f);
    // The rope from x = -30 to 27, its trail stores empty.
    EXPECT_EQ(scene->rope.nodeCount, kTwirlRopeNodes);
    EXPECT_FLOAT_EQ(scene->rope.nodes.back().position.x, 27.0f);
    EXPECT_EQ(scene->rope.substep, 0.015);
    EXPECT_EQ(scene->leafTrails.count, kTwirlTrailRecords);
    int32_t index = 0;
    EXPECT_FALSE(scene->sparkTrails.alive(index));
}

TEST_F(TwirlSceneTest, PausedFrameMovesNeitherRopeNorCurlAndStillDraws) {
    auto scene = loadedScene();
    jumpTo(*scene, 60.0);
    for (int n = 0; n < 4; ++n) {
        renderOver(*scene, 0.25);
    }
    ASSERT_GT(scene->curl.points.size(), 0u);
    const std::vector<ChainNode> rope = scene->rope.nodes;
    const size_t curlPoints = scene->curl.points.size();
    const double t = scene->localTime;

    renderOver(*scene, 0.0);
    EXPECT_EQ(scene->localTime, t);
    EXPECT_EQ(scene->curl.points.size(), curlPoints);
    // The end nodes are pinned afresh every frame; the free nodes between them stay put.
    for (size_t k = 1; k + 1 < rope.size(); ++k) {
        EXPECT_EQ(scene->rope.nodes[k].position.x, rope[k].position.x) << k;
        EXPECT_EQ(scene->rope.nodes[k].position.y, rope[k].position.y) << k;
    }
    EXPECT_GT(busyShare(keep("twirl-paused")), 0.05) << "the paused frame is drawn";
}

TEST_F(TwirlSceneTest, TrailsSpawnedInOneLongFrameWrapTheirRings) {
    auto scene = loadedScene();
    jumpTo(*scene, 25.0);
    // 170 x 6 s: far more spawns than either ring holds.
    renderFrame(*scene, 6.0);
    EXPECT_GE(scene->leafRing, 0);
    EXPECT_LE(scene->leafRing, kLeafRingLimit);
    EXPECT_GE(scene->sparkRing, 0);
    EXPECT_LE(scene->sparkRing, kSparkRingLimit);
    int spawned = 0;
    for (const TrailRecord& record : scene->leafTrails.records) {
        spawned += record.expired ? 0 : 1;
    }
    EXPECT_EQ(spawned, kLeafRingLimit + 1) << "every ring record spawned, none beyond it";
}

TEST_F(TwirlSceneTest, HandsOverAtItsTimeAndDrawsNothingAfterItsEnd) {
    auto scene = loadedScene();
    jumpTo(*scene, 81.3);
    renderFrame(*scene, 0.02);
    EXPECT_FALSE(twirlDone);
    renderFrame(*scene, 0.04);
    EXPECT_TRUE(twirlDone);
    EXPECT_EQ(inputs.aux, scene->localTime);

    // Exactly 87.8 still renders; past it the scene neither draws nor scales the step.
    jumpTo(*scene, 87.8);
    const int frames = scene->frameCount;
    renderFrame(*scene, 0.1);
    EXPECT_EQ(scene->frameCount, frames + 1);
    EXPECT_GT(scene->localTime, kTwirlEndTime);
    EXPECT_EQ(scene->phase(), ScenePhase::Over);
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    double step = 0.1;
    scene->render(&step, target(), ctx, &inputs);
    EXPECT_EQ(step, 0.1);
    EXPECT_EQ(scene->frameCount, frames + 1);
    const auto untouched = rowStats(frame(), 0, 600);
    EXPECT_EQ(untouched.maximum, 128);
    EXPECT_NEAR(untouched.mean, 128.0, 0.01);
}

// The opening shows the shells from outside, turning in a dark void: most of the picture is
// near black around them, not a wash of the shells' insides.
TEST_F(TwirlSceneTest, OpeningShowsTheShellsInAVoid) {
    auto scene = loadedScene();
    for (const double t : {4.0, 8.0, 12.0}) {
        SCOPED_TRACE(t);
        jumpTo(*scene, t - 1.5);
        for (int k = 0; k < 3; ++k) {
            renderOver(*scene, 0.5);
        }
        const Frame f = frame();
        EXPECT_GT(scenetest::blackShare(f), 0.35);
        EXPECT_GT(scenetest::busyShare(f), 0.1) << "the shells show";
    }
}

// On the capture's step: on a long one the rope drifts off screen (node 0 at x -110 instead of
// 49.6 at 25 s) and the frames show empty sky.
TEST_F(TwirlSceneTest, FramesAtKeyTimesShowContentDifferAndRepeat) {
    const double times[] = {5.0, 20.0, 40.0, 60.0, 85.0};
    std::map<double, Frame> frames;
    const auto clearWindow = [] { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); };
    {
        auto scene = loadedScene();
        for (const double t : times) {
            playCaptureStepTo(*scene, t, clearWindow);
            frames[t] = keep("twirl-" + std::to_string(static_cast<int>(t)));
            if (t == 20.0) {
                playCaptureStepTo(*scene, 25.0, clearWindow, 0);
                EXPECT_NEAR(scene->rope.nodes[0].position.x, 49.6f, 1.0f) << "the rope's anchor";
            }
        }
    }
    for (const double t : times) {
        EXPECT_GT(busyShare(frames[t]), 0.05) << "t = " << t;
    }
    for (size_t i = 0; i < std::size(times); ++i) {
        for (size_t j = i + 1; j < std::size(times); ++j) {
            EXPECT_GT(differingShare(frames[times[i]], frames[times[j]]), 0.05)
                << times[i] << " and " << times[j];
        }
    }
    // A second run from load repeats the frames byte for byte (trails, rope and the frozen
    // frame included).
    auto again = loadedScene();
    for (const double t : {20.0, 40.0}) {
        playCaptureStepTo(*again, t, clearWindow);
        EXPECT_TRUE(frame() == frames[t]) << "t = " << t;
        if (t == 20.0) {
            playCaptureStepTo(*again, 25.0, clearWindow, 0);
        }
    }
}

// Cloud and star-burst sprites cut to where their texture adds anything, and billboard fog folded
// into the colour, keep the picture: frames with and without those savings are within a few
// levels, all but a few values in a hundred thousand identical.
TEST_F(TwirlSceneTest, CoveredSpritesKeepThePicture) {
    const double times[] = {10.0, 25.0, 45.0}; // rising clouds and bursts, drifting, late drift
    std::vector<Frame> frames[2];
    for (int covered = 0; covered < 2; ++covered) {
        pipelineSavings = PipelineSavings{};
        pipelineSavings.trimToCoverage = covered == 1;
        pipelineSavings.foldBillboardFog = covered == 1;
        auto scene = loadedScene();
        for (const double t : times) {
            jumpTo(*scene, t);
            renderOver(*scene, 0.5);
            renderOver(*scene, 0.5);
            frames[covered].push_back(frame());
        }
    }
    pipelineSavings = PipelineSavings{};
    for (size_t i = 0; i < std::size(times); ++i) {
        const auto d = scenetest::compareFrames(frames[0][i], frames[1][i]);
        // Up to fifty sprites overlap, each cut into a fan whose interpolation may round a
        // texel a level apart from the whole quad's: a few values differ by up to 3.
        EXPECT_LE(d.largest, 3) << "t = " << times[i];
        EXPECT_GT(d.identical, 0.9999) << "t = " << times[i];
    }
}

} // namespace
