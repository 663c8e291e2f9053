// The layer probe steps the frames between the ones it looks at with the rasteriser off. These
// tests play each scene to a few times both ways, once stepping fast and once rendering every
// frame whole, and ask for the very same picture. The times lie past a warm-up's worth of fast
// frames; the moon's also past its water's last capture (local 12 s), which a frame seconds
// later still reflects.
#include "support/layer_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using layertables::LayerTableTest;

struct SteppingCase {
    SceneId scene;
    std::vector<double> times; // on the scene's clock
};

class FastStepping : public LayerTableTest, public ::testing::WithParamInterface<SteppingCase> {};

TEST_P(FastStepping, FramesMatchThoseOfAWholePlay) {
    const SteppingCase& c = GetParam();
    LayerProbe probe;
    std::string error;
    LayerProbeOptions options;
    if (const char* w = std::getenv("TV_WARMUP")) {
        options.warmUpFrames = std::atoi(w);
    }
    ASSERT_TRUE(openLayerProbe(probe, ctx, target(), c.scene, options, error)) << error;
    ASSERT_TRUE(planLayerProbe(probe, ctx, c.times, ProbeClock::Scene, error)) << error;
    std::vector<int32_t> largest;
    std::vector<int64_t> changed;
    ASSERT_TRUE(compareFastStepping(probe, ctx, largest, changed, error)) << error;
    EXPECT_GT(probe.fastFrames, probe.frames / 2) << "most frames should be stepped fast";
    for (size_t i = 0; i < c.times.size(); ++i) {
        EXPECT_EQ(changed[i], 0) << "at scene time " << c.times[i] << ": " << changed[i]
                                 << " pixels differ, by up to " << largest[i] << " levels";
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryScene, FastStepping,
    ::testing::Values(SteppingCase{SceneId::Logo, {3.0}}, SteppingCase{SceneId::Island, {3.0}},
                      SteppingCase{SceneId::Moon, {3.0, 13.0}}, SteppingCase{SceneId::Twirl, {3.0}},
                      SteppingCase{SceneId::Water, {3.0}}, SteppingCase{SceneId::Shark, {3.0}}),
    [](const ::testing::TestParamInfo<SteppingCase>& info) {
        return std::string(scheduleEntry(info.param.scene).name);
    });

} // namespace
