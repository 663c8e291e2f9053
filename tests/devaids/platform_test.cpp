// Window title and clipboard reach the window system for real (offscreen video driver).
#include <gtest/gtest.h>

#include <SDL.h>

#include "app/developer_aids.h"
#include "support/temp_dir.h"

#include <filesystem>

namespace {

class DeveloperWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Every fixture step asserts. A failing ASSERT in SetUp leaves the later members null,
        // which TearDown checks before freeing them.
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // A hidden 64x64 OpenGL window with a context is enough for SDL's title and clipboard
        // calls.
        window_ = SDL_CreateWindow("t", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        context_ = SDL_GL_CreateContext(window_);
        ASSERT_NE(context_, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        if (context_ != nullptr) {
            SDL_GL_DeleteContext(context_);
        }
        if (window_ != nullptr) {
            SDL_DestroyWindow(window_);
        }
        SDL_Quit();
    }
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
};

TEST_F(DeveloperWindow, TitleReadoutBecomesTheWindowTitle) {
    FrameInputs in;
    in.lookX = 2.0;
    TitleReadoutSource source;
    source.inputs = &in;
    source.aux = 0.5;
    // No window is passed in, so updateTitleReadout has to reach the one window SetUp made. That
    // is why the title read back from window_ is compared with the composed line.
    updateTitleReadout(source);
    EXPECT_EQ(std::string(SDL_GetWindowTitle(window_)), composeTitleReadout(source));
}

TEST_F(DeveloperWindow, CameraMarksReachTheClipboardEvenWhenEmpty) {
    const char* marks = "Cam :1.,2.,3.  \nPnt :0.,0.,0.  \n \n";
    ASSERT_TRUE(copyTextToClipboard(marks));
    // SDL_GetClipboardText returns an allocated copy, which is freed with SDL_free after each
    // comparison.
    char* got = SDL_GetClipboardText();
    EXPECT_STREQ(got, marks);
    SDL_free(got);

    // An empty string still counts as a success, so the earlier clipboard text is replaced rather
    // than kept.
    ASSERT_TRUE(copyTextToClipboard(""));
    got = SDL_GetClipboardText();
    EXPECT_STREQ(got, "");
    SDL_free(got);
}

TEST_F(DeveloperWindow, HandOverPutsMarksOnTheClipboardInTheFileAndOnStderr) {
    tvtest::TempDir dir;
    const std::string marks = "Cam :1.,2.,3.  \nPnt :0.,0.,0.  \n \n";
    ::testing::internal::CaptureStderr();
    handOverCameraMarks(marks, dir.path().string());
    const std::string printed = ::testing::internal::GetCapturedStderr();
    char* got = SDL_GetClipboardText();
    EXPECT_EQ(std::string(got), marks);
    SDL_free(got);
    EXPECT_EQ(tvtest::readFile(dir.file(kCameraMarksName)), marks);
    EXPECT_NE(printed.find(marks), std::string::npos) << printed;
    // Besides the marks, stderr also names the full path of the file they were written to.
    EXPECT_NE(printed.find(dir.file(kCameraMarksName)), std::string::npos) << printed;

    // No marks: the clipboard is emptied as always, but no file and nothing on stderr.
    tvtest::TempDir empty;
    ::testing::internal::CaptureStderr();
    handOverCameraMarks("", empty.path().string());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    got = SDL_GetClipboardText();
    EXPECT_STREQ(got, "");
    SDL_free(got);
    EXPECT_FALSE(std::filesystem::exists(empty.file(kCameraMarksName)));
}

// A plain TEST has no fixture, so SDL is not initialised here and the copy must report failure.
TEST(DeveloperClipboard, FailsWithoutAVideoSystem) {
    EXPECT_FALSE(copyTextToClipboard("x"));
}

} // namespace
