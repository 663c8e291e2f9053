// What initDemo leaves behind when the window is up: the render-target mode, the clocks, the film
// grain texture and its filters, and the music running only when it is enabled.
#include "shell_fixture.h"

#include "app/frame_driver_seam.h"
#include "audio/music_player.h"
#include "framework/demo_context.h"
#include "framework/frame_inputs.h"
#include "platform/audio.h"
#include "render/render_target.h"
#include "support/ogg_tone.h"

#include <GL/gl.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace {

using StartUp = ShellTest;

// Values start-up must overwrite.
void spoilStartUpState() {
    demoContext.renderTargetMode = 0;
    presentationTime = 99.0;
    prevClock = -5.0;
    frameInputs.freeX = frameInputs.freeY = frameInputs.freeZ = 3.0;
}

void expectStartUpEndState() {
    EXPECT_EQ(demoContext.renderTargetMode, 2);
    EXPECT_EQ(presentationTime, 0.0);
    EXPECT_EQ(frameInputs.freeX, 0.0);
    EXPECT_EQ(frameInputs.freeY, 0.0);
    EXPECT_EQ(frameInputs.freeZ, 0.0);
    EXPECT_EQ(demoContext.textureBase, 0);
    // The frame clock was restarted at the end, and its first reading kept as the previous one.
    const double now = clockElapsed();
    EXPECT_GE(prevClock, 0.0);
    EXPECT_LE(prevClock, now);
    EXPECT_LT(now, 2.0);

    const GLuint film = textureNameOf(demoContext, 90000);
    ASSERT_NE(film, 0u);
    glBindTexture(GL_TEXTURE_2D, film);
    GLint minFilter = 0, magFilter = 0, width = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(minFilter, GL_LINEAR);
    EXPECT_EQ(magFilter, GL_LINEAR);
    EXPECT_EQ(width, 16); // the 16 x 16 stand-in of the start-up directory
}

TEST_F(StartUp, WithoutMusicTheAudioSystemIsNeverTouched) {
    spoilStartUpState();
    const int audioCalls = audioCallCount();
    ASSERT_TRUE(createGlWindow(kWindowTitle, kWindowWidth, kWindowHeight, kWindowBits, false));
    expectStartUpEndState();
    EXPECT_EQ(audioCallCount(), audioCalls);
    EXPECT_FALSE(musicPlayer.deviceOpen);
    EXPECT_TRUE(musicPlayer.samples.empty());
}

TEST_F(StartUp, WithMusicTheTrackIsLoadedAndPlaysFromTheStart) {
    tvtest::TempDir dir;
    std::filesystem::copy(startupDataDir().path() / "textures", dir.path() / "textures");
    std::filesystem::create_directories(dir.path() / "music");
    ASSERT_TRUE(tvtest::writeOggSignal(dir.file(kMusicFile), kMusicRate, 1, kMusicRate * 2,
                                       [](int, long i) { return 0.5f * std::sin(i * 0.05f); }));
    std::filesystem::current_path(dir.path());
    demoSettings.musicEnabled = true;
    spoilStartUpState();
    ASSERT_TRUE(createGlWindow(kWindowTitle, kWindowWidth, kWindowHeight, kWindowBits, false));
    expectStartUpEndState();
    EXPECT_TRUE(musicPlayer.deviceOpen);
    EXPECT_NEAR(musicLength(), 2.0, 0.01);
    // Started: the device pulls samples from the beginning.
    const uint32_t first = musicPlayer.position.load();
    EXPECT_LT(first, uint32_t(kMusicRate / 2));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_GT(musicPlayer.position.load(), first);
    killGlWindow();
    musicClose();
    std::filesystem::current_path(previousDirectory);
}

} // namespace
