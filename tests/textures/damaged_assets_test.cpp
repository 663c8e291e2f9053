// Damaged data files in a run of the built program: each one is named on stderr once, with what
// is wrong with it, and the run goes on where the presentation goes on (a model leaves its slot
// empty or drawn as far as it reads, a cut-off picture or track is used as far as it goes) and
// stops with the presentation's own box where it stops.
#include "assets/asset_stream.h"

#include "support/run_dir_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tvtest::ProgramRun;

class DamagedAssets : public tvtest::RunDirTest {};

std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

// A scrambled model whose main chunk claims only its first 100 bytes: the chunk after that
// reaches past it.
std::vector<uint8_t> lyingModel(std::vector<uint8_t> bytes) {
    const uint32_t length = 100;
    for (int i = 0; i < 4; ++i) {
        bytes[2 + i] = uint8_t(length >> (8 * i)) ^ assetScrambleMask;
    }
    return bytes;
}

TEST_F(DamagedAssets, EachDamagedFileIsNamedOnceWithItsFault) {
    const std::string model = "meshes/lighttest.3ds";
    const std::string picture = "textures/gradient13.jpg";
    const std::string track = kMusicFile;
    struct Case {
        const char* what;
        bool music;
        std::function<void()> damage;
        int code;
        std::string line; // on stderr, once
    };
    const std::vector<Case> cases = {
        {"missing model", false, [&] { fs::remove(runDir / model); }, 0,
         "tessarvane: warning: " + model + ": missing; the scene draws without it"},
        {"cut-off model", false, [&] { replaceData(model, cut(buildData(model), 100)); }, 0,
         "tessarvane: warning: " + model + ": truncated at byte 100: the model claims"},
        {"lying chunk", false, [&] { replaceData(model, lyingModel(buildData(model))); }, 0,
         "past the end of its parent at byte 100; read as far as it goes"},
        {"cut-off picture", false,
         [&] { replaceData(picture, cut(buildData(picture), buildData(picture).size() / 2)); }, 0,
         "tessarvane: warning: " + picture + ": truncated at byte " +
             std::to_string(buildData(picture).size() / 2)},
        {"foreign picture", false,
         [&] {
             replaceData(picture, {'G', 'I', 'F', '8', '9'});
         },
         1, "tessarvane: " + picture + ": not a JPEG picture scrambled with mask"},
        {"foreign track", true,
         [&] { std::ofstream(runDir / track, std::ios::trunc) << "RIFF....WAVEfmt "; }, 1,
         "tessarvane: music: " + track + ": not an Ogg Vorbis file"},
        {"cut-off track", true,
         [&] {
             // Noise, so that the track spans many pages and keeps some when cut.
             uint32_t seed = 7;
             tvtest::writeOggSignal((runDir / track).string(), kMusicRate, 1, 2 * kMusicRate,
                                    [&](int, long) {
                                        seed = seed * 1664525u + 1013904223u;
                                        return float(seed >> 8) / float(1 << 24) - 0.5f;
                                    });
             fs::resize_file(runDir / track, fs::file_size(runDir / track) * 2 / 3);
         },
         0, "tessarvane: warning: " + track + ": truncated at byte "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ownFolder("meshes");
        ownFolder("textures");
        if (c.music) {
            addTrack();
        }
        c.damage();
        const ProgramRun run = tvtest::runBuilt(
            "", data() + (c.music ? "" : " --no-music") +
                    " --scene logo --fps 10 --to 0.1 --capture " + under("frames/"));
        EXPECT_EQ(run.code, c.code) << run.output;
        EXPECT_EQ(tvtest::occurrences(run.output, c.line), 1u) << run.output;
        fs::remove_all(root / "frames");
        fs::remove_all(runDir / "music");
    }
}

} // namespace
