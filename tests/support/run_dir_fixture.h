// A run directory of a test's own for runs of the built program: the build's data linked in,
// single files replaceable, a short track of its own.
#pragma once

#include "audio/music_player.h"

#include "support/ogg_tone.h"
#include "support/program_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace tvtest {

// A run directory of a test's own: every data folder of the build's run directory linked in,
// except the music (addTrack writes a short one). A folder can be swapped for a copy of links
// (ownFolder) so that single files in it can be replaced.
class RunDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("tv_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        runDir = root / "run";
        fs::create_directories(runDir);
        for (const auto& entry : fs::directory_iterator(runDirectory())) {
            if (entry.path().filename() != "music") {
                fs::create_directory_symlink(entry.path(), runDir / entry.path().filename());
            }
        }
    }
    void TearDown() override { fs::remove_all(root); }

    // A 3 s track whose spectrum changes every half second, under the presentation's file name.
    void addTrack() {
        fs::create_directories(runDir / "music");
        ASSERT_TRUE(tvtest::writeOggSignal(
            (runDir / kMusicFile).string(), kMusicRate, 1, kMusicRate * 3, [](int, long i) {
                const double f = 300.0 + 400.0 * double(i / (kMusicRate / 2));
                return float(0.5 * std::sin(6.283185307179586 * f * double(i) / kMusicRate));
            }));
    }

    // Replaces the link to data folder `name` by a folder of links to its files.
    void ownFolder(const std::string& name) {
        fs::remove_all(runDir / name);
        fs::create_directory(runDir / name);
        for (const auto& entry : fs::directory_iterator(fs::path(runDirectory()) / name)) {
            fs::create_symlink(entry.path(), runDir / name / entry.path().filename());
        }
    }
    // Puts `bytes` in place of data file `path` (relative to the run directory).
    void replaceData(const std::string& path, const std::vector<uint8_t>& bytes) {
        fs::remove(runDir / path);
        std::ofstream(runDir / path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::vector<uint8_t> buildData(const std::string& path) const {
        std::ifstream in(fs::path(runDirectory()) / path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    std::string data() const { return "--data " + runDir.string(); }
    // A path under the test's folder, as a string (a trailing '/' kept).
    std::string under(const std::string& relative) const { return (root / relative).string(); }

    fs::path root;
    fs::path runDir;
};

} // namespace tvtest
