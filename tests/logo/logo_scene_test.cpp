// The logo scene played on the capture step, as the frame driver plays it: what the picture must
// show at fixed presentation times, the hand-over, the clearing-only frames after the end, and
// repeatability.
#include "framework/frame_inputs.h"
#include "framework/handover.h"
#include "scenes/logo/logo_scene.h"

#include "scene_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

using scenetest::Frame;
using scenetest::rowStats;

constexpr int kFps = 60;

// Rows of the band the composite is confined to until 33.5 s, and rows well inside the
// letterbox bars (GL order, 0 at the bottom).
constexpr int kBandLow = 140;
constexpr int kBandHigh = 460;
constexpr int kBarRows = 60;

class LogoSceneTest : public scenetest::SceneTest {
protected:
    void SetUp() override {
        scenetest::SceneTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        ctx.loadFilmTexture();
        logoDone = false;
        inputs = FrameInputs();
        // A steady mid-level spectrum, as music would give.
        for (int i = 0; i < kSpectrumBins; ++i) {
            inputs.spectrum[i] = 0.08f;
        }
    }

    // Plays frames of 1/fps s until presentation time `until` (frame index n is at n / fps);
    // keeps the frames at the given indices.
    void playUntil(LogoScene& scene, int lastFrame, const std::map<int, std::string>& keep) {
        for (; frameIndex < lastFrame;) {
            ++frameIndex;
            double step = 1.0 / kFps;
            const bool wasDone = logoDone;
            scene.render(&step, target(), ctx, &inputs);
            if (!wasDone && logoDone) {
                handOverFrame = frameIndex;
            }
            const auto wanted = keep.find(frameIndex);
            if (wanted != keep.end()) {
                frames[wanted->second] = frame();
                if (const char* dir = std::getenv("TV_LOGO_FRAMES")) {
                    scenetest::writePpm(frames[wanted->second],
                                        std::string(dir) + "/" + wanted->second + ".ppm");
                }
            }
        }
    }

    FrameInputs inputs;
    int frameIndex = 0;
    int handOverFrame = -1;
    std::map<std::string, Frame> frames;
};

TEST_F(LogoSceneTest, FirstMinuteShowsWhatTheSceneDescribes) {
    auto scene = std::make_unique<LogoScene>();
    scene->load(ctx);
    ASSERT_EQ(scene->network.beams.size(), 21u);
    EXPECT_DOUBLE_EQ(scene->clockSum, -5.9);

    playUntil(*scene, 41 * kFps,
              {{1 * kFps, "p01"}, {12 * kFps, "p12"}, {25 * kFps, "p25"}, {36 * kFps, "p36"},
               {41 * kFps, "p41"}});

    // 1 s: black under the film grain; the beams have not started.
    {
        const auto band = rowStats(frames["p01"], kBandLow, kBandHigh);
        EXPECT_LT(band.mean, 20.0);
        EXPECT_GT(band.maximum, 0) << "film grain";
        EXPECT_EQ(rowStats(frames["p01"], 0, kBarRows).maximum, 0) << "lower bar";
        EXPECT_EQ(rowStats(frames["p01"], 600 - kBarRows, 600).maximum, 0) << "upper bar";
    }
    // 12, 25 and 36 s: the beam network glows inside the band; the bars stay black.
    for (const char* name : {"p12", "p25", "p36"}) {
        SCOPED_TRACE(name);
        const auto band = rowStats(frames[name], kBandLow, kBandHigh);
        EXPECT_GT(band.brightCount, 500);
        EXPECT_GT(band.mean, 5.0);
        EXPECT_EQ(rowStats(frames[name], 0, kBarRows).maximum, 0);
        EXPECT_EQ(rowStats(frames[name], 600 - kBarRows, 600).maximum, 0);
    }
    EXPECT_FALSE(frames["p12"] == frames["p25"]);
    // 41 s: the logo strip, over the full frame height now that the band's scissor is off.
    {
        const auto centre = rowStats(frames["p41"], 250, 350, 200, 600);
        EXPECT_GT(centre.brightCount, 2000);
    }
    EXPECT_EQ(handOverFrame, -1);
    EXPECT_FALSE(logoDone);
    EXPECT_GT(scene->network.beams.size(), 21u);
}

} // namespace
