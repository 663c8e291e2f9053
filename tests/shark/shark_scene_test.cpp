// The shark scene as a preview plays it: the clock and the title strip before 0 s, the growing
// trees and their cap, the ripple upload, the end of the presentation, and frames at several
// times that show the world and repeat exactly. llvmpipe is slow: the picture run plays at 1 fps.
#include "framework/frame_inputs.h"
#include "framework/handover.h"
#include "math/random.h"
#include "render/render_target.h"
#include "scenes/shark/branch_tree.h"
#include "scenes/shark/shark_scene.h"

#include "support/scene_fixture.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <sys/wait.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using scenetest::busyShare;
using scenetest::differingShare;
using scenetest::Frame;
using scenetest::rowStats;

// Plays the trees over the scene's whole clock on a steady step with the scene's pacing.
void growOverTheWholeRun(SharkScene& scene, double fps, int32_t& mostB) {
    double t = kSharkStartTime;
    mostB = 0;
    while ((t - kSharkFadeStart) * kSharkFadeRate <= kSharkFadeEnd) {
        double step = 1.0 / fps;
        sharkPacingInPlace(t, step);
        t += step;
        scene.growTrees(t, step);
        mostB = std::max(mostB, scene.branchCountB);
    }
}

TEST(SharkTrees, TreeBStaysUnderItsCapOverTheWholeRun) {
    for (const double fps : {60.0, 2.0}) {
        SCOPED_TRACE(fps);
        SharkScene scene;
        scene.resetSimulations();
        int32_t mostB = 0;
        growOverTheWholeRun(scene, fps, mostB);
        EXPECT_GT(scene.branchCountB, 500) << "tree B grows well past its first eight branches";
        EXPECT_LT(mostB, kMaxBranchCount);
        EXPECT_EQ(scene.branchCountB, countBranches(scene.branchTreeB));
        EXPECT_GT(scene.branchCountA, 8);
        EXPECT_EQ(scene.branchCountA, countBranches(scene.branchTreeA));
    }
}

TEST(SharkTrees, ATreeLeftGrowingStopsAtTheCap) {
    SharkScene scene;
    scene.resetSimulations();
    for (int frame = 0; frame < 200 * 30; ++frame) {
        growBranchTree(scene.branchTreeB, scene.branchCountB, 1.0 / 30.0);
    }
    EXPECT_EQ(scene.branchCountB, kMaxBranchCount);
    EXPECT_EQ(countBranches(scene.branchTreeB), kMaxBranchCount);
}

TEST(SharkTrees, EveryFinishedBranchDecidesOnceAndTheFirstEightAllBranch) {
    SharkScene scene;
    scene.resetSimulations();
    // One frame long enough to finish the root: it alone has grown, and it spawns at once (the
    // tree has fewer than eight branches), 3 to 5 children at depth 1.
    growBranchTree(scene.branchTreeB, scene.branchCountB, 2.5);
    EXPECT_TRUE(scene.branchTreeB.branched);
    EXPECT_EQ(scene.branchTreeB.growth, 1.0);
    EXPECT_GE(scene.branchCountB, 3);
    EXPECT_LE(scene.branchCountB, 5);
    const int32_t children = scene.branchCountB;
    for (const BranchNode& child : scene.branchTreeB.children) {
        EXPECT_EQ(child.growth, 0.0) << "a child is not grown in the frame that spawns it";
        EXPECT_EQ(child.depth, 1);
        EXPECT_FLOAT_EQ(child.start.x, 19.5f) << "children start at the parent's tip";
    }
    // Growing again never re-decides the root.
    growBranchTree(scene.branchTreeB, scene.branchCountB, 0.01);
    EXPECT_EQ(static_cast<int32_t>(scene.branchTreeB.children.size()), children);
}

class SharkSceneTest : public scenetest::SceneTest {
protected:
    std::unique_ptr<SharkScene> loadedScene() {
        auto scene = loadScene<SharkScene>(SceneId::Shark);
        demoEnded = false;
        return scene;
    }

    void clearWindow() {
        platformMakeGlCurrent(target().windowDC, target().windowRC);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // Renders at 1/fps until the clock has passed each time, keeping the frame there.
    std::map<double, Frame> framesAt(const std::vector<double>& times, double fps,
                                     const std::string& prefix) {
        // The load draws its scatter vectors from wherever the shared sequence stands, as a new
        // process does from the same point each time.
        seedRandom(1);
        auto scene = loadedScene();
        std::map<double, Frame> frames;
        for (const double time : times) {
            while (scene->localTime < time) {
                clearWindow();
                renderFrame(*scene, 1.0 / fps);
            }
            frames[time] = keep(prefix + std::to_string(static_cast<int>(time)));
        }
        return frames;
    }
};

TEST_F(SharkSceneTest, TheClockStartsAtMinusThreeAndOnlyTheStripDrawsBeforeZero) {
    auto scene = loadedScene();
    EXPECT_EQ(scene->localTime, -3.0);
    EXPECT_EQ(scene->clockSum, -3.0);

    // At -3 the strip is still black.
    clearWindow();
    renderFrame(*scene, 0.0);
    EXPECT_EQ(scene->localTime, -3.0);
    EXPECT_EQ(rowStats(frame(), 0, 600).maximum, 0);

    ctx.cameraEye = Vector3(123.0f, 4.0f, 5.0f);
    inputs.aux = -77.0;
    while (scene->localTime < -1.0) {
        clearWindow();
        renderFrame(*scene, 0.25);
    }
    const Frame strip = keep("shark-strip");
    EXPECT_LT(scene->localTime, 0.0);
    EXPECT_GT(busyShare(strip), 0.02) << "the title strip";
    EXPECT_EQ(ctx.cameraEye.x, 123.0f) << "the camera is not touched";
    EXPECT_EQ(scene->branchCountA, 0) << "the trees do not grow";
    EXPECT_EQ(scene->branchTreeA.growth, 0.0);
    EXPECT_EQ(inputs.aux, -77.0) << "aux is written only by drawing frames";

    // The strip drifts sideways with the clock: the next frame is another picture.
    clearWindow();
    renderFrame(*scene, 0.25);
    EXPECT_GT(differingShare(strip, frame()), 0.001);
}

// The ripple image goes up as an n x n RGB texture made of the first n x n pixels of the
// 512-wide image; n = 153 has rows of 459 bytes, which the default unpack alignment would shear.
TEST_F(SharkSceneTest, TheRippleUploadTakesTightlyPackedRows) {
    auto scene = loadedScene();
    scene->clockSum = 96.0;
    scene->localTime = 96.0;
    clearWindow();
    renderFrame(*scene, 0.5);
    ASSERT_NEAR(scene->localTime, 96.5, 1e-9);
    constexpr int n = 153;
    GLint width = 0;
    glBindTexture(GL_TEXTURE_2D, textureNameOf(ctx, scene->slot(kSharkRipple)));
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    ASSERT_EQ(width, n);
    std::vector<uint8_t> texels(n * n * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    const std::vector<uint8_t> expected(scene->ripple.image.begin(),
                                        scene->ripple.image.begin() + n * n * 3);
    EXPECT_EQ(texels, expected);
    EXPECT_NE(scene->rippleClock, 0.0) << "one step ran and the clock kept its remainder";
}

TEST_F(SharkSceneTest, TheFadeEndsThePresentationAtLocal141_3) {
    auto scene = loadedScene();
    scene->clockSum = 141.0;
    scene->localTime = 141.0;
    clearWindow();
    renderFrame(*scene, 0.25);
    EXPECT_FALSE(demoEnded);
    EXPECT_EQ(scene->phase(), ScenePhase::Active);
    clearWindow();
    renderFrame(*scene, 0.25); // 141.5: the frame that ends it is still drawn, fully black
    EXPECT_TRUE(demoEnded);
    EXPECT_EQ(scene->phase(), ScenePhase::Over);
    EXPECT_EQ(rowStats(frame(), 0, 600).maximum, 0);
    const double ended = scene->localTime;
    renderFrame(*scene, 0.25);
    EXPECT_EQ(scene->localTime, ended) << "nothing more is drawn or timed";
}

TEST_F(SharkSceneTest, FramesShowTheWorldDifferAndRepeatExactly) {
    const std::vector<double> times = {-1.0, 10.0, 30.0, 60.0, 90.0};
    const auto first = framesAt(times, 1.0, "shark-");
    for (const double t : times) {
        SCOPED_TRACE(t);
        EXPECT_GT(busyShare(first.at(t)), 0.02) << "not flat";
    }
    for (size_t a = 0; a < times.size(); ++a) {
        for (size_t b = a + 1; b < times.size(); ++b) {
            EXPECT_GT(differingShare(first.at(times[a]), first.at(times[b])), 0.05)
                << times[a] << " s and " << times[b] << " s";
        }
    }
    // From 24 s the letterbox bars are closed: black above and below the band.
    for (const double t : {30.0, 60.0, 90.0}) {
        EXPECT_EQ(rowStats(first.at(t), 0, 60).maximum, 0) << t;
        EXPECT_EQ(rowStats(first.at(t), 540, 600).maximum, 0) << t;
    }
    const auto second = framesAt({-1.0, 10.0, 30.0}, 1.0, "shark-again-");
    for (const double t : {-1.0, 10.0, 30.0}) {
        EXPECT_TRUE(first.at(t) == second.at(t)) << "frame at " << t << " s repeats";
    }
}

// The built program plays the scene alone to its end: the fade sets demoEnded at local 141.3
// (presentation 471.3 with the preview's start at 330) and the program ends by itself with 0.
TEST(SharkProgram, TheEndOfTheFadeEndsTheProgramWithCodeZero) {
    namespace fs = std::filesystem;
    if (!fs::exists(TV_RUN_DIR "/tessarvane")) {
        GTEST_SKIP() << "no program in " TV_RUN_DIR;
    }
    const fs::path frames = fs::temp_directory_path() / ("shark-end-" + std::to_string(getpid()));
    const std::string command = "cd " TV_RUN_DIR " && timeout 600 env SDL_VIDEODRIVER=offscreen "
                                "SDL_AUDIODRIVER=dummy ./tessarvane --no-music --scene shark "
                                "--capture " +
                                frames.string() + "/ --fps 1 --from 470 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::array<char, 512> buffer;
    size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        output.append(buffer.data(), n);
    }
    const int status = pclose(pipe);
    fs::remove_all(frames);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    const size_t at = output.find("presentation ends at ");
    ASSERT_NE(at, std::string::npos) << output;
    const double end = std::atof(output.c_str() + at + std::string("presentation ends at ").size());
    // The first frame is at 331 (local -2 on the 1 s step); the clock then needs 143.3 s of scaled
    // steps, which the speed bumps shorten.
    EXPECT_GT(end, 465.0);
    EXPECT_LT(end, 473.0);
}

} // namespace
