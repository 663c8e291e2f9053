// The whole presentation played through on a 60 fps fixed step by the real frame driver, with the
// scenes running their clocks and drawing nothing: when each scene starts, hands over and ends.
#include "app/settings.h"
#include "driver/frame_driver.h"
#include "framework/demo_context.h"
#include "framework/handover.h"
#include "framework/scene_schedule.h"
#include "framework/scene_table.h"
#include "scenes/island/island_scene.h"
#include "scenes/logo/logo_scene.h"
#include "scenes/moon/moon_scene.h"
#include "scenes/shark/shark_scene.h"
#include "scenes/twirl/twirl_scene.h"
#include "scenes/water/water_scene.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr double kFps = 60.0;
constexpr double kTolerance = 0.05;
// The table gives the last drawn frames to a tenth of a second.
constexpr double kEndTolerance = 0.1;

struct Played {
    std::vector<ScheduleEvent> events;
    double flagTimes[6] = {-1, -1, -1, -1, -1, -1}; // when each hand-over flag was first seen
    std::vector<int> exitCodes;
    int64_t frames = 0;
};
Played played;

// The scenes of a full run, their clocks as load leaves them.
struct Presentation {
    LogoScene logo;
    IslandScene island;
    MoonScene moon;
    TwirlScene twirl;
    WaterScene water;
    SharkScene shark;
    int targetStandIn = 0;

    Presentation() {
        logo.startClock();
        island.startClock();
        moon.startClock();
        twirl.startClock();
        water.startClock();
        shark.startClock();
        sceneTable = SceneTable{};
        sceneTable.logo = &logo;
        sceneTable.island = &island;
        sceneTable.moon = &moon;
        sceneTable.twirl = &twirl;
        sceneTable.water = &water;
        sceneTable.shark = &shark;
        sceneTable.target = reinterpret_cast<RenderTarget*>(&targetStandIn);
    }
    ~Presentation() { sceneTable = SceneTable{}; }
};

// Plays frames until the presentation ends (or a frame budget runs out).
void playThrough() {
    played = Played{};
    resetShellState();
    resetFrameDriver();
    demoSettings.runMode = 1;
    demoSettings.releaseBuild = true;
    demoSettings.developerMode = false;
    demoSettings.musicEnabled = false;
    setHandoverFlags(false, false, false, false, false, false);
    demoContext.clockOnly = true;

    const FrameDriverServices saved = frameDriverServices;
    frameDriverServices.readClock = [] { return double(played.frames) / kFps; };
    frameDriverServices.releaseWindow = [] {};
    frameDriverServices.endProcess = [](int code) { played.exitCodes.push_back(code); };
    ScheduleWatch watch;
    while (played.exitCodes.empty() && played.frames < int64_t(600 * kFps)) {
        ++played.frames;
        runFrame();
        watchSchedule(watch, presentationTime,
                      [](const ScheduleEvent& e) { played.events.push_back(e); });
        const bool flags[6] = {logoDone, islandDone, moonDone, twirlDone, waterDone, demoEnded};
        for (int i = 0; i < 6; ++i) {
            if (flags[i] && played.flagTimes[i] < 0.0) {
                played.flagTimes[i] = presentationTime;
            }
        }
    }
    frameDriverServices = saved;
    demoContext.clockOnly = false;
}

double timeOf(ScheduleEventKind kind, SceneId scene) {
    for (const ScheduleEvent& e : played.events) {
        if (e.kind == kind && e.scene == scene) {
            return e.time;
        }
    }
    return -1.0;
}

} // namespace

TEST(Schedule, FullPresentationHandsOverOnTimeAndEndsItselfWithCodeZero) {
    Presentation presentation;
    playThrough();

    ASSERT_EQ(played.exitCodes, std::vector<int>{0});

    for (const SceneScheduleEntry& entry : kSceneSchedule) {
        SCOPED_TRACE(entry.name);
        const double start = timeOf(ScheduleEventKind::SceneStarts, entry.id);
        if (entry.id == SceneId::Logo) {
            EXPECT_NEAR(start, 1.0 / kFps, 1e-9);
        } else {
            // The shark's 330.0 is the water scene's hand-over; it draws one frame after it.
            const double lag = entry.id == SceneId::Shark ? 1.0 / kFps : 0.0;
            EXPECT_NEAR(start, entry.firstActive + lag, kTolerance);
        }
        if (entry.id != SceneId::Shark) {
            EXPECT_NEAR(timeOf(ScheduleEventKind::SceneEnds, entry.id), entry.lastDrawn,
                        kEndTolerance);
        }
    }
    EXPECT_NEAR(timeOf(ScheduleEventKind::PresentationEnds, SceneId::Shark),
                kSceneSchedule.back().lastDrawn, kTolerance);

    // Each flag is set by its scene at the schedule's hand-over time; the successor starts in
    // that frame, except the shark, rendered before the water scene, which starts one frame later.
    for (int i = 0; i < kPresentationSceneCount; ++i) {
        SCOPED_TRACE(kSceneSchedule[i].name);
        EXPECT_NEAR(played.flagTimes[i], kSceneSchedule[i].handOver, kTolerance);
        if (i + 1 < kPresentationSceneCount) {
            const double lag = i + 1 == int(SceneId::Shark) ? 1.0 / kFps : 0.0;
            EXPECT_NEAR(timeOf(ScheduleEventKind::SceneStarts, SceneId(i + 1)),
                        played.flagTimes[i] + lag, 1e-9);
        }
    }
    EXPECT_GT(presentation.shark.localTime, 141.3125);
}
