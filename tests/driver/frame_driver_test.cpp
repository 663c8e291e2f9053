// The frame driver's steps against a fake clock, fake music and recording scenes.
#include "app/developer_aids.h"
#include "app/main_loop.h"
#include "app/settings.h"
#include "driver/capture.h"
#include "driver/frame_driver.h"
#include "framework/demo_context.h"
#include "framework/frame_inputs.h"
#include "framework/handover.h"
#include "framework/scene.h"
#include "framework/scene_table.h"

#include "support/gl_context.h"

#include <GL/glu.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Everything runFrame reaches outside its own state, recorded.
struct Fakes {
    double clock = 0.0;
    double cursorX = 400.0;
    double cursorY = 300.0;
    double music = 0.0;
    int musicPositionReads = 0;
    float spectrum[kSpectrumBins] = {};
    std::vector<double> seeks;
    std::vector<int> volumes;
    int closes = 0;
    bool captureOpenAtClose = false;
    int windowReleases = 0;
    std::vector<int> exits;
    std::vector<std::string> clipboard;
    std::vector<std::string> order; // music close, window release, exit, in call order
};
Fakes fakes;

FrameDriverServices fakeServices() {
    FrameDriverServices s;
    s.readClock = [] { return fakes.clock; };
    s.readCursor = [](double* x, double* y) {
        *x = fakes.cursorX;
        *y = fakes.cursorY;
    };
    s.musicPosition = [] {
        ++fakes.musicPositionReads;
        return fakes.music;
    };
    s.musicSpectrum = []() -> const float* { return fakes.spectrum; };
    s.musicSeek = [](double t) { fakes.seeks.push_back(t); };
    s.musicSetVolume = [](int v) { fakes.volumes.push_back(v); };
    s.musicClose = [] {
        ++fakes.closes;
        fakes.captureOpenAtClose = activeCapture != nullptr;
        fakes.order.push_back("close music");
    };
    s.copyCameraMarks = [](const char* text) { fakes.clipboard.push_back(text); };
    s.releaseWindow = [] {
        ++fakes.windowReleases;
        fakes.order.push_back("release window");
    };
    s.endProcess = [](int code) {
        fakes.exits.push_back(code);
        fakes.order.push_back("exit " + std::to_string(code));
    };
    return s;
}

// What each scene saw in one render call.
struct SceneCall {
    std::string scene;
    double step;
    double lookX, lookY, wheel;
    float spectrum0;
};
std::vector<SceneCall> calls;

class RecordingScene : public Scene {
public:
    explicit RecordingScene(std::string name) : name(std::move(name)) {}
    void setTime(const double&) override {}
    void render(double* step, RenderTarget&, DemoContext&, FrameInputs* in) override {
        calls.push_back({name, *step, in->lookX, in->lookY, in->wheel, in->spectrum[0]});
        if (onRender) {
            onRender(step);
        }
    }
    void load(DemoContext&) override {}

    std::string name;
    std::function<void(double*)> onRender;
};

class FrameDriver : public testgl::GlTest {
protected:
    void SetUp() override {
        testgl::GlTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // The window's projection, as the shell leaves it.
        glMatrixMode(GL_PROJECTION);
        gluPerspective(45.0, 800.0 / 600.0, 0.1, 100.0);
        glMatrixMode(GL_MODELVIEW);
        resetShellState();
        applyReleaseOverride(demoSettings); // a shipped full run unless a test says otherwise
        resetFrameDriver();
        frameInputs = FrameInputs();
        setHandoverFlags(false, false, false, false, false, false);
        cameraMarkText.clear();
        fakes = Fakes();
        calls.clear();
        frameDriverServices = fakeServices();
        sceneTable = SceneTable{};
        sceneTable.target = reinterpret_cast<RenderTarget*>(&targetStandIn);
        sceneTable.logo = &logo;
        sceneTable.island = &island;
        sceneTable.moon = &moon;
        sceneTable.twirl = &twirl;
        sceneTable.shark = &shark;
        sceneTable.water = &water;
    }
    void TearDown() override {
        frameDriverServices = defaultFrameDriverServices();
        sceneTable = SceneTable{};
        resetShellState();
        resetFrameDriver();
        setHandoverFlags(false, false, false, false, false, false);
    }

    // One frame whose clock reads `now` (both readings of the step measurement).
    void frameAt(double now) {
        fakes.clock = now;
        runFrame();
    }

    int targetStandIn = 0;
    RecordingScene logo{"Logo"}, island{"Island"}, moon{"Moon"}, twirl{"Twirl"}, shark{"Shark"},
        water{"Water"};
};

TEST_F(FrameDriver, MusicAheadRaisesTheStepByFivePercentOfTheGap) {
    presentationTime = 10.0;
    fakes.music = 11.0;
    frameAt(0.02);
    EXPECT_NEAR(timeStep, 0.02 + 0.05, 1e-12);
    EXPECT_NEAR(presentationTime, 10.07, 1e-12);
    EXPECT_NEAR(calls.front().step, 0.07, 1e-12);
    EXPECT_DOUBLE_EQ(musicTime, 11.0);

    // With the clock standing still the gap shrinks by 5 % a frame and is never jumped over.
    double gap = fakes.music - presentationTime;
    for (int i = 0; i < 40; ++i) {
        frameAt(0.02);
        const double next = fakes.music - presentationTime;
        EXPECT_NEAR(next, gap * 0.95, 1e-12);
        EXPECT_GT(next, 0.0);
        gap = next;
    }
}

TEST_F(FrameDriver, PictureFarAheadMovesTheClockBackButAMeasuredStepIsClampedFirst) {
    presentationTime = 20.0;
    fakes.music = 18.0;
    frameAt(0.01); // 0.01 - 2 * 0.05: the corrected step is negative and stays so
    EXPECT_NEAR(timeStep, -0.09, 1e-12);
    EXPECT_NEAR(presentationTime, 19.91, 1e-12);

    // A clock reading behind the previous one counts as no time, before the pull is added.
    fakes.music = presentationTime;
    prevClock = 5.0;
    frameAt(4.0);
    EXPECT_EQ(timeStep, 0.0);
    EXPECT_DOUBLE_EQ(prevClock, 4.0);
}

TEST_F(FrameDriver, DeveloperModeAndMusicOffRunOnTheClockAlone) {
    struct Case {
        bool music, developer;
        int positionReads;
        double spectrum0;
    };
    for (Case c : {Case{true, true, 1, 0.5}, Case{false, false, 0, 0.0}}) {
        SCOPED_TRACE(c.music);
        resetFrameDriver();
        frameInputs = FrameInputs();
        fakes = Fakes();
        calls.clear();
        fakes.spectrum[0] = 0.5f;
        demoSettings.musicEnabled = c.music;
        demoSettings.developerMode = c.developer;
        presentationTime = 100.0;
        fakes.music = 50.0;
        frameAt(0.016);
        EXPECT_DOUBLE_EQ(timeStep, 0.016);
        EXPECT_EQ(fakes.musicPositionReads, c.positionReads);
        EXPECT_FLOAT_EQ(calls.front().spectrum0, c.spectrum0);
    }
}

TEST_F(FrameDriver, FullRunRendersInOrderAndLaterScenesSeeTheScaledStep) {
    fakes.music = 0.0;
    demoSettings.musicEnabled = false;
    moon.onRender = [](double* step) { *step *= 2.0; };
    frameAt(0.01);
    std::vector<std::string> order;
    for (const SceneCall& c : calls) {
        order.push_back(c.scene);
    }
    EXPECT_EQ(order,
              (std::vector<std::string>{"Logo", "Island", "Moon", "Twirl", "Shark", "Water"}));
    EXPECT_DOUBLE_EQ(calls[2].step, 0.01);
    EXPECT_DOUBLE_EQ(calls[3].step, 0.02);
    EXPECT_DOUBLE_EQ(calls[5].step, 0.02);
    // The clock itself advanced by the unscaled step.
    EXPECT_DOUBLE_EQ(presentationTime, 0.01);
}

TEST_F(FrameDriver, MouseCameraRules) {
    demoSettings = DemoSettings(); // preview: the look values reach the scene unchanged
    demoSettings.musicEnabled = false;
    wheelAccum = 0.2;
    fakes.cursorX = 500;
    fakes.cursorY = 150;
    frameAt(0.01);
    EXPECT_DOUBLE_EQ(calls.back().lookX, 100 * 0.0175);
    EXPECT_DOUBLE_EQ(calls.back().lookY, -150 * (7.0 / 300.0));
    EXPECT_DOUBLE_EQ(calls.back().wheel, 0.2);
    EXPECT_NEAR(calls.back().step, 0.01 * 5.0, 1e-12); // preview warps by 1 + 20 wheel
    EXPECT_EQ(calls.size(), 1u);                       // the logo scene alone

    // Left button alone: the look values freeze, freeZ follows the wheel.
    leftButtonDown = true;
    wheelAccum = 0.4;
    fakes.cursorX = 700;
    frameAt(0.02);
    EXPECT_DOUBLE_EQ(frameInputs.lookX, 100 * 0.0175);
    EXPECT_DOUBLE_EQ(frameInputs.wheel, 0.2);
    EXPECT_DOUBLE_EQ(frameInputs.freeZ, 0.4);
    EXPECT_EQ(frameInputs.freeX, 0.0);

    // Both buttons: the free camera moves by the cursor motion since the previous frame.
    rightButtonDown = true;
    fakes.cursorX = 720;
    fakes.cursorY = 160;
    frameAt(0.03);
    EXPECT_DOUBLE_EQ(frameInputs.freeX, 20 * 0.0175);
    EXPECT_DOUBLE_EQ(frameInputs.freeY, 10 * (7.0 / 300.0));

    // Full run: scenes always see no look, and in release no wheel (the step is never warped).
    resetShellState();
    applyReleaseOverride(demoSettings);
    demoSettings.musicEnabled = false;
    wheelAccum = 0.5;
    calls.clear();
    frameAt(0.04);
    for (const SceneCall& c : calls) {
        EXPECT_EQ(c.lookX, 0.0);
        EXPECT_EQ(c.lookY, 0.0);
        EXPECT_EQ(c.wheel, 0.0);
        EXPECT_DOUBLE_EQ(c.step, 0.01);
    }
}

TEST_F(FrameDriver, StartSectionJumpsOnTheFirstFrameOnly) {
    struct Case {
        int section;
        double time;
    };
    for (Case c : {Case{1, 32.2}, Case{2, 74.1}, Case{3, 130.0}, Case{4, 209.0}, Case{5, 296.88},
                   Case{7, 0.01}}) {
        SCOPED_TRACE(c.section);
        resetFrameDriver();
        fakes = Fakes();
        demoSettings.musicEnabled = false; // the jump re-seeks the music even so
        demoSettings.startSection = c.section;
        frameAt(0.01);
        EXPECT_DOUBLE_EQ(presentationTime, c.time);
        EXPECT_EQ(fakes.seeks, std::vector<double>{c.time});
        frameAt(0.02);
        EXPECT_EQ(fakes.seeks.size(), 1u);
    }
    resetFrameDriver();
    fakes = Fakes();
    demoSettings.startSection = -4;
    frameAt(0.01);
    EXPECT_TRUE(fakes.seeks.empty());
}

TEST_F(FrameDriver, DeveloperWarpReseeksTheMusic) {
    demoSettings = DemoSettings(); // developer preview with music
    wheelAccum = 0.1;
    frameAt(0.5); // warped clock: (1 + 2) x 0.5
    ASSERT_EQ(fakes.seeks.size(), 1u);
    EXPECT_DOUBLE_EQ(fakes.seeks[0], 1.5);
    wheelAccum = 0.05; // not above the threshold
    frameAt(1.0);
    EXPECT_EQ(fakes.seeks.size(), 1u);
}

TEST_F(FrameDriver, FrameRateWindowResetsAfterTwoSeconds) {
    demoSettings.musicEnabled = false;
    for (int i = 1; i <= 3; ++i) {
        frameAt(0.9 * i);
    }
    EXPECT_EQ(frameCounter, 3);
    EXPECT_EQ(fpsFrames, 0); // 2.7 s > 2: the window restarted
    EXPECT_EQ(fpsAccum, 0.0);
    frameAt(3.6);
    EXPECT_EQ(fpsFrames, 1);
    EXPECT_NEAR(fpsAccum, 0.9, 1e-12);
}

// The frame-rate log takes the step after the music pull, at the time before the advance.
TEST_F(FrameDriver, FrameRateSampleIsTheCorrectedStepAtTheFramesStartTime) {
    demoSettings.perfLogEnabled = true;
    demoContext.logDuration = 450.0;
    demoContext.logBins.assign(4500, FrameRateBin{});
    fakes.music = 1.0;
    frameAt(0.5); // t = 0: step 0.5 + (1.0 - 0) x 0.05 = 0.55
    frameAt(1.0); // t = 0.55: step 0.5 + (1.0 - 0.55) x 0.05 = 0.5225
    EXPECT_DOUBLE_EQ(demoContext.logBins[0].time, 0.0);
    EXPECT_DOUBLE_EQ(demoContext.logBins[0].value, 1.0 / 0.55);
    EXPECT_DOUBLE_EQ(demoContext.logBins[5].time, 0.55);
    EXPECT_NEAR(demoContext.logBins[5].value, 1.0 / 0.5225, 1e-9);
    EXPECT_EQ(demoContext.logBins[10].value, 0.0); // nothing at the advanced time 1.0725
    demoContext.logBins.clear();
}

// The title readout runs in developer builds only.
TEST_F(FrameDriver, TitleReadoutOnlyWhenNotARelease) {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    ASSERT_NE(window, nullptr);
    SDL_SetWindowTitle(window, "untouched");
    demoSettings.musicEnabled = false;
    frameAt(0.25);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "untouched");

    demoSettings.releaseBuild = false;
    frameInputs.aux = 0.75;
    frameAt(0.5);
    TitleReadoutSource readout;
    readout.inputs = &frameInputs;
    readout.presentationTime = presentationTime;
    readout.fpsFrames = fpsFrames;
    readout.fpsAccum = fpsAccum;
    readout.aux = 0.75;
    EXPECT_EQ(std::string(SDL_GetWindowTitle(window)), composeTitleReadout(readout));
    EXPECT_NE(std::string(SDL_GetWindowTitle(window)).find("Time:0.5"), std::string::npos);
}

TEST_F(FrameDriver, EndOfMusicFadeFrom466Point9) {
    struct Case {
        double t;
        int volume;
    };
    for (Case c :
         {Case{466.9, 255}, Case{467.9, 155}, Case{468.9, 56}, Case{469.46, 0}, Case{480.0, 0}}) {
        EXPECT_EQ(endOfMusicVolume(c.t), c.volume) << c.t;
    }
    presentationTime = 467.0;
    fakes.music = 467.0;
    frameAt(0.4);
    EXPECT_EQ(fakes.volumes, std::vector<int>{endOfMusicVolume(467.4)});

    // Only in release runs with music.
    for (bool release : {true, false}) {
        fakes.volumes.clear();
        demoSettings.releaseBuild = release;
        demoSettings.musicEnabled = !release;
        frameAt(0.8);
        EXPECT_TRUE(fakes.volumes.empty());
    }
}

TEST_F(FrameDriver, PresentationEndClosesMusicReleasesWindowAndExitsZero) {
    shark.onRender = [](double*) { demoEnded = true; };
    fakes.music = 0.0;
    frameAt(0.01);
    EXPECT_EQ(calls.size(), 6u); // the frame is rendered before the flag is seen
    EXPECT_EQ(fakes.order, (std::vector<std::string>{"close music", "release window", "exit 0"}));
    EXPECT_TRUE(fakes.clipboard.empty()); // camera marks go only with Escape

    fakes = Fakes();
    demoSettings.musicEnabled = false;
    frameAt(0.02);
    EXPECT_EQ(fakes.order, (std::vector<std::string>{"release window", "exit 0"}));
}

// A capture running when the presentation ends is finished first (its video takes its sound from
// the track, which closing the music releases); a capture that failed makes the exit code 1.
TEST_F(FrameDriver, PresentationEndFinishesTheCaptureBeforeTheMusicCloses) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tv_driver_end_" + std::to_string(::getpid()));
    for (bool withFrame : {true, false}) {
        SCOPED_TRACE(withFrame);
        std::filesystem::remove_all(dir);
        CaptureOptions options;
        options.path = dir.string() + "/";
        CaptureSink sink;
        std::string error;
        ASSERT_TRUE(captureOpen(sink, options, 1.0, error)) << error;
        activeCapture = &sink;
        if (withFrame) {
            CaptureFrame frame = captureTakeBuffer(sink, 2, 2);
            ASSERT_TRUE(captureSubmitFrame(sink, std::move(frame), 0.5, error)) << error;
        }
        fakes = Fakes();
        demoEnded = true;
        frameAt(fakes.clock + 0.01);
        EXPECT_EQ(fakes.closes, 1);
        EXPECT_FALSE(fakes.captureOpenAtClose);
        EXPECT_EQ(activeCapture, nullptr);
        EXPECT_EQ(fakes.exits, std::vector<int>{withFrame ? 0 : 1});
        EXPECT_EQ(std::filesystem::exists(dir / "frame-000000.png"), withFrame);
    }
    std::filesystem::remove_all(dir);
}

// The quit fade in release: volume and picture fall over 1 / 0.8 = 1.25 s, then the process ends.
TEST_F(FrameDriver, QuitFadeDarkensAndEndsAfterOnePointTwoFiveSeconds) {
    logo.onRender = [](double*) {
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    };
    cameraMarkText = "Cam :1.,2.,3.  \n";
    presentationTime = 100.0;
    quitting = true;
    quitStart = 100.0;
    double clock = 0.0;
    auto quitFrame = [&](double step) {
        clock += step;
        fakes.music = presentationTime; // no sync pull
        frameAt(clock);
    };
    quitFrame(0.625); // halfway
    EXPECT_NEAR(presentationTime, 100.625, 1e-9);
    EXPECT_EQ(fakes.volumes.back(), 127); // 255 - 255 x 0.5, truncated
    const testgl::Rgba half = testgl::readPixel(400, 300);
    EXPECT_NEAR(half.r, 128, 2);
    EXPECT_NEAR(testgl::readPixel(5, 595).g, 128, 2); // the quad covers the whole view
    EXPECT_TRUE(fakes.exits.empty());

    quitFrame(0.62); // q = 0.996: nearly black, still running
    EXPECT_TRUE(fakes.exits.empty());
    EXPECT_LE(testgl::readPixel(400, 300).r, 2);

    quitFrame(0.01); // past 1.25 s
    EXPECT_EQ(fakes.volumes.back(), 0);
    EXPECT_EQ(testgl::readPixel(400, 300).r, 0);
    EXPECT_EQ(fakes.clipboard, std::vector<std::string>{"Cam :1.,2.,3.  \n"});
    EXPECT_EQ(fakes.order, (std::vector<std::string>{"close music", "release window", "exit 0"}));
}

TEST_F(FrameDriver, DeveloperQuitIsBlackAtOnceAndMusicOffKeepsTheVolume) {
    for (bool developer : {true, false}) {
        SCOPED_TRACE(developer);
        resetFrameDriver();
        fakes = Fakes();
        logo.onRender = [](double*) {
            glClearColor(1, 1, 1, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        };
        demoSettings.developerMode = developer;
        demoSettings.quitFadeRate = developer ? 100.8 : 0.8;
        demoSettings.musicEnabled = !developer;
        quitting = true;
        quitStart = presentationTime;
        frameAt(0.01);
        if (developer) {
            EXPECT_EQ(testgl::readPixel(400, 300).r, 0);
            EXPECT_TRUE(fakes.volumes.empty());
            EXPECT_EQ(fakes.exits, std::vector<int>{0});
        } else {
            EXPECT_EQ(fakes.volumes, std::vector<int>{252}); // 255 - 255 x 0.008
            EXPECT_TRUE(fakes.exits.empty());
        }
    }
}

} // namespace
