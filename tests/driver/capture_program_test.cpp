// The built program in capture mode and its music start-up exits, run as a user runs it: a run
// directory that borrows the build's data and holds a short generated track of its own.
#include "app/command_line.h"
#include "app/main_loop.h"
#include "app/settings.h"
#include "audio/music_player.h"
#include "driver/frame_driver.h"
#include "framework/scene_schedule.h"
#include "platform/audio.h"
#include "platform/platform.h"

#include "support/run_dir_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using tvtest::ProgramRun;
using tvtest::runBuilt;

std::vector<char> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

std::string frameName(int index) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.png", index);
    return name;
}

size_t countFiles(const fs::path& dir) {
    size_t n = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        n += entry.is_regular_file() ? 1 : 0;
    }
    return n;
}

std::string commandOutput(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return out;
    }
    std::array<char, 256> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        out.append(buffer.data(), n);
    }
    pclose(pipe);
    return out;
}

class CaptureProgram : public tvtest::RunDirTest {};

TEST_F(CaptureProgram, SameRangeGivesByteIdenticalFramesAndFromSkipsOnlyTheReading) {
    addTrack();
    const std::string range = " --fps 10 --to 0.6";
    ProgramRun a = runBuilt("", data() + " --capture " + (root / "a").string() + "/" + range);
    ASSERT_EQ(a.code, 0) << a.output;
    ProgramRun b = runBuilt("", data() + " --capture " + (root / "b").string() + "/" + range);
    ASSERT_EQ(b.code, 0) << b.output;
    ProgramRun c =
        runBuilt("", data() + " --capture " + (root / "c").string() + "/" + range + " --from 0.3");
    ASSERT_EQ(c.code, 0) << c.output;

    // Frames show 0.1 s .. 0.6 s: 6 of them from 0, and 0.3 s .. 0.6 s (4) from 0.3.
    EXPECT_EQ(countFiles(root / "a"), 6u);
    EXPECT_EQ(countFiles(root / "c"), 4u) << c.output;
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const std::vector<char> frame = readFile(root / "a" / frameName(i));
        ASSERT_GT(frame.size(), 8u);
        EXPECT_EQ(frame, readFile(root / "b" / frameName(i)));
    }
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(readFile(root / "c" / frameName(i)), readFile(root / "a" / frameName(i + 2)));
    }
    EXPECT_NE(a.output.find("capture: 6 frames written to " + (root / "a").string() + "/"),
              std::string::npos)
        << a.output;
}

TEST_F(CaptureProgram, VideoHoldsAPictureAndTheTracksMatchingAudio) {
    if (std::system("command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null") != 0) {
        GTEST_SKIP() << "ffmpeg/ffprobe not installed";
    }
    addTrack();
    const fs::path video = root / "out.mp4";
    ProgramRun run =
        runBuilt("", data() + " --capture " + video.string() + " --fps 10 --from 0.5 --to 1.5");
    ASSERT_EQ(run.code, 0) << run.output;
    // 11 frames (0.5 s .. 1.5 s) at 10 fps: 1.1 s of picture and of sound. (An mp4 with chapters
    // also holds a text stream for them.)
    std::vector<double> durations;
    for (const char* stream : {"v:0", "a:0"}) {
        const std::string duration =
            commandOutput(std::string("ffprobe -v error -select_streams ") + stream +
                          " -show_entries stream=duration -of csv=p=0 " + video.string());
        ASSERT_FALSE(duration.empty()) << stream;
        durations.push_back(std::atof(duration.c_str()));
    }
    const std::string streams =
        "video and audio: " + std::to_string(durations[0]) + ", " + std::to_string(durations[1]);
    for (double d : durations) {
        EXPECT_NEAR(d, 1.1, 0.05) << streams;
    }
}

// A video of the presentation lists one chapter per scene, from the frame the scene starts in.
TEST_F(CaptureProgram, VideoListsAChapterPerScene) {
    if (std::system("command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null") != 0) {
        GTEST_SKIP() << "ffmpeg/ffprobe not installed";
    }
    const fs::path video = root / "film.mkv";
    ProgramRun run = runBuilt("", data() + " --no-music --capture " + video.string() +
                                      " --fps 2 --from 45 --to 47");
    ASSERT_EQ(run.code, 0) << run.output;
    const std::string chapters =
        commandOutput("ffprobe -v error -show_chapters -of csv=p=0 " + video.string() + " 2>&1");
    // Per chapter: id, time base, start, start time, end, end time, title.
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(chapters);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ',');) {
            fields.push_back(cell);
        }
        if (fields.size() == 7) {
            rows.push_back(fields);
        }
    }
    ASSERT_EQ(rows.size(), 2u) << chapters;
    EXPECT_EQ(rows[0][6], "Logo");
    EXPECT_DOUBLE_EQ(std::atof(rows[0][3].c_str()), 0.0);
    EXPECT_EQ(rows[1][6], "Island");
    // The logo hands over at 46.0 s, in the frame at 46.0 or 46.5 of this 2 fps capture from 45.
    const double islandStart = std::atof(rows[1][3].c_str());
    EXPECT_GE(islandStart, 1.0) << chapters;
    EXPECT_LE(islandStart, 1.5) << chapters;
    EXPECT_DOUBLE_EQ(std::atof(rows[1][5].c_str()), 2.5) << chapters;
}

TEST_F(CaptureProgram, CaptureErrorsAreClearAndFail) {
    struct Case {
        std::string environment, args, message;
        int code;
    };
    const std::string folder = " --capture " + (root / "frames").string() + "/";
    for (const Case& c : {
             Case{"", data() + folder + " --to 0.1",
                  "the music track \"music//[zEPHiR and Morvandel] Solvenheart Tears.ogg\" is "
                  "missing",
                  1},
             Case{"PATH=/nonexistent",
                  data() + " --no-music --capture " + (root / "v.mp4").string(),
                  "ffmpeg was not found", 1},
             Case{"", data() + " --fps 20", "--fps, --from and --to need --capture PATH", 2},
             Case{"", data() + folder + " --fps 0", "--fps: expected a whole number", 2},
             Case{"", data() + folder + " --fps 0x10", "--fps: '0x10' is not a number", 2},
             Case{"", data() + " --capture " + (root / "x.avi").string(),
                  "neither a folder (ending in /) nor", 2},
             Case{"", data() + folder + " --scene lake",
                  "--scene needs one of logo, island, moon, twirl, water, shark, not 'lake'", 2},
         }) {
        SCOPED_TRACE(c.args);
        ProgramRun run = runBuilt(c.environment, c.args);
        EXPECT_EQ(run.code, c.code) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
    EXPECT_FALSE(fs::exists(root / "v.mp4"));
}

// Each scene alone, as --scene plays it: only it is loaded, the clock starts at its place in the
// schedule, the capture says when it starts, and no frame reports a GL error.
TEST_F(CaptureProgram, EverySceneCanBeCapturedAlone) {
    for (const SceneScheduleEntry& entry : kSceneSchedule) {
        SCOPED_TRACE(entry.name);
        const fs::path frames = root / entry.name;
        char range[64];
        std::snprintf(range, sizeof range, " --fps 2 --to %.2f", entry.firstActive + 1.0);
        ProgramRun run = runBuilt("", data() + " --no-music --scene " + entry.name + " --capture " +
                                          frames.string() + "/" + range);
        ASSERT_EQ(run.code, 0) << run.output;
        // Frames at start + 0.5 and start + 1.
        EXPECT_EQ(countFiles(frames), 2u) << run.output;
        char started[64];
        std::snprintf(started, sizeof started, "%s starts at %.2f s", entry.name,
                      entry.firstActive + 0.5);
        EXPECT_NE(run.output.find(started), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("OpenGL error"), std::string::npos) << run.output;
    }
}

// Without --to a capture always ends: a scene alone after its last frame, anything at the end of
// the track.
TEST_F(CaptureProgram, CaptureWithoutAnEndStopsAfterTheSceneOrTheTrack) {
    ProgramRun moon = runBuilt("", data() + " --no-music --scene moon --fps 1 --capture " +
                                       (root / "moon").string() + "/");
    ASSERT_EQ(moon.code, 0) << moon.output;
    EXPECT_NE(moon.output.find("moon ends at 16"), std::string::npos) << moon.output;
    // 113 .. 167 s or 168 s: the moon scene's 55 seconds.
    EXPECT_NEAR(double(countFiles(root / "moon")), 55.0, 1.0);

    addTrack(); // 3 s long
    ProgramRun full = runBuilt("", data() + " --fps 2 --capture " + (root / "full").string() + "/");
    ASSERT_EQ(full.code, 0) << full.output;
    // 0.5 .. 3.5 s: the first frame past the track ends it.
    EXPECT_EQ(countFiles(root / "full"), 7u) << full.output;
}

// A start-up failure in the middle of a capture (here a missing texture) is a failed capture: the
// encoder is stopped, its temporary file removed, and the exit code is 1.
TEST_F(CaptureProgram, StartUpFailureStopsTheCaptureAndFails) {
    if (std::system("command -v ffmpeg >/dev/null") != 0) {
        GTEST_SKIP() << "ffmpeg not installed";
    }
    fs::remove(runDir / "textures");
    fs::create_directory(runDir / "textures");
    for (const auto& entry : fs::directory_iterator(fs::path(TV_RUN_DIR) / "textures")) {
        if (entry.path().filename() != "gradient13.jpg") {
            fs::create_symlink(entry.path(), runDir / "textures" / entry.path().filename());
        }
    }
    const fs::path video = root / "cut.mp4";
    ProgramRun run = runBuilt("", data() + " --no-music --capture " + video.string() + " --to 1");
    EXPECT_EQ(run.code, 1) << run.output;
    EXPECT_NE(run.output.find("gradient13.jpg"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("capture: stopped early by a failure"), std::string::npos)
        << run.output;
    EXPECT_FALSE(fs::exists(video));
    EXPECT_FALSE(fs::exists(video.string() + ".video.mkv"));
}

// The music start-up failures, each with its box and exit code; with music off the sound system
// is never asked for anything, so a machine without audio still plays (here: captures).
TEST_F(CaptureProgram, MusicStartUpFailuresAndMusicOff) {
    ProgramRun missing = runBuilt("", data() + " --no-dialog --windowed");
    EXPECT_EQ(missing.code, 0) << missing.output;
    EXPECT_NE(missing.output.find("[Project effect 3. Brightfen !  ]\nProblem initializing FMod. "
                                  "\nNo sound file."),
              std::string::npos)
        << missing.output;

    addTrack();
    ProgramRun noDevice = runBuilt("SDL_AUDIODRIVER=nonesuch", data() + " --no-dialog --windowed");
    EXPECT_EQ(noDevice.code, 1) << noDevice.output;
    EXPECT_NE(noDevice.output.find("Problem initializing FMod. \nProgram will now exit."),
              std::string::npos)
        << noDevice.output;

    // A whole run with music off, in this process, closed after a few frames.
    const std::string dir = runDir.string();
    const char* argv[] = {"tessarvane", "--no-dialog", "--windowed",
                          "--no-music", "--data",      dir.c_str()};
    const fs::path startDir = fs::current_path();
    const int audioCallsBefore = audioCallCount();
    SyntheticEvent close;
    close.kind = SyntheticKind::Close;
    platformScheduleEvent(4, close);
    EXPECT_EQ(runProgram(6, argv), 0);
    EXPECT_GT(frameCounter, 2);
    EXPECT_EQ(audioCallCount(), audioCallsBefore);
    fs::current_path(startDir);
    resetShellState();
    resetFrameDriver();
}

} // namespace

namespace {

// The program enters its run directory before it plays: a relative capture path must still name
// a place beside where it was started.
TEST(CaptureCommandLine, RelativePathsAreTakenFromTheStartingDirectory) {
    const std::string here = fs::current_path().string();
    struct Case {
        std::string given, resolved;
    };
    for (const Case& c :
         {Case{"frames/", here + "/frames/"}, Case{"out/a.mp4", here + "/out/a.mp4"},
          Case{"/tmp/x/", "/tmp/x/"}, Case{"/tmp/v.mkv", "/tmp/v.mkv"}}) {
        CommandLine line;
        std::string error;
        const std::string given = c.given;
        const char* argv[] = {"tessarvane", "--capture", given.c_str(), "--fps", "25"};
        ASSERT_TRUE(parseCommandLine(5, argv, line, error)) << error;
        EXPECT_TRUE(line.capture);
        EXPECT_EQ(line.captureOptions.fps, 25);
        resolveCapturePath(line.captureOptions);
        EXPECT_EQ(line.captureOptions.path, c.resolved);
    }
}

} // namespace
