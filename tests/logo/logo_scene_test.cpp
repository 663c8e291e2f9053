// The logo scene played on a fixed capture step, as the frame driver plays it: what the picture
// must show at fixed presentation times, the hand-over, the frozen and the clearing-only frames,
// and repeatability. llvmpipe is slow, so the picture checks play at 2 frames per second.
#include "framework/frame_inputs.h"
#include "framework/handover.h"
#include "render/pipeline_savings.h"
#include "scenes/logo/logo_scene.h"

#include "support/scene_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

using scenetest::Frame;
using scenetest::rowStats;

// Rows well inside the band the composite is confined to until 33.5 s (the scissor box covers
// rows 100 .. 498, GL order, 0 at the bottom), and rows inside that box that the letterbox bars
// still cover before 33 s (their inner edges then stand at rows 136 and 464): only the bars keep
// those black, the film grain would show there without them.
constexpr int kBandLow = 140;
constexpr int kBandHigh = 460;
constexpr int kScissorTop = 499;
constexpr int kUpperBarInBandLow = 470;
constexpr int kLowerBarInBandHigh = 130;

TEST(LogoClock, HandsOverAtFortySixSecondsOnASixtyFpsStep) {
    LogoScene scene;
    scene.startClock();
    logoDone = false;
    FrameInputs inputs;
    int frame = 0;
    while (!logoDone && frame < 100000) {
        ++frame;
        double step = 1.0 / 60.0;
        scene.advanceClock(&step, demoContext, &inputs);
    }
    EXPECT_NEAR(frame / 60.0, 46.0, 0.05);
    EXPECT_GT(scene.localTime, kLogoHandOverTime);
    EXPECT_EQ(scene.localTime, scene.clockSum);
}

class LogoSceneTest : public scenetest::SceneTest {
protected:
    // Loaded as a preview loads it, but with logoDone clear: the tests watch the scene set it.
    std::unique_ptr<LogoScene> loadedScene() {
        auto scene = loadScene<LogoScene>(SceneId::Logo);
        logoDone = false;
        return scene;
    }

    // Renders `frames` frames on a step of 1 / fps.
    void play(LogoScene& scene, int frames, double fps) {
        for (int n = 0; n < frames; ++n) {
            renderFrame(scene, 1.0 / fps);
        }
    }
};

TEST_F(LogoSceneTest, FirstMinuteShowsWhatTheSceneDescribes) {
    constexpr double kFps = 2.0;
    auto scene = loadedScene();
    ASSERT_EQ(scene->network.beams.size(), 21u);
    EXPECT_DOUBLE_EQ(scene->clockSum, -5.9);

    std::map<std::string, Frame> frames;
    int played = 0;
    for (const int second : {1, 12, 25, 36, 41}) {
        const int target = static_cast<int>(second * kFps);
        play(*scene, target - played, kFps);
        played = target;
        frames[std::to_string(second)] = keep("logo-" + std::to_string(second));
    }

    // 1 s: black under the film grain; the beams have not started growing.
    {
        const auto band = rowStats(frames["1"], kBandLow, kBandHigh);
        EXPECT_LT(band.mean, 20.0);
        EXPECT_GT(band.maximum, 0) << "film grain";
    }
    // 1, 12 and 25 s: the bars cover the ends of the scissor band.
    for (const char* name : {"1", "12", "25"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(rowStats(frames[name], 100, kLowerBarInBandHigh).maximum, 0) << "lower bar";
        EXPECT_EQ(rowStats(frames[name], kUpperBarInBandLow, kScissorTop).maximum, 0)
            << "upper bar";
    }
    // 12, 25 and 36 s: the beam network glows inside the band.
    for (const char* name : {"12", "25", "36"}) {
        SCOPED_TRACE(name);
        const auto band = rowStats(frames[name], kBandLow, kBandHigh);
        EXPECT_GT(band.brightCount, 300);
        EXPECT_GT(band.mean, 3.0);
    }
    EXPECT_GT(rowStats(frames["25"], kBandLow, kBandHigh).brightCount,
              rowStats(frames["12"], kBandLow, kBandHigh).brightCount)
        << "the network has grown";
    // 41 s: the logo across the middle, and the composite no longer confined to the band.
    {
        const auto logoRows = rowStats(frames["41"], 270, 330, 150, 650);
        EXPECT_GT(logoRows.brightCount, 10000);
        EXPECT_GT(rowStats(frames["41"], kScissorTop, 600).maximum, 0) << "above the old band";
        EXPECT_GT(rowStats(frames["41"], 0, 100).maximum, 0) << "below the old band";
    }
    EXPECT_FALSE(logoDone);
    EXPECT_GT(scene->network.beams.size(), 21u);
}

TEST_F(LogoSceneTest, ZeroStepKeepsTheBeamsFrozenAndThePictureBlack) {
    auto scene = loadedScene();
    for (int n = 0; n < 3; ++n) {
        double step = 0.0;
        renderFrame(*scene, step);
    }
    EXPECT_EQ(scene->localTime, -5.9);
    EXPECT_EQ(scene->frameCount, 3);
    for (const Beam& beam : scene->network.beams) {
        EXPECT_EQ(beam.length, 0.0);
    }
    EXPECT_LT(rowStats(frame(), kBandLow, kBandHigh).mean, 20.0);
    EXPECT_EQ(inputs.aux, -5.9);
}

// Frozen while t <= 0 whatever the step; the first frame past 0 grows them by a quarter of it.
TEST_F(LogoSceneTest, BeamsStayFrozenBeforeTimeZeroWhateverTheStep) {
    auto scene = loadedScene();
    for (int n = 0; n < 3; ++n) {
        renderFrame(*scene, 1.5);
    }
    EXPECT_NEAR(scene->localTime, -1.4, 1e-9);
    for (const Beam& beam : scene->network.beams) {
        EXPECT_EQ(beam.length, 0.0);
    }
    renderFrame(*scene, 1.6); // t = 0.2
    size_t grown = 0;
    for (const Beam& beam : scene->network.beams) {
        grown += beam.length > 0.0 ? 1 : 0;
        EXPECT_LE(beam.length, 0.5 * 1.6 * 0.25 + 1e-9);
    }
    EXPECT_EQ(grown, scene->network.beams.size());
}

TEST_F(LogoSceneTest, AfterItsEndEveryRenderOnlyClears) {
    auto scene = loadedScene();
    scene->clockSum = 49.05;
    double step = 0.1;
    renderFrame(*scene, step); // the last drawing frame: t = 49.15
    EXPECT_NEAR(scene->localTime, 49.15, 1e-9);
    EXPECT_TRUE(logoDone);
    const int frames = scene->frameCount;

    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    renderFrame(*scene, step);
    EXPECT_NEAR(scene->localTime, 49.15, 1e-9) << "the clock no longer advances";
    EXPECT_EQ(scene->frameCount, frames);
    EXPECT_EQ(rowStats(frame(), 0, 600).maximum, 0) << "cleared to black";
}

TEST_F(LogoSceneTest, TheSameFrameTwiceIsIdentical) {
    constexpr double kFps = 2.0;
    Frame first;
    Frame second;
    for (Frame* out : {&first, &second}) {
        auto scene = loadedScene();
        play(*scene, static_cast<int>(10 * kFps), kFps);
        *out = frame();
    }
    EXPECT_GT(rowStats(first, kBandLow, kBandHigh).brightCount, 0);
    EXPECT_TRUE(first == second);
}

// The frame pipeline's savings against drawing without them, over the scene's whole run: the
// same frames from the offscreen buffer's nominal 1024 x 1024 storage as from its 800 x 600 one
// (no pass reads outside), and every frame within 2 levels with all savings on, most values
// identical.
TEST_F(LogoSceneTest, SavingsKeepEveryFrameWithinTwoLevels) {
    constexpr double kFps = 2.0;
    // Presentation seconds: black, fade-in, growth, clouds, darkening, logo, scatter, glow gone,
    // logo fading, the last frames.
    const double times[] = {3, 7, 10, 16, 24, 30, 36, 39.5, 40, 41, 43, 46, 50, 54.5};
    struct Run {
        const char* name;
        PipelineSavings savings;
        bool nominalStorage;
        std::vector<Frame> frames;
    };
    Run runs[] = {{"no savings, 1024 x 1024", kNoSavings, true, {}},
                  {"no savings, 800 x 600", kNoSavings, false, {}},
                  {"all savings", PipelineSavings{}, false, {}}};
    for (Run& run : runs) {
        pipelineSavings = run.savings;
        logoDone = false;
        auto scene = loadedScene();
        int played = 0;
        for (const double second : times) {
            const int frames = static_cast<int>(std::lround(second * kFps));
            for (; played < frames; ++played) {
                double step = 1.0 / kFps;
                scene->render(&step, run.nominalStorage ? nominalTarget() : target(), ctx, &inputs);
            }
            run.frames.push_back(frame());
        }
    }
    pipelineSavings = PipelineSavings{};

    for (size_t i = 0; i < std::size(times); ++i) {
        SCOPED_TRACE("presentation second " + std::to_string(times[i]));
        EXPECT_TRUE(runs[0].frames[i] == runs[1].frames[i]) << "storage changes the picture";
        const auto d = scenetest::compareFrames(runs[0].frames[i], runs[2].frames[i]);
        std::printf("%5.1f s: largest difference %d, %.4f %% of values identical\n", times[i],
                    d.largest, 100.0 * d.identical);
        EXPECT_LE(d.largest, 2);
        EXPECT_GT(d.identical, 0.99);
        const char* dir = std::getenv("TV_SCENE_FRAMES");
        if (dir != nullptr && d.largest > 0) {
            const std::string name = std::string(dir) + "/savings-" + std::to_string(times[i]);
            scenetest::writePpm(runs[0].frames[i], name + "-without.ppm");
            scenetest::writePpm(runs[2].frames[i], name + "-with.ppm");
        }
    }
}

} // namespace
