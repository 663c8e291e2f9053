// Captures that go wrong, run as a careless user runs them: signals, a full disk, targets that
// cannot be written, ranges past the end, used folders. Nothing already there is lost, nothing
// half-written is left under a final name, and no failure ends as a success.
#include "support/run_dir_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using tvtest::ProgramRun;
using tvtest::runBuilt;

namespace {

bool haveFfmpeg() {
    return std::system("command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null") == 0;
}

std::string frameName(int index) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.png", index);
    return name;
}

// A PNG as the capture writes it, ending in its IEND chunk.
bool isWholePng(const fs::path& file) {
    const std::string bytes = tvtest::readText(file);
    static const std::string end("IEND\xae\x42\x60\x82", 8);
    return bytes.size() > 16 && bytes.compare(0, 4, "\x89PNG") == 0 &&
           bytes.compare(bytes.size() - end.size(), end.size(), end) == 0;
}

int videoFrames(const fs::path& video) {
    std::string out;
    const std::string command = "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                "stream=nb_read_frames -of csv=p=0 '" +
                                video.string() + "'";
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[64];
        while (std::fgets(buffer, sizeof buffer, p)) {
            out += buffer;
        }
        pclose(p);
    }
    return out.empty() ? -1 : std::atoi(out.c_str());
}

// N of "interrupted by SIGNAL at frame N of M", or -1.
int interruptedAtFrame(const std::string& output, const char* signal) {
    std::smatch match;
    const std::regex line(std::string("interrupted by ") + signal +
                          " at frame ([0-9]+) of ([0-9]+)");
    return std::regex_search(output, match, line) ? std::stoi(match[1]) : -1;
}

class CaptureFailures : public tvtest::RunDirTest {};

// A signal to a running capture ends it in order with 128 + the signal's number: the frames
// written are whole and said to be, a video is finished up to its last whole frame beside the
// target, and no temporary file nor encoder is left behind.
TEST_F(CaptureFailures, SignalsEndACaptureInOrderWithTheirExitCodes) {
    struct Case {
        int signal;
        const char* name;
        const char* target; // under the test's folder
        int code;
    };
    for (const Case& c :
         {Case{SIGINT, "SIGINT", "frames/", 130}, Case{SIGTERM, "SIGTERM", "film.mp4", 143},
          Case{SIGHUP, "SIGHUP", "film.mkv", 129}}) {
        SCOPED_TRACE(c.name);
        const bool video = c.target[std::strlen(c.target) - 1] != '/';
        if (video && !haveFfmpeg()) {
            std::printf("skipping the %s case: ffmpeg/ffprobe not installed\n", c.name);
            continue;
        }
        const fs::path out = root / "out";
        fs::create_directories(out);
        const fs::path target = out / c.target;
        tvtest::StartedProgram program = tvtest::startBuilt(
            data() + " --no-music --scene logo --fps 5 --to 50 --capture " + target.string(),
            root / "output.txt");
        // A few frames on their way: PNG files, or the encoder's output begun.
        const fs::path encoded = target.string() + ".video.mkv";
        ASSERT_TRUE(tvtest::waitUntil(
            [&] { return video ? fs::exists(encoded) : fs::exists(target / frameName(2)); }, 60))
            << program.output();
        ASSERT_EQ(::kill(program.pid, c.signal), 0);
        const ProgramRun run = program.finish();
        EXPECT_EQ(run.code, c.code) << run.output;
        const int frames = interruptedAtFrame(run.output, c.name);
        EXPECT_GE(frames, 1) << run.output;
        EXPECT_NE(run.output.find(" of 250"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("frames written to"), std::string::npos) << run.output;
        if (video) {
            const std::string extension = fs::path(c.target).extension().string();
            const fs::path partial = out / ("film.partial" + extension);
            EXPECT_EQ(tvtest::filesIn(out), std::vector<std::string>{partial.filename().string()});
            EXPECT_EQ(videoFrames(partial), frames);
            EXPECT_NE(run.output.find("kept, with their sound, in " + partial.string()),
                      std::string::npos)
                << run.output;
        } else {
            std::vector<std::string> expected;
            for (int i = 0; i < frames; ++i) {
                expected.push_back(frameName(i));
                EXPECT_TRUE(isWholePng(target / frameName(i))) << frameName(i);
            }
            EXPECT_EQ(tvtest::filesIn(target), expected);
        }
        EXPECT_TRUE(tvtest::processesMentioning(out.string()).empty());
        fs::remove_all(out);
    }
}

// Interrupted before the first frame -- while loading or during the run-up to --from -- nothing
// is written and nothing is left, not even the folder the run made.
TEST_F(CaptureFailures, SignalBeforeTheFirstFrameLeavesNothing) {
    struct Case {
        const char* args;
        const char* waitFor; // in the output; empty: a moment after the start
    };
    for (const Case& c : {Case{"--scene logo --from 50 --fps 2", "running up to 50.00 s"},
                          Case{"--from 100 --fps 2", ""}}) {
        SCOPED_TRACE(c.args);
        const fs::path frames = root / "new" / "frames";
        tvtest::StartedProgram program = tvtest::startBuilt(
            data() + " --no-music " + c.args + " --capture " + frames.string() + "/",
            root / "output.txt");
        if (*c.waitFor) {
            ASSERT_TRUE(tvtest::waitUntil(
                [&] { return program.output().find(c.waitFor) != std::string::npos; }, 60));
        } else {
            ASSERT_TRUE(tvtest::waitUntil([&] { return fs::exists(frames); }, 30));
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        ASSERT_EQ(::kill(program.pid, SIGTERM), 0);
        const ProgramRun run = program.finish(60);
        EXPECT_EQ(run.code, 143) << run.output;
        EXPECT_NE(run.output.find("interrupted by SIGTERM"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("nothing was written"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("no frame was captured"), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(root / "new"));
    }
}

// Where the capture cannot be written is found before anything is rendered, with what is wrong.
TEST_F(CaptureFailures, TargetsAreCheckedBeforeAnythingIsRendered) {
    std::ofstream(root / "afile") << "x";
    fs::create_directory(root / "adir.mp4");
    tvtest::TmpfsMount readOnly(root / "ro", 1 << 20, true);
    tvtest::TmpfsMount nearlyFull(root / "full", 1 << 20);
    struct Case {
        std::string args;
        std::string message;
        bool needsMount;
    };
    const std::string r = root.string();
    for (const Case& c : {
             Case{"--capture " + r + "/afile/frames/", r + "/afile is a file, not a folder", false},
             Case{"--capture " + r + "/afile/v.mp4", r + "/afile is a file, not a folder", false},
             Case{"--capture " + r + "/none/v.mp4", "the folder " + r + "/none/ does not exist",
                  false},
             Case{"--capture " + r + "/adir.mp4", r + "/adir.mp4 is a folder", false},
             Case{"--capture " + r + "/" + std::string(252, 'n') + ".mp4",
                  "is 256 bytes long; names may have at most 255", false},
             Case{"--scene moon --fps 1 --from 475 --to 100000 --capture " + r + "/m/",
                  "--from 475 s is past the end of the moon scene (167.40 s)", false},
             Case{"--capture " + r + "/ro/v.mkv", "cannot create files in " + r + "/ro/", true},
             Case{"--capture " + r + "/full/frames/", "only 1.0 MB free in " + r + "/full/frames/",
                  true},
         }) {
        SCOPED_TRACE(c.args);
        if (c.needsMount && !(readOnly.mounted() && nearlyFull.mounted())) {
            std::printf("skipping a case: %s\n", readOnly.problem.c_str());
            continue;
        }
        const ProgramRun run = runBuilt("", data() + " --no-music " + c.args);
        EXPECT_EQ(run.code, 1) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("starts at"), std::string::npos) << "rendered: " << run.output;
    }
    EXPECT_FALSE(fs::exists(root / "m"));
    EXPECT_TRUE(tvtest::filesIn(root / "full").empty());
}

// A long but legal name captures: the files made on the way take shorter names beside it.
TEST_F(CaptureFailures, ALongLegalNameCaptures) {
    if (!haveFfmpeg()) {
        GTEST_SKIP() << "ffmpeg/ffprobe not installed";
    }
    const fs::path video = root / (std::string(245, 'v') + ".mp4"); // 249 bytes
    const ProgramRun run = runBuilt(
        "", data() + " --no-music --scene logo --fps 2 --to 1 --capture " + video.string());
    EXPECT_EQ(run.code, 0) << run.output;
    EXPECT_EQ(videoFrames(video), 2);
    EXPECT_EQ(tvtest::filesIn(root), (std::vector<std::string>{"run", video.filename().string()}));
}

// A disk too full to add the sound to the encoded video leaves the file that was there and keeps
// the encoded video, and says where.
TEST_F(CaptureFailures, AFullDiskLosesNothingWhenTheSoundCannotBeAdded) {
    if (!haveFfmpeg()) {
        GTEST_SKIP() << "ffmpeg/ffprobe not installed";
    }
    const std::string range = " --no-music --scene logo --fps 2 --to 20";
    const ProgramRun reference = runBuilt("", data() + range + " --capture " + under("ref.mp4"));
    ASSERT_EQ(reference.code, 0) << reference.output;
    ASSERT_EQ(videoFrames(root / "ref.mp4"), 40);

    // Room for the old file, the encoded video and its sound as a WAV file, and half the video
    // again: not enough for the video with its sound.
    const uint64_t video = fs::file_size(root / "ref.mp4");
    const uint64_t wav = 20 * 44100 * 2 + 44;
    const std::string old(64 * 1024, 'o');
    tvtest::TmpfsMount small(root / "small", old.size() + video + wav + video / 2);
    if (!small.mounted()) {
        GTEST_SKIP() << small.problem;
    }
    std::ofstream(root / "small" / "a.mp4", std::ios::binary) << old;
    const ProgramRun run = runBuilt("", data() + range + " --capture " + under("small/a.mp4"));
    EXPECT_EQ(run.code, 1) << run.output;
    EXPECT_EQ(tvtest::readText(root / "small" / "a.mp4"), old);
    EXPECT_NE(run.output.find("could not add the sound to the video"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(under("small/a.mp4") +
                              " was not touched, and the video without sound is kept in " +
                              under("small/a.mp4.video.mkv")),
              std::string::npos)
        << run.output;
    EXPECT_EQ(videoFrames(root / "small" / "a.mp4.video.mkv"), 40);
    EXPECT_EQ(tvtest::filesIn(root / "small"),
              (std::vector<std::string>{"a.mp4", "a.mp4.video.mkv"}));
}

// Every frame file a full disk (here: a file size limit) refuses is left out whole: no frame is
// half-written under its name, and a folder the run made and left empty goes again.
TEST_F(CaptureFailures, AFullDiskLeavesNoHalfWrittenFrame) {
    const fs::path frames = root / "new" / "frames";
    const ProgramRun run = tvtest::runWithFileLimit(
        tvtest::headlessCommand("", tvtest::programPath(),
                                data() + " --no-music --scene logo --fps 5 --to 1 --capture " +
                                    frames.string() + "/"),
        root / "output.txt", 100 * 1024);
    EXPECT_EQ(run.code, 1) << run.output;
    EXPECT_NE(
        run.output.find("cannot write " + (frames / frameName(0)).string() + " (File too large)"),
        std::string::npos)
        << run.output;
    EXPECT_FALSE(fs::exists(root / "new"))
        << "left: " << ::testing::PrintToString(tvtest::filesIn(frames));
}

// A start-up failure (a missing texture) in a capture: the box and a line that says what is
// wrong with the file, exit code 1, and no empty folder made for the frames.
TEST_F(CaptureFailures, FailedStartUpLeavesNoFolder) {
    ownFolder("textures");
    fs::remove(runDir / "textures" / "gradient13.jpg");
    const ProgramRun run =
        runBuilt("", data() + " --no-music --scene logo --to 1 --capture " + under("new/frames/"));
    EXPECT_EQ(run.code, 1) << run.output;
    EXPECT_NE(run.output.find("tessarvane: textures/gradient13.jpg: missing"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("[Jpg]\ntextures/gradient13.jpg"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(root / "new"));
}

// A range past the end of the track stops where the track does, and says so.
TEST_F(CaptureFailures, ToPastTheTrackStopsAtItsEnd) {
    addTrack(); // 3 s
    const ProgramRun run =
        runBuilt("", data() + " --scene logo --fps 2 --to 100000 --capture " + under("frames/"));
    EXPECT_EQ(run.code, 0) << run.output;
    EXPECT_NE(run.output.find("--to 100000 s is past the end of the music track (3.00 s); the "
                              "capture stops there"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(tvtest::filesIn(root / "frames").size(), 7u); // 0.5 .. 3.5 s, as without --to
}

// Old frames in the capture folder are named: how many there are, and which ones stay beside
// the new ones.
TEST_F(CaptureFailures, AUsedFolderIsNamedWithTheFramesLeftOver) {
    fs::create_directories(root / "frames");
    for (int i = 0; i < 10; ++i) {
        std::ofstream(root / "frames" / frameName(i)) << "old";
    }
    const ProgramRun run = runBuilt(
        "", data() + " --no-music --scene logo --fps 10 --to 0.3 --capture " + under("frames/"));
    EXPECT_EQ(run.code, 0) << run.output;
    EXPECT_NE(run.output.find(under("frames/") + " already holds 10 frame files from an earlier "
                                                 "capture"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(under("frames/") + " also holds 7 older frames from frame-000003.png "
                                                 "on"),
              std::string::npos)
        << run.output;
}

} // namespace
