// The layer probe steps the frames between the ones it looks at fast (drawn into a 1 x 1
// framebuffer). These tests play each scene to a few times both ways, once stepping fast and once
// rendering every frame whole, and compare the frames. The times lie past a warm-up's worth of
// fast frames; the moon's also past its water's capture in its first two frames, which it still
// reflects then.
//
// The glow feedback rounds to 8 bits at every step, so a faint glow can keep a level of where it
// started for longer than the warm-up: the frames may differ by a level or two in a few faint
// pixels of glow, and in nothing else.
#include "support/layer_tables.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using layertables::LayerTableTest;

constexpr int32_t kGlowRounding = 2;             // levels
constexpr int64_t kGlowPixels = 800 * 600 / 100; // 1 % of the picture
// The moon's glows feed back over the whole picture through blurs that keep faint light, so the
// level or two of where they started stays in more of it (3.3 % at 2.5 s, 4.1 % at 4 s): still
// only glow rounding, as the level bound checks.
constexpr int64_t kMoonGlowPixels = 800 * 600 * 6 / 100;

struct SteppingCase {
    SceneId scene;
    std::vector<double> times; // on the scene's clock
    int64_t glowPixels = kGlowPixels;
};

void PrintTo(const SteppingCase& c, std::ostream* out) {
    *out << scheduleEntry(c.scene).name;
}

class FastStepping : public LayerTableTest, public ::testing::WithParamInterface<SteppingCase> {};

TEST_P(FastStepping, FramesMatchThoseOfAWholePlay) {
    const SteppingCase& c = GetParam();
    LayerProbe probe;
    std::string error;
    ASSERT_TRUE(openLayerProbe(probe, ctx, target(), c.scene, LayerProbeOptions(), error)) << error;
    ASSERT_TRUE(planLayerProbe(probe, ctx, c.times, ProbeClock::Scene, error)) << error;
    std::vector<int32_t> largest;
    std::vector<int64_t> changed;
    ASSERT_TRUE(compareFastStepping(probe, ctx, largest, changed, error)) << error;
    EXPECT_GT(probe.fastFrames, probe.frames / 2) << "most frames should be stepped fast";
    for (size_t i = 0; i < c.times.size(); ++i) {
        SCOPED_TRACE("at scene time " + std::to_string(c.times[i]) + ": " +
                     std::to_string(changed[i]) + " pixels differ, by up to " +
                     std::to_string(largest[i]) + " levels");
        EXPECT_GE(changed[i], 0) << "not reached";
        EXPECT_LE(changed[i], c.glowPixels);
        EXPECT_LE(largest[i], kGlowRounding);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryScene, FastStepping,
                         ::testing::Values(SteppingCase{SceneId::Logo, {2.5}},
                                           SteppingCase{SceneId::Island, {2.5}},
                                           SteppingCase{SceneId::Moon, {2.5}, kMoonGlowPixels},
                                           SteppingCase{SceneId::Twirl, {2.5}},
                                           SteppingCase{SceneId::Water, {2.5}},
                                           SteppingCase{SceneId::Shark, {2.5}}),
                         [](const ::testing::TestParamInfo<SteppingCase>& info) {
                             return std::string(scheduleEntry(info.param.scene).name);
                         });

} // namespace
