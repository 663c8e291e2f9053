// The island scene played on a fixed step as the frame driver plays it: what load grows, the
// clock's ends, a frame with no step, the picture at key moments and its repeatability, the
// stand-in meshes' shapes, and the safe forms of the spectrum smoothing and the ripple drops.
// llvmpipe is slow, so the picture checks play at 2 frames per second.
#include "framework/frame_inputs.h"
#include "framework/handover.h"
#include "math/geometry.h"
#include "math/random.h"
#include "math/ripple_surface.h"
#include "render/camera.h"
#include "render/render_target.h"
#include "scenes/island/island_scene.h"

#include "render/pipeline_savings.h"
#include "support/scene_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using scenetest::busyShare;
using scenetest::differingShare;
using scenetest::Frame;
using scenetest::rowStats;

// ---- pure pieces ------------------------------------------------------------------------------

TEST(IslandSpectrum, SmoothingReadsAndWritesOnlyTheBins) {
    // NaN guards on both sides: a tap outside the 512 bins would carry one into the result.
    constexpr int kGuard = 8;
    std::vector<float> buffer(512 + 2 * kGuard, std::numeric_limits<float>::quiet_NaN());
    float* bins = buffer.data() + kGuard;
    for (int i = 0; i < 512; ++i) {
        bins[i] = i == 0 || i == 511 ? 1.0f : 0.0f;
    }
    smoothIslandSpectrum(bins, 512);
    for (int i = 0; i < 512; ++i) {
        ASSERT_TRUE(std::isfinite(bins[i])) << "bin " << i;
    }
    for (int i = 0; i < kGuard; ++i) {
        EXPECT_TRUE(std::isnan(buffer[i]) && std::isnan(buffer[kGuard + 512 + i]));
    }
    // The edge bins read themselves for the taps beyond them: 1/24 + 1/12 + 1/6 + 5/12.
    EXPECT_NEAR(bins[0], 17.0 / 24.0, 1e-6);
    EXPECT_GT(bins[1], 0.0f) << "smoothed in place, bin after bin";
    EXPECT_NEAR(bins[256], 0.0, 1e-9);
    EXPECT_GT(bins[511], 0.6f);
}

TEST(IslandWater, DropsFallOnRowsAndColumns5To255) {
    // truncate(250 r + 5) for r in [0, 1], up to the last row and column.
    const std::pair<double, int32_t> cells[] = {{0.0, 5},      {0.5, 130},    {0.9881, 252},
                                                {0.9921, 253}, {0.9961, 254}, {1.0, 255}};
    for (const auto& [r, cell] : cells) {
        EXPECT_EQ(islandDropCell(r), cell) << r;
    }

    // A drop near the far edges: the stamp's columns past a row's end go on at the next row's
    // start, and nothing is written past the grid's last cell.
    RippleSurface surface(256, 256, 0.03);
    surface.drop(254, 200, 4, 1.0);
    const std::vector<double>& h = surface.buffers[surface.current];
    EXPECT_EQ(h[255 + 200 * 256], 0.8);
    EXPECT_EQ(h[0 + 201 * 256], 0.5) << "two columns on: the next row's first cell";
    EXPECT_EQ(h[1 + 201 * 256], 0.3);
    RippleSurface corner(256, 256, 0.03);
    corner.drop(255, 255, 4, 1.0);
    EXPECT_EQ(corner.buffers[corner.current].size(), 256u * 256u);
    EXPECT_EQ(corner.buffers[corner.current][255 + 255 * 256], 1.0);
}

TEST(IslandEffects, ParametersFollowTheScene) {
    // Before 19 s the holes stay shut (intersection = -o <= 0) and the light is 3.5.
    const IslandEffectParameters early = islandEffectParameters(15.0);
    EXPECT_GE(early.o, 0.0);
    EXPECT_EQ(early.t, 3.5);
    EXPECT_EQ(early.c, 0.0);
    // From 19 s they open; the light comes back from 25 s.
    const IslandEffectParameters middle = islandEffectParameters(30.0);
    EXPECT_LT(middle.o, 0.0);
    EXPECT_NEAR(middle.t, 2.5, 1e-12);
    // After 46 s the island is eaten away as the saws cut; no wobble once the water ripples.
    const IslandEffectParameters late = islandEffectParameters(52.0);
    EXPECT_NEAR(late.o, -0.95, 1e-12);
    EXPECT_EQ(late.c, 0.0);
    EXPECT_EQ(late.t, 4.0);
    // The stutter of the light at the end is one of +-4h.
    const IslandEffectParameters stutter = islandEffectParameters(56.0);
    EXPECT_NEAR(std::fabs(stutter.t - 4.0), 4.0, 1e-12);
}

// ---- the scene --------------------------------------------------------------------------------

class IslandSceneTest : public scenetest::SceneTest {
protected:
    // Two loads in one process start alike: the surface samples continue the generator's
    // sequence from before the load, and the projector's depth texture is copied from the
    // window's depth buffer at load (and never drawn into).
    std::unique_ptr<IslandScene> loadedScene() {
        seedRandom(1);
        glClear(GL_DEPTH_BUFFER_BIT);
        auto scene = loadScene<IslandScene>(SceneId::Island);
        islandDone = false;
        return scene;
    }

    // The scene adds its frame onto the window: a preview's frame driver clears it first.
    void drawFrame(IslandScene& scene, double step) {
        glClear(GL_COLOR_BUFFER_BIT);
        renderFrame(scene, step);
    }

    void playFramesTo(IslandScene& scene, double localTime, double fps) {
        while (scene.localTime < localTime) {
            drawFrame(scene, 1.0 / fps);
        }
    }
};

TEST_F(IslandSceneTest, LoadFillsTheSlotsAndGrowsTheVinesAndPaths) {
    auto scene = loadedScene();
    EXPECT_EQ(scene->localTime, 0.0);
    EXPECT_EQ(scene->frameCount, -1);
    EXPECT_EQ(scene->phase(), ScenePhase::Waiting);

    for (const int32_t slot :
         {kIslandScreenCopy, kIslandGlowA, kIslandGlowB, kIslandSecondCopy, kIslandDepth,
          kIslandGlowC, kIslandCaustic, kIslandBlob, kIslandCross, kIslandStrips, kIslandStripsV,
          kIslandGradient, kIslandLines, kIslandGradientB, kIslandRipple, kIslandOverlay}) {
        EXPECT_NE(textureNameOf(ctx, slot), 0u) << "texture slot " << slot;
    }
    for (const int32_t slot : {kIslandEarlyProgram, kIslandLitProgram, kIslandFanProgram,
                               kIslandSawProgram, kIslandWaterProgram}) {
        EXPECT_NE(ctx.cgPrograms[slot], GpuProgram{}) << "vertex program " << slot;
        EXPECT_NE(ctx.cgPrograms[slot + 1], GpuProgram{}) << "fragment program " << slot + 1;
    }
    EXPECT_NE(ctx.cgPrograms[kIslandBlurProgram], GpuProgram{});
    EXPECT_NE(ctx.cgPrograms[kIslandCircularBlurProgram], GpuProgram{});

    EXPECT_EQ(scene->vines.size(), 77u);
    EXPECT_EQ(scene->paths.size(), 70u);
    EXPECT_EQ(scene->pathBases.size(), 70u);
    EXPECT_EQ(scene->spirals.size(), 350u);
    EXPECT_EQ(scene->samplePositions.size(), 1000u);
    for (const Spline& vine : scene->vines) {
        EXPECT_EQ(vine.count, 80);
        EXPECT_FALSE(vine.closed);
    }
    for (size_t i = 0; i < scene->paths.size(); ++i) {
        EXPECT_EQ(scene->paths[i].count, 80);
        EXPECT_EQ(scene->paths[i].points.size(), scene->pathBases[i].points.size());
    }
    for (const Spline& spiral : scene->spirals) {
        EXPECT_EQ(spiral.count, 20);
        EXPECT_FALSE(spiral.closed);
    }
    // Paths 1, 6, 11, ... reach down to z = -8 and paths 1, 4, 7, ... up to z = 8.
    auto lowest = [](const Spline& s) {
        float z = 1e9f;
        for (const Vector3& p : s.points) {
            z = std::min(z, p.z);
        }
        return z;
    };
    EXPECT_LT(lowest(scene->paths[1]), -6.0f);
    EXPECT_GT(lowest(scene->paths[0]), -4.0f);
}

TEST_F(IslandSceneTest, MeshesAreShapedForWhatTheSceneDoes) {
    auto scene = loadedScene();
    // The island: one object, met from outside by every anchor's ray towards the origin.
    ASSERT_EQ(meshObjectCount(ctx, kIslandMeshSlot), 1);
    for (const Vector3& anchor : kIslandAnchors) {
        Ray ray;
        ray.origin = anchor;
        ray.direction = Vector3(-anchor.x, -anchor.y, -anchor.z);
        Vector3 hit, normal;
        ASSERT_TRUE(pickSurface(ctx, kIslandMeshSlot, 0, ray, hit, normal));
        EXPECT_LT(length(hit), length(anchor)) << "the anchor lies outside the island";
        EXPECT_GT(dot(normal, anchor), 0.0f) << "the ray meets the outside of the surface";
    }
    // Every surface sample lies within the island's few units.
    for (const Vector3& p : scene->samplePositions) {
        ASSERT_LT(std::fabs(p.x) + std::fabs(p.y), 6.0f);
        ASSERT_GT(p.z, -3.5f);
        ASSERT_LT(p.z, 2.0f);
    }

    // Extents of an object's vertices.
    auto extent = [&](int32_t slot, int32_t object, Vector3& low, Vector3& high) {
        Matrix4 identity;
        low = Vector3(1e9f, 1e9f, 1e9f);
        high = Vector3(-1e9f, -1e9f, -1e9f);
        const int32_t faces = meshFaceCount(ctx, slot, object);
        for (int32_t f = 0; f < faces; ++f) {
            Vector3 v[3];
            meshWorldTriangle(ctx, slot, object, f, identity, v[0], v[1], v[2]);
            for (const Vector3& p : v) {
                low = Vector3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
                high = Vector3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
            }
        }
    };
    Vector3 low, high;
    // The fan: blades in the y-z plane about x, centred, about a unit across.
    extent(kFanMeshSlot, 0, low, high);
    EXPECT_LT(high.x - low.x, 0.35f);
    EXPECT_NEAR(high.y - low.y, 1.2f, 0.2f);
    EXPECT_NEAR(high.z - low.z, 1.2f, 0.2f);
    EXPECT_NEAR(high.y + low.y, 0.0f, 0.1f);
    EXPECT_NEAR(high.z + low.z, 0.0f, 0.1f);
    // The saw blade: a disc in the x-z plane whose faces walk round the rim.
    extent(kSawMeshSlot, 0, low, high);
    EXPECT_LT(high.y - low.y, 0.1f);
    EXPECT_NEAR(high.x, 2.45f, 0.05f);
    EXPECT_NEAR(low.z, -2.45f, 0.05f);
    {
        Matrix4 identity;
        double previous = -1.0;
        const int32_t faces = meshFaceCount(ctx, kSawMeshSlot, 0);
        for (int32_t f = 0; f < faces; ++f) {
            Vector3 v[3];
            meshWorldTriangle(ctx, kSawMeshSlot, 0, f, identity, v[0], v[1], v[2]);
            double angle =
                std::atan2((v[0].z + v[1].z + v[2].z) / 3.0, (v[0].x + v[1].x + v[2].x) / 3.0);
            if (angle < 0.0) {
                angle += 2.0 * 3.14159265358979;
            }
            if (f > 0 && angle + 1e-3 < previous && previous - angle < 3.0) {
                ADD_FAILURE() << "face " << f << " steps back round the rim";
                break;
            }
            previous = angle;
        }
    }
    // The quad: two faces, 0..1 mapping.
    ASSERT_EQ(meshObjectCount(ctx, kQuadMeshSlot), 1);
    EXPECT_EQ(meshFaceCount(ctx, kQuadMeshSlot, 0), 2);
}

TEST_F(IslandSceneTest, HandsOverAtItsTimeAndThenDrawsNothing) {
    auto scene = loadedScene();
    ctx.clockOnly = true;
    double last = 0.0;
    while (!islandDone) {
        last = scene->localTime;
        double step = 1.0 / 60.0;
        scene->render(&step, target(), ctx, &inputs);
        ASSERT_LT(scene->localTime, 70.0);
    }
    EXPECT_LE(last, kIslandHandOverTime);
    EXPECT_GT(scene->localTime, kIslandHandOverTime);
    // Play on to the end on a large step, then one more frame after it.
    while (scene->localTime <= kIslandEndTime) {
        double step = 0.25;
        scene->render(&step, target(), ctx, &inputs);
    }
    ctx.clockOnly = false;
    EXPECT_EQ(scene->phase(), ScenePhase::Over);
    const double over = scene->localTime;
    const int32_t frames = scene->frameCount;
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    const Frame before = frame();
    renderFrame(*scene, 0.1);
    EXPECT_EQ(scene->localTime, over);
    EXPECT_EQ(scene->frameCount, frames);
    EXPECT_TRUE(frame() == before) << "nothing drawn after the end";
}

TEST_F(IslandSceneTest, ZeroStepAdvancesNothingAndStillDraws) {
    auto scene = loadedScene();
    // Into the sparks, quickly: the clock alone up to 46.5 s, then a few drawn frames.
    ctx.clockOnly = true;
    while (scene->localTime < 46.5) {
        double step = 0.1;
        scene->render(&step, target(), ctx, &inputs);
    }
    ctx.clockOnly = false;
    for (int n = 0; n < 3; ++n) {
        drawFrame(*scene, 0.25);
    }
    ASSERT_GT(scene->sparkIndex, 0);
    const double t = scene->localTime;
    const int32_t sparks = scene->sparkIndex;
    std::vector<double> ages;
    for (const TrailRecord& r : scene->sparksA.records) {
        ages.push_back(r.age);
    }
    drawFrame(*scene, 0.0);
    EXPECT_EQ(scene->localTime, t);
    EXPECT_EQ(ctx.sceneStep, 0.0);
    EXPECT_EQ(scene->sparkIndex, sparks) << "no sparks spawned";
    for (size_t i = 0; i < ages.size(); ++i) {
        ASSERT_EQ(scene->sparksA.records[i].age, ages[i]) << "record " << i;
    }
    EXPECT_GT(busyShare(keep("island-zero-step")), 0.05) << "the frame is still drawn";
}

TEST_F(IslandSceneTest, SparksWaitUntilDrawnThenAdvanceOncePerDrawing) {
    // A record advances only when it is drawn: spawned from 45 s it waits unchanged until 46 s,
    // then moves twice a frame (streak and point) until 48.8 s and once (point) until 51.81 s.
    auto scene = loadedScene();
    auto clockTo = [&](double localTime) {
        ctx.clockOnly = true;
        while (scene->localTime < localTime) {
            double step = 0.05;
            scene->render(&step, target(), ctx, &inputs);
        }
        ctx.clockOnly = false;
    };
    clockTo(45.2);
    drawFrame(*scene, 0.1);
    const int32_t firstSpawns = scene->sparkIndex;
    ASSERT_GT(firstSpawns, 2);
    drawFrame(*scene, 0.1);
    ASSERT_LT(scene->localTime, 46.0);
    ASSERT_GT(scene->sparkIndex, firstSpawns) << "spawning goes on";
    for (int32_t k = 1; k <= firstSpawns; ++k) {
        EXPECT_EQ(scene->sparksA.records[k].age, 0.0) << "record " << k << " moved before 46 s";
    }

    struct Window {
        double from;
        int drawsPerFrame;
    };
    for (const Window& w : {Window{46.3, 2}, Window{49.2, 1}}) {
        SCOPED_TRACE(w.from);
        clockTo(w.from);
        // A record spawned a moment ago, which the next frame's spawns do not reach.
        drawFrame(*scene, 0.1);
        const int32_t k = scene->sparkIndex - 1;
        const TrailRecord before = scene->sparksA.records[k];
        ASSERT_FALSE(before.expired);
        drawFrame(*scene, 0.1);
        ASSERT_GT(scene->sparkIndex, k + 1);
        const TrailRecord& after = scene->sparksA.records[k];
        EXPECT_NEAR(after.age - before.age, w.drawsPerFrame * ctx.sceneStep, 1e-12);
        EXPECT_LT(after.slotA.x, before.slotA.x) << "sparks fall back along -x";
    }

    clockTo(52.0);
    const std::vector<TrailRecord> still = scene->sparksA.records;
    const int32_t spawned = scene->sparkIndex;
    drawFrame(*scene, 0.1);
    EXPECT_EQ(scene->sparkIndex, spawned) << "no spawns once the water ripples";
    for (size_t k = 0; k < still.size(); ++k) {
        ASSERT_EQ(scene->sparksA.records[k].age, still[k].age) << "record " << k;
    }
}

// The island under its caustics (13 to 19 s) and the saws (43 to 48 s) stay in range once the
// glows are added: no more than a tenth of the picture clipped pale. Each time is reached by a
// jump and three frames at 2 fps, enough for the glows to settle.
TEST_F(IslandSceneTest, CausticsAndSawsAreNotClippedPale) {
    auto scene = loadedScene();
    for (const double t : {15.0, 18.0, 44.0, 47.0}) {
        SCOPED_TRACE(t);
        scene->clockSum = t - 1.5;
        scene->localTime = scene->clockSum;
        for (int k = 0; k < 3; ++k) {
            drawFrame(*scene, 0.5);
        }
        const Frame f = frame();
        EXPECT_LT(scenetest::paleShare(f), 0.1);
        EXPECT_GT(scenetest::busyShare(f), 0.2) << "not a flat frame";
    }
}

TEST_F(IslandSceneTest, KeyMomentsShowDistinctPicturesAndRepeat) {
    constexpr double kFps = 2.0;
    std::map<int, Frame> frames;
    auto scene = loadedScene();
    for (const int second : {5, 20, 40, 50, 58}) {
        playFramesTo(*scene, second, kFps);
        frames[second] = keep("island-" + std::to_string(second));
        SCOPED_TRACE(second);
        EXPECT_GT(busyShare(frames[second]), 0.05) << "not flat";
        EXPECT_GT(rowStats(frames[second], 0, 600).mean, 2.0) << "not black";
    }
    for (auto a = frames.begin(); a != frames.end(); ++a) {
        for (auto b = std::next(a); b != frames.end(); ++b) {
            EXPECT_GT(differingShare(a->second, b->second), 0.1)
                << a->first << " s and " << b->first << " s";
        }
    }
    EXPECT_FALSE(islandDone);

    // The same frame from a second load on the same steps.
    auto again = loadedScene();
    playFramesTo(*again, 20, kFps);
    EXPECT_TRUE(frame() == frames[20]) << "two captures of one frame are identical";
}

// The final pass (the film grain and the glows after it in one pass, over the zoom-blurred
// copies and over the wavy strips) keeps the picture of drawing them one after another.
TEST_F(IslandSceneTest, FinalPassKeepsThePicture) {
    constexpr double kFps = 1.0;         // both runs step alike; the step only has to be the same
    const double times[] = {20.0, 47.5}; // zoom-blurred copies; wavy strips after the hand-over
    std::vector<Frame> frames[2];
    for (int merged = 0; merged < 2; ++merged) {
        pipelineSavings = PipelineSavings{};
        pipelineSavings.finalPass = merged == 1;
        auto scene = loadedScene();
        for (const double t : times) {
            playFramesTo(*scene, t, kFps);
            frames[merged].push_back(frame());
        }
    }
    pipelineSavings = PipelineSavings{};
    for (size_t i = 0; i < std::size(times); ++i) {
        const auto d = scenetest::compareFrames(frames[0][i], frames[1][i]);
        EXPECT_LE(d.largest, 2) << "t = " << times[i];
        EXPECT_GT(d.identical, 0.99) << "t = " << times[i];
    }
}

} // namespace
