// Construction and load order of the scenes, the hand-over flags they leave, and the
// load-progress routine.
#include "framework/demo_context.h"
#include "framework/frame_inputs.h"
#include "framework/handover.h"
#include "framework/scene.h"
#include "framework/scene_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Log shared by every RecordingScene and by initMusic; the tests compare it against the exact
// order of constructions, loads and the music call, so SetUp clears it before each test.
std::vector<std::string> events;

// Records its construction and load; as the loading scene it records the steps it was given.
class RecordingScene : public Scene {
public:
    // Logging here puts "new <name>" in the log as soon as a factory runs, ahead of that scene's
    // "load" entry.
    explicit RecordingScene(std::string name) : name_(std::move(name)) {
        events.push_back("new " + name_);
    }
    void setTime(const double& t) override { localTime = t; }
    // Keeps every step it is handed, and whether the context and inputs it got are the global
    // demoContext and frameInputs, for the load-progress test to check.
    void render(double* timeStep, RenderTarget&, DemoContext& ctx, FrameInputs* inputs) override {
        steps.push_back(*timeStep);
        sawContext = &ctx == &demoContext;
        sawInputs = inputs == &frameInputs;
    }
    void load(DemoContext&) override { events.push_back("load " + name_); }

    std::string name_;
    double localTime = 0.0;
    std::vector<double> steps;
    bool sawContext = false;
    bool sawInputs = false;
};

// Each distinct name array makes a separate function, which gives every SceneFactories slot its
// own factory.
template <const char* Name> Scene* make() {
    return new RecordingScene(Name);
}

// Names are char arrays at namespace scope so that their addresses can serve as template arguments
// of make.
const char kLoading[] = "Loading", kLogo[] = "Logo", kIsland[] = "Island", kWater[] = "Water",
           kShark[] = "Shark", kTwirl[] = "Twirl", kMoon[] = "Moon";

void initMusic() {
    events.push_back("music");
}

class SceneTableTest : public ::testing::Test {
protected:
    // Resets the table and fills all seven factory slots with recording factories, so no scene
    // from an earlier test is still in the table.
    void SetUp() override {
        events.clear();
        sceneTable = SceneTable{};
        sceneFactories = SceneFactories{make<kLoading>, make<kLogo>,  make<kIsland>, make<kWater>,
                                        make<kShark>,   make<kTwirl>, make<kMoon>};
    }
    // Emptying the globals again keeps the recording factories from reaching tests that run later.
    void TearDown() override {
        sceneTable = SceneTable{};
        sceneFactories = SceneFactories{};
    }
};

// Returned in the order the Case comment uses: logo, island, moon, twirl, water, ended.
std::vector<bool> flags() {
    return {logoDone, islandDone, moonDone, twirlDone, waterDone, demoEnded};
}

} // namespace

TEST_F(SceneTableTest, FullModeBuildsEachSceneAndLoadsItBeforeTheNextWithMusicAfterTheThird) {
    // Every flag starts true, so the expectation below shows that a full build sets all six to
    // false.
    setHandoverFlags(true, true, true, true, true, true);
    buildLoadingScene(demoContext);
    // With run mode 1, every scene is built and loaded before the next one starts, and music comes
    // after Water, the third scene after the loading scene.
    buildScenes(demoContext, 1, initMusic);
    const std::vector<std::string> expected = {
        "new Loading", "load Loading", "new Logo",   "load Logo", "new Island",
        "load Island", "new Water",    "load Water", "music",     "new Shark",
        "load Shark",  "new Twirl",    "load Twirl", "new Moon",  "load Moon"};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(flags(), std::vector<bool>(6, false));
    EXPECT_NE(sceneTable.loading, nullptr);
    // Rendered in another order than built: Logo, Island, Moon, Twirl, Shark, Water.
    std::vector<std::string> renderOrder;
    for (Scene* s : scenesInRenderOrder()) {
        ASSERT_NE(s, nullptr);
        renderOrder.push_back(static_cast<RecordingScene*>(s)->name_);
    }
    EXPECT_EQ(renderOrder,
              (std::vector<std::string>{"Logo", "Island", "Moon", "Twirl", "Shark", "Water"}));
}

TEST_F(SceneTableTest, PreviewBuildsOnlyLogoAndOpensEveryHandOverButTheEnd) {
    // Only the end flag starts true; a preview build sets the first five and clears that one.
    setHandoverFlags(false, false, false, false, false, true);
    buildScenes(demoContext, kPreviewRunMode, initMusic);
    EXPECT_EQ(events, (std::vector<std::string>{"new Logo", "load Logo", "music"}));
    EXPECT_EQ(flags(), (std::vector<bool>{true, true, true, true, true, false}));
    EXPECT_EQ(sceneTable.island, nullptr);
}

TEST_F(SceneTableTest, PreviewOfALaterSceneBuildsItAloneWithItsPredecessorsFlagsSet) {
    struct Case {
        SceneId scene;
        std::string name;
        std::vector<bool> flags; // logo, island, moon, twirl, water, ended
    };
    const Case cases[] = {
        {SceneId::Island, "Island", {true, false, false, false, false, false}},
        {SceneId::Moon, "Moon", {true, true, false, false, false, false}},
        {SceneId::Twirl, "Twirl", {true, true, true, false, false, false}},
        {SceneId::Water, "Water", {true, true, true, true, false, false}},
        {SceneId::Shark, "Shark", {true, true, true, true, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        sceneTable = SceneTable{};
        setHandoverFlags(true, true, true, true, true, true);
        // Passing nullptr for the music routine means no "music" entry is expected, and c.scene
        // picks the one scene that gets built.
        buildScenes(demoContext, kPreviewRunMode, nullptr, c.scene);
        EXPECT_EQ(events, (std::vector<std::string>{"new " + c.name, "load " + c.name}));
        // Only the flags of scenes before c.scene are set; for Water that is logo, island, moon
        // and twirl.
        EXPECT_EQ(flags(), c.flags);
        ASSERT_NE(scheduledScene(c.scene), nullptr);
        EXPECT_EQ(static_cast<RecordingScene*>(scheduledScene(c.scene))->name_, c.name);
        EXPECT_EQ(sceneTable.logo, nullptr);
    }
}

TEST_F(SceneTableTest, ScenesNotYetAvailableAndMusicOffAreSkipped) {
    // A null factory skips its scene entirely, with no "new" or "load" entry, and a null music
    // routine adds no "music" entry.
    sceneFactories.island = nullptr;
    sceneFactories.moon = nullptr;
    buildScenes(demoContext, 1, nullptr);
    EXPECT_EQ(events,
              (std::vector<std::string>{"new Logo", "load Logo", "new Water", "load Water",
                                        "new Shark", "load Shark", "new Twirl", "load Twirl"}));
    EXPECT_EQ(sceneTable.island, nullptr);
}

TEST_F(SceneTableTest, LoadProgressRendersTheLoadingSceneWithTheScaledStep) {
    buildLoadingScene(demoContext);
    int targetStandIn = 0;
    sceneTable.target = reinterpret_cast<RenderTarget*>(&targetStandIn);
    demoContext.progressCallback = reportLoadProgress;
    // Each progress value reaches the loading scene as a step times 0.728, so 0.1 becomes 0.0728
    // and 0.06 becomes 0.04368.
    demoContext.progressCallback(0.1);
    demoContext.progressCallback(0.06);
    // Cleared so the global context no longer points at reportLoadProgress once this test ends.
    demoContext.progressCallback = nullptr;
    auto* loading = static_cast<RecordingScene*>(sceneTable.loading);
    ASSERT_EQ(loading->steps.size(), 2u);
    EXPECT_DOUBLE_EQ(loading->steps[0], 0.1 * 0.728);
    EXPECT_DOUBLE_EQ(loading->steps[1], 0.06 * 0.728);
    EXPECT_TRUE(loading->sawContext);
    EXPECT_TRUE(loading->sawInputs);
}

// The assignment must carry both ends of the spectrum array, and a default FrameInputs has a
// zeroed spectrum.
TEST(FrameInputsTest, CopiesEveryFieldIncludingTheWholeSpectrum) {
    FrameInputs a;
    a.lookX = 1;
    a.aux = 2;
    a.spectrum[0] = 3;
    a.spectrum[kSpectrumBins - 1] = 4;
    FrameInputs b;
    b = a;
    EXPECT_EQ(b.lookX, 1);
    EXPECT_EQ(b.aux, 2);
    EXPECT_EQ(b.spectrum[0], 3);
    EXPECT_EQ(b.spectrum[kSpectrumBins - 1], 4);
    EXPECT_EQ(FrameInputs{}.spectrum[kSpectrumBins / 2], 0.0f);
}
