// The asset tool's exposure check over small captures made here: a folder of PNG frames as
// --capture DIR/ writes them, and a lossless video with a chapter, as --capture FILE writes one.
#include "driver/capture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 40;
constexpr int kHeight = 30;

// A frame whose first `paleRows` rows (of 30) are clipped pale, the next `blackRows` black and
// the rest mid grey.
std::vector<uint8_t> bandedFrame(int paleRows, int blackRows) {
    std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = &rgb[(size_t(y) * kWidth + x) * 3];
            if (y < paleRows) {
                p[0] = 255, p[1] = 252, p[2] = 140; // two channels at 250 or above
            } else if (y < paleRows + blackRows) {
                p[0] = 3, p[1] = 10, p[2] = 15;
            } else {
                p[0] = 255, p[1] = 128, p[2] = 60; // one channel clipped: not pale
            }
        }
    }
    return rgb;
}

class ExposureToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(tool)) {
            GTEST_SKIP() << "no " << tool;
        }
        if (std::system("ffmpeg -version > /dev/null 2>&1") != 0 ||
            std::system("ffprobe -version > /dev/null 2>&1") != 0) {
            GTEST_SKIP() << "exposure decodes through ffmpeg, which is not installed";
        }
        dir = fs::temp_directory_path() / ("tv_exposure_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "frames");
        // 30 %, 0 %, 60 % and 100 % pale; the second frame is half black.
        const int paleRows[] = {9, 0, 18, 30};
        const int blackRows[] = {0, 15, 0, 0};
        for (int i = 0; i < 4; ++i) {
            std::vector<uint8_t> png;
            encodePng(bandedFrame(paleRows[i], blackRows[i]).data(), kWidth, kHeight, png);
            char name[32];
            std::snprintf(name, sizeof name, "frame-%06d.png", i);
            std::ofstream(dir / "frames" / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        }
    }
    void TearDown() override {
        if (!dir.empty()) {
            fs::remove_all(dir);
        }
    }

    int run(const std::string& arguments, std::string& output) {
        const fs::path out = dir / "out.txt";
        const std::string command = tool + " exposure " + arguments + " >" + out.string() + " 2>&1";
        const int status = std::system(command.c_str());
        output = std::string((std::istreambuf_iterator<char>(std::ifstream(out).rdbuf())),
                             std::istreambuf_iterator<char>());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static bool has(const std::string& output, const std::string& text) {
        return output.find(text) != std::string::npos;
    }

    const std::string tool = std::string(TV_RUN_DIR) + "/tessarvane-assets";
    fs::path dir;
};

TEST_F(ExposureToolTest, FolderGivesSharesPerFrameSecondAndSceneAndTheFramesOverTheThreshold) {
    const std::string frames = (dir / "frames").string() + "/";
    std::string out;
    // Two frames a second from 112.8 s: frame 0 in second 112, 1-2 in 113, 3 in 114.
    ASSERT_EQ(run(frames + " --fps 2 --from 112.8", out), 0) << out;
    EXPECT_TRUE(
        has(out, "frame-000001.png     113.30 s  moon     0.50  pale   0.0 %  black  50.0 %"))
        << out;
    EXPECT_TRUE(
        has(out, "frame-000003.png     114.30 s  moon     1.50  pale 100.0 %  black   0.0 %"))
        << out;
    EXPECT_TRUE(has(out, "   112 s  pale  30.0 % (most  30.0 %)  black   0.0 %")) << out;
    EXPECT_TRUE(has(out, "   113 s  pale  30.0 % (most  60.0 %)  black  25.0 %")) << out;
    EXPECT_TRUE(has(out, "moon       pale  47.5 % (most 100.0 %)")) << out;
    // Over 30 %: exactly the last two (the first is at 30 %, not over it).
    const std::string listed = out.substr(out.find("frames over 30 % pale:"));
    EXPECT_FALSE(has(listed, "frame-000000.png")) << out;
    EXPECT_TRUE(has(listed, "frame-000002.png")) << out;
    EXPECT_TRUE(has(listed, "frame-000003.png")) << out;

    // --max-pale fails the run only when a frame read is over it; --every skips frames.
    EXPECT_EQ(run(frames + " --max-pale 99", out), 1) << out;
    EXPECT_EQ(run(frames + " --max-pale 100", out), 0) << out;
    EXPECT_EQ(run(frames + " --fps 1 --every 2 --max-pale 60", out), 0) << out;
    EXPECT_FALSE(has(out, "frame-000001.png")) << out;
    EXPECT_FALSE(has(out, "frame-000003.png")) << out;

    // --scene counts a --scene capture that runs past the next scene's start to its own scene.
    ASSERT_EQ(run(frames + " --fps 1 --from 111 --scene island", out), 0) << out;
    EXPECT_TRUE(has(out, "island     pale  47.5 %")) << out;
    EXPECT_FALSE(has(out, "moon ")) << out;
}

TEST_F(ExposureToolTest, VideoIsSampledAndItsChapterNamesTheScene) {
    const fs::path video = dir / "capture.mkv";
    std::ofstream(dir / "chapters.txt") << ";FFMETADATA1\n\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\n"
                                           "END=4000\ntitle=Twirl\n";
    const std::string make = "ffmpeg -v error -y -framerate 1 -i " + (dir / "frames").string() +
                             "/frame-%06d.png -i " + (dir / "chapters.txt").string() +
                             " -map 0 -map_chapters 1 -c:v ffv1 -pix_fmt bgr0 " + video.string();
    ASSERT_EQ(std::system(make.c_str()), 0);
    std::string out;
    ASSERT_EQ(run(video.string() + " --every 2 --from 167.4 --max-pale 60", out), 0) << out;
    EXPECT_TRUE(has(out, "frame 0              167.40 s  twirl    0.00  pale  30.0 %")) << out;
    EXPECT_TRUE(has(out, "frame 2              169.40 s  twirl    2.00  pale  60.0 %")) << out;
    EXPECT_FALSE(has(out, "frame 1 ")) << out;
    EXPECT_TRUE(has(out, "twirl      pale  45.0 %")) << out;
}

TEST_F(ExposureToolTest, BadInputIsRefusedWithAReason) {
    std::string out;
    EXPECT_EQ(run((dir / "none").string(), out), 2);
    EXPECT_TRUE(has(out, "does not exist")) << out;
    fs::create_directories(dir / "empty");
    EXPECT_EQ(run((dir / "empty").string(), out), 2);
    EXPECT_TRUE(has(out, "holds no PNG frames")) << out;
    std::ofstream(dir / "broken.mp4") << "not a video";
    EXPECT_EQ(run((dir / "broken.mp4").string(), out), 2);
    EXPECT_EQ(run((dir / "frames").string() + " --every -1", out), 2);
    EXPECT_EQ(run((dir / "frames").string() + " --scene nowhere", out), 2);
    EXPECT_TRUE(has(out, "logo, island")) << out;
    // A frame that is not a picture is reported and the others are still measured.
    std::ofstream(dir / "frames" / "frame-000001.png") << "not a picture";
    EXPECT_EQ(run((dir / "frames").string(), out), 0) << out;
    EXPECT_TRUE(has(out, "frame-000001.png: not a readable PNG frame")) << out;
    EXPECT_TRUE(has(out, "1 frames could not be read")) << out;
}

} // namespace
