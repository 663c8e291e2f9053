// A developer run of the whole program, headless, driven by synthetic window events.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/developer_aids.h"
#include "app/gl_window.h"
#include "app/main_loop.h"
#include "app/settings.h"
#include "platform/gpu_programs.h"
#include "platform/message_box.h"
#include "platform/platform.h"
#include "support/temp_dir.h"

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

TEST_F(DeveloperRun, FilesGoToTheStartingDirectoryAndOnlyWhenAsked) {
    tvtest::TempDir dir;
    std::filesystem::current_path(dir.path());
    scheduleMiddleClickThenClose();
    ASSERT_EQ(run({"--developer", "--no-music", "--load-report"}), 0);
    EXPECT_TRUE(std::filesystem::exists(dir.file(kLoadReportName)));
    EXPECT_FALSE(std::filesystem::exists(dir.file(kFrameRateLogName)));
    EXPECT_FALSE(std::filesystem::exists(std::string(TV_RUN_DIR) + "/" + kLoadReportName));
    EXPECT_FALSE(demoSettings.perfLogEnabled);
}

} // namespace
