// A developer run of the whole program, headless, driven by synthetic window events.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/developer_aids.h"
#include "app/gl_window.h"
#include "app/main_loop.h"
#include "app/settings.h"
#include "platform/gpu_programs.h"
#include "platform/keys.h"
#include "platform/message_box.h"
#include "platform/platform.h"
#include "support/temp_dir.h"
#include <unistd.h>

namespace {

class DeveloperRun : public ::testing::Test {
protected:
    void SetUp() override {
        startDir_ = std::filesystem::current_path();
        resetShellState();
        platformFaults() = PlatformFaults();
        platformClearScheduledEvents();
        clearQuitMessage();
        setMessageBoxResponder(
            [](const char*, const char*, MessageBoxStyle) { return MessageBoxAnswer::Ok; });
    }
    void TearDown() override {
        if (glWindow() != nullptr) {
            killGlWindow();
        }
        setMessageBoxResponder(nullptr);
        platformClearScheduledEvents();
        resetShellState();
        std::filesystem::current_path(startDir_);
    }

    static void scheduleMiddleClickThenClose() {
        SyntheticEvent click;
        click.kind = SyntheticKind::ButtonDown;
        click.button = MouseButton::Middle;
        click.x = 400;
        click.y = 300;
        platformScheduleEvent(2, click);
        SyntheticEvent close;
        close.kind = SyntheticKind::Close;
        platformScheduleEvent(5, close);
    }

    static int run(std::vector<const char*> args) {
        args.insert(args.begin(), "tessarvane");
        args.insert(args.end(), {"--data", TV_RUN_DIR});
        return runProgram(static_cast<int>(args.size()), args.data());
    }

    std::filesystem::path startDir_;
};

TEST_F(DeveloperRun, WritesBothFilesAndRecordsCameraMarks) {
    tvtest::TempDir dir;
    const std::string dirArg = dir.path().string();
    cameraMarkText = "left over from before initDemo";
    scheduleMiddleClickThenClose();
    ::testing::internal::CaptureStderr();
    const int code = run({"--developer", "--no-music", "--frame-log", "--load-report",
                          "--dev-files", dirArg.c_str()});
    const std::string errors = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(code, 0) << errors;

    // Effect parameters are checked, and the shipped effects give the checks nothing to report.
    EXPECT_TRUE(gpuParameterChecks());
    EXPECT_EQ(errors.find("GPU program"), std::string::npos) << errors;

    // The developer settings: no override, no dialog, a window, the preview, developer behaviour.
    EXPECT_FALSE(demoSettings.releaseBuild);
    EXPECT_EQ(demoSettings.runMode, -1);
    EXPECT_TRUE(demoSettings.developerMode);
    EXPECT_FALSE(demoSettings.fullscreen);
    EXPECT_FALSE(demoSettings.musicEnabled);
    EXPECT_DOUBLE_EQ(demoSettings.quitFadeRate, 100.8);

    const std::string log = tvtest::readFile(dir.file(kFrameRateLogName));
    EXPECT_EQ(log.rfind("4500\n", 0), 0u); // bins then hold the frames the run sampled
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1 + 3 * 4500);

    const std::string report = tvtest::readFile(dir.file(kLoadReportName));
    EXPECT_EQ(report.rfind("\n-- JPG LIST\n", 0), 0u) << report;
    EXPECT_NE(report.find("\nLoadtime :"), std::string::npos);
    EXPECT_NE(report.find("\nTotal sorted : "), std::string::npos);

    // initDemo emptied the text; the one middle click added one mark.
    EXPECT_EQ(cameraMarkText.rfind("Cam :", 0), 0u) << cameraMarkText;
    EXPECT_EQ(cameraMarkText.find("Pnt :"), cameraMarkText.rfind("Pnt :"));
    EXPECT_EQ(cameraMarkText.substr(cameraMarkText.size() - 5), "  \n \n");
}

// Escape ends a developer run at once; the marks outlive the window in the file and on stderr.
TEST_F(DeveloperRun, CameraMarksReachTheFileAndStderrWhenEscapeEndsTheRun) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A fixed folder: the death test's child runs this body again and must write where the
    // parent looks.
    const std::filesystem::path dir = std::filesystem::path(TV_BINARY_DIR) / "tests/camera-marks";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string dirArg = dir.string();
    EXPECT_EXIT(
        {
            alarm(60); // a run that ignores Escape fails by the alarm instead of hanging
            SyntheticEvent click;
            click.kind = SyntheticKind::ButtonDown;
            click.button = MouseButton::Middle;
            platformScheduleEvent(2, click);
            platformScheduleEvent(4, click);
            SyntheticEvent escape;
            escape.kind = SyntheticKind::KeyDown;
            escape.key = kKeyEscape;
            platformScheduleEvent(6, escape);
            std::exit(100 + run({"--developer", "--no-music", "--dev-files", dirArg.c_str()}));
        },
        ::testing::ExitedWithCode(0),
        "Camera marks \\(also on the clipboard and in \".*/camera marks\\.txt\"\\):\n"
        "Cam :.*\n"
        "Pnt :.*\n \n"
        "Cam :");
    const std::string marks = tvtest::readFile((dir / kCameraMarksName).string());
    std::filesystem::remove_all(dir);
    ASSERT_GE(marks.size(), 5u);
    EXPECT_EQ(marks.rfind("Cam :", 0), 0u) << marks;
    EXPECT_EQ(std::count(marks.begin(), marks.end(), 'C'), 2) << marks; // two marks
    EXPECT_EQ(marks.substr(marks.size() - 5), "  \n \n");
}

TEST_F(DeveloperRun, FilesGoToTheStartingDirectoryAndOnlyWhenAsked) {
    tvtest::TempDir dir;
    std::filesystem::current_path(dir.path());
    scheduleMiddleClickThenClose();
    ASSERT_EQ(run({"--developer", "--no-music", "--load-report"}), 0);
    EXPECT_TRUE(std::filesystem::exists(dir.file(kLoadReportName)));
    EXPECT_FALSE(std::filesystem::exists(dir.file(kFrameRateLogName)));
    EXPECT_FALSE(std::filesystem::exists(std::string(TV_RUN_DIR) + "/" + kLoadReportName));
    EXPECT_FALSE(demoSettings.perfLogEnabled);
    // Closing the window hands no marks over: that happens at the end of the quit fade only.
    EXPECT_FALSE(std::filesystem::exists(dir.file(kCameraMarksName)));
}

} // namespace
