// The clock steps every scene shares (when the inputs are copied, what a waiting or finished scene
// does to the shared step, the hand-over flag), and the scene pointers the receiver callbacks
// reach their scenes through: set only while a render runs, so nothing reaches a scene once it
// has been destroyed.
#include "framework/demo_context.h"
#include "framework/frame_inputs.h"
#include "framework/handover.h"
#include "scenes/common/scene_clock.h"
#include "scenes/island/island_scene.h"
#include "scenes/logo/logo_scene.h"
#include "scenes/moon/moon_scene.h"
#include "scenes/shark/shark_scene.h"
#include "scenes/twirl/twirl_scene.h"
#include "scenes/water/water_scene.h"

#include "support/scene_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// ---- the shared steps, on a made-up scene -----------------------------------------------------

bool predecessorDone = false;
bool ownDone = false;

void doubleIt(double, double& step) {
    step *= 2.0;
}
void halveIt(double, double& step) {
    step *= 0.5;
}

SceneClockRule testRule(InputsCopy copy) {
    SceneClockRule rule;
    rule.startFlag = &predecessorDone;
    rule.handOverFlag = &ownDone;
    rule.handOverTime = 1.0;
    rule.endTime = 2.0;
    rule.pacing = doubleIt;
    rule.inputsCopy = copy;
    return rule;
}

// One render's clock with an inputs record marked by `mark`; returns the step after it.
double frameWith(SceneClock& clock, const SceneClockRule& rule, double mark, bool* drew) {
    FrameInputs frame;
    frame.lookX = mark;
    double step = 0.4;
    *drew = advanceSceneClock(clock, rule, &step, demoContext, &frame);
    return step;
}

TEST(SceneClock, WaitingActiveAndOverFramesFollowTheRule) {
    const struct {
        InputsCopy copy;
        bool copiedWhileWaiting;
        bool copiedWhenOver;
    } cases[] = {
        {InputsCopy::WhileActive, false, false},
        {InputsCopy::UntilOver, true, false},
        {InputsCopy::EveryFrame, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.copy));
        const SceneClockRule rule = testRule(c.copy);
        SceneClock clock;
        startSceneClock(clock, rule);
        predecessorDone = false;
        ownDone = false;
        bool drew = true;

        EXPECT_EQ(frameWith(clock, rule, 1.0, &drew), 0.4) << "a waiting scene leaves the step";
        EXPECT_FALSE(drew);
        EXPECT_EQ(clock.inputs.lookX, c.copiedWhileWaiting ? 1.0 : 0.0);
        EXPECT_EQ(sceneClockPhase(clock, rule), ScenePhase::Waiting);

        predecessorDone = true;
        EXPECT_EQ(frameWith(clock, rule, 2.0, &drew), 0.8) << "an active scene paces the step";
        EXPECT_TRUE(drew);
        EXPECT_EQ(clock.localTime, 0.8);
        EXPECT_EQ(clock.scaledStep, 0.8);
        EXPECT_EQ(clock.inputs.lookX, 2.0);
        EXPECT_FALSE(ownDone);
        EXPECT_EQ(sceneClockPhase(clock, rule), ScenePhase::Active);

        frameWith(clock, rule, 3.0, &drew);
        EXPECT_TRUE(ownDone) << "1.6 s is past the hand-over";
        frameWith(clock, rule, 4.0, &drew);
        EXPECT_TRUE(drew) << "2.4 s: the frame that passes the end still draws";
        EXPECT_EQ(clock.frameCount, 2);
        EXPECT_EQ(sceneClockPhase(clock, rule), ScenePhase::Over);

        EXPECT_EQ(frameWith(clock, rule, 5.0, &drew), 0.4) << "a scene that is over leaves it";
        EXPECT_FALSE(drew);
        EXPECT_DOUBLE_EQ(clock.localTime, 2.4);
        EXPECT_EQ(clock.frameCount, 2);
        EXPECT_EQ(clock.inputs.lookX, c.copiedWhenOver ? 5.0 : 4.0);
    }
}

TEST(SceneClock, WaitingPacingScalesTheSharedStepBeforeTheStart) {
    SceneClockRule rule = testRule(InputsCopy::WhileActive);
    rule.waitingPacing = halveIt;
    SceneClock clock;
    startSceneClock(clock, rule);
    predecessorDone = false;
    bool drew = true;
    EXPECT_EQ(frameWith(clock, rule, 1.0, &drew), 0.2);
    EXPECT_FALSE(drew);
    predecessorDone = true;
    EXPECT_EQ(frameWith(clock, rule, 1.0, &drew), 0.4) << "both pacings in an active frame";
    EXPECT_EQ(clock.localTime, 0.4);
}

TEST(SceneClock, SharedInputsAndAuxGoWhereTheRuleSays) {
    SceneClockRule rule = testRule(InputsCopy::WhileActive);
    rule.start = {-1.0, -1.0, -1};
    rule.clampAtZero = true;
    rule.auxAtAdvance = true;
    predecessorDone = true;
    for (const SharedInputs shared : {SharedInputs::Frame, SharedInputs::OwnCopy}) {
        rule.sharedInputs = shared;
        SceneClock clock;
        startSceneClock(clock, rule);
        FrameInputs frame;
        double step = 0.25; // paced to 0.5: clockSum -0.5, the clock held at 0
        ASSERT_TRUE(advanceSceneClock(clock, rule, &step, demoContext, &frame));
        EXPECT_EQ(clock.clockSum, -0.5);
        EXPECT_EQ(clock.localTime, 0.0);
        FrameInputs* expected = shared == SharedInputs::Frame ? &frame : &clock.inputs;
        EXPECT_EQ(demoContext.currentInputs, expected);
        step = 0.5;
        advanceSceneClock(clock, rule, &step, demoContext, &frame);
        EXPECT_EQ(expected->aux, 0.5);
    }
    demoContext.currentInputs = nullptr;
}

// ---- no scene is reachable through its pointer after its render -------------------------------

class ActiveSceneTest : public scenetest::SceneTest {
protected:
    // Loads the scene, renders one frame that draws (a step that takes its clock past `drawsFrom`),
    // and reports whether its pointer was cleared; then destroys it and runs `callback`, which
    // must find no scene.
    template <typename S, typename Callback>
    void renderDestroyAndCall(SceneId id, S*& pointer, double step, Callback callback) {
        auto scene = loadScene<S>(id);
        renderFrame(*scene, step);
        EXPECT_EQ(scene->phase(), ScenePhase::Active);
        EXPECT_EQ(pointer, nullptr) << "left pointing at the scene after its render";
        scene.reset();
        callback(ctx);
        EXPECT_EQ(pointer, nullptr);
    }
};

void noCallback(DemoContext&) {}

TEST_F(ActiveSceneTest, EveryScenePointerIsClearedOnceItsRenderReturns) {
    renderDestroyAndCall<LogoScene>(SceneId::Logo, activeLogoScene, 7.0, drawLogoScene);
    renderDestroyAndCall<IslandScene>(SceneId::Island, activeIslandScene, 1.0, drawIslandLayers);
    renderDestroyAndCall<MoonScene>(SceneId::Moon, activeMoonScene, 1.0, noCallback);
    renderDestroyAndCall<TwirlScene>(SceneId::Twirl, activeTwirlScene, 1.0, noCallback);
    renderDestroyAndCall<WaterScene>(SceneId::Water, activeWaterScene, 1.0, drawWaterLayers);
    renderDestroyAndCall<SharkScene>(SceneId::Shark, activeSharkScene, 3.5, drawSharkReceivers);
}

} // namespace
