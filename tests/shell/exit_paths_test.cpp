// Every way the program ends while it holds the display full screen (granted by the platform's
// fakes) goes through the one shutdown: the message, caption and exit code stay as they were, and
// nothing is left held when the process is gone -- no full-screen mode, no hidden cursor, no open
// audio device, no window, SDL shut down.
#include "shell_fixture.h"

#include "app/main_loop.h"
#include "assets/textures.h"
#include "audio/music_player.h"
#include "framework/demo_context.h"
#include "framework/scene.h"
#include "support/ogg_tone.h"

#include <gmock/gmock.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <unistd.h>

namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;

const char* const kNothingHeld = "held: sdl=0 fullscreen=0 cursor-hidden=0 audio=0 window=0";

// Runs from the exit handlers, after the shutdown and SDL_Quit.
void reportWhatIsHeld() {
    const PlatformHeld held = platformHeld();
    std::fprintf(stderr, "held: sdl=%d fullscreen=%d cursor-hidden=%d audio=%d window=%d\n",
                 held.sdl, held.fullscreen, held.cursorHidden, held.audio, glWindow() != nullptr);
}

// Stands in for the loading screen: shows that the display was taken before the failure.
struct ProbeLoadingScene : Scene {
    void setTime(const double&) override {}
    void render(double*, RenderTarget&, DemoContext&, FrameInputs*) override {}
    void load(DemoContext&) override {
        std::fprintf(stderr, "taken: fullscreen=%d\n", platformHeld().fullscreen);
    }
};
Scene* makeProbeLoadingScene() {
    static ProbeLoadingScene scene;
    return &scene;
}

// A scene loaded after the music has started, whose texture is missing.
struct MissingTextureScene : Scene {
    void setTime(const double&) override {}
    void render(double*, RenderTarget&, DemoContext&, FrameInputs*) override {}
    void load(DemoContext& ctx) override {
        std::fprintf(stderr, "playing: audio=%d\n", platformHeld().audio);
        ctx.loadTexture("textures/missing.jpg", 7);
    }
};
Scene* makeMissingTextureScene() {
    static MissingTextureScene scene;
    return &scene;
}

void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    FILE* file = std::fopen(path.string().c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// Run directories for the cases: the film grain missing, corrupt, or present with a short track.
const tvtest::TempDir& emptyDataDir() {
    static const tvtest::TempDir dir;
    return dir;
}
const tvtest::TempDir& corruptFilmDataDir() {
    static const tvtest::TempDir dir;
    static const bool written = [] {
        std::vector<uint8_t> junk(64, 0x42);
        writeBytes(dir.path() / "textures/superfilm3.jpg", junk);
        return true;
    }();
    (void)written;
    return dir;
}
const tvtest::TempDir& dataDirWithTrack() {
    static const tvtest::TempDir dir;
    static const bool written = [] {
        std::filesystem::copy(startupDataDir().path() / "textures", dir.path() / "textures");
        std::filesystem::create_directories(dir.path() / "music");
        return tvtest::writeOggSignal(dir.file(kMusicFile), kMusicRate, 1, kMusicRate / 2,
                                      [](int, long i) { return 0.5f * std::sin(i * 0.06f); });
    }();
    EXPECT_TRUE(written);
    return dir;
}

using ExitPaths = ShellTest;

TEST_F(ExitPaths, EveryEndLeavesTheDesktopAsItWasFound) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* what;
        std::function<void()> arrange; // then the full-screen window is opened
        int code;
        std::string output; // message box (caption and text) or stderr line
    };
    const Case cases[] = {
        {"offscreen buffer refused", [] { platformFaults().failCreateOffscreen = true; }, 0,
         "Offscreen buffer: refused"},
        {"film texture missing", [] { std::filesystem::current_path(emptyDataDir().path()); }, 0,
         "[Jpg]\ntextures/superfilm3.jpg\n"},
        {"film texture corrupt", [] { std::filesystem::current_path(corruptFilmDataDir().path()); },
         0, "[Jpg !]\ntextures/superfilm3.jpg\n"},
        {"no audio device",
         [] {
             demoSettings.musicEnabled = true;
             platformFaults().failOpenAudio = true;
         },
         1,
         "[Project effect 3. Brightfen !  ]\nProblem initializing FMod. \nProgram will now "
         "exit.\n"},
        {"no music file", [] { demoSettings.musicEnabled = true; }, 0,
         "[Project effect 3. Brightfen !  ]\nProblem initializing FMod. \nNo sound file.\n"},
        {"texture missing while the music plays",
         [] {
             std::filesystem::current_path(dataDirWithTrack().path());
             demoSettings.musicEnabled = true;
             demoSettings.runMode = 1;
             sceneFactories.shark = makeMissingTextureScene;
         },
         0,
         "playing: audio=1\ntessarvane: textures/missing.jpg: "
         "missing\n[Jpg]\ntextures/missing.jpg\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(
            {
                setMessageBoxResponder(nullptr); // boxes go to stderr: there is no display
                sceneFactories.loading = makeProbeLoadingScene;
                platformFaults().fullscreenMode = 2;
                c.arrange();
                std::atexit(reportWhatIsHeld);
                createGlWindow(kWindowTitle, kWindowWidth, kWindowHeight, kWindowBits, true);
                std::fprintf(stderr, "start-up went through\n");
                std::exit(3);
            },
            ::testing::ExitedWithCode(c.code),
            AllOf(HasSubstr("taken: fullscreen=1\n"), HasSubstr(c.output),
                  HasSubstr(kNothingHeld)));
    }
}

// Escape in a full-screen run: the quit fade ends the process from inside a frame.
TEST_F(ExitPaths, EscapeDuringTheRunLeavesTheDesktopAsItWasFound) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string dataDir = startupDataDir().path().string();
    const char* argv[] = {"tessarvane", "--no-dialog", "--no-music", "--data", dataDir.c_str()};
    EXPECT_EXIT(
        {
            alarm(60); // a run that ignores Escape fails by the alarm instead of hanging
            setMessageBoxResponder(nullptr);
            sceneFactories.loading = makeProbeLoadingScene;
            platformFaults().fullscreenMode = 2;
            platformScheduleEvent(3, keyEvent(SyntheticKind::KeyDown, kKeyEscape));
            std::atexit(reportWhatIsHeld);
            std::exit(100 + runProgram(5, argv));
        },
        ::testing::ExitedWithCode(0),
        AllOf(HasSubstr("taken: fullscreen=1\n"), HasSubstr(kNothingHeld)));
}

} // namespace
