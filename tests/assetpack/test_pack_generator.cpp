// tessarvane-assetgen as a tool: it writes every file the presentation loads, the same bytes on
// every run, only what is missing or stale, and never someone else's data.
#include "pack_support.h"

#include <set>
#include <sstream>

using namespace packtest;

namespace {

std::string generate(const fs::path& out, const std::string& options, int& status) {
    std::string output;
    // The exit status goes out through status; the merged output is the return value.
    status = runCommand(quoted(generator()) + " --out " + quoted(out) + " " + options, output);
    return output;
}

void writeBytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
    // trunc replaces any earlier content of the file.
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace

TEST(PackGenerator, ListsEveryJpegTheManifestNames) {
    REQUIRE_PACK();
    std::string output;
    ASSERT_EQ(runCommand(quoted(generator()) + " --list", output), 0) << output;
    std::set<std::string> listed;
    std::istringstream lines(output);
    // Each output line is taken as one listed path.
    for (std::string line; std::getline(lines, line);) {
        listed.insert(line);
    }
    for (const std::string& path : manifestTextures()) {
        EXPECT_TRUE(listed.count(path)) << path;
    }
    EXPECT_TRUE(listed.count(kMusicPath));
}

// A fresh run gives byte-identical textures and models to the pack the build wrote; two short
// tracks made separately are identical too.
TEST(PackGenerator, RunsAreDeterministic) {
    REQUIRE_PACK();
    const fs::path dir = scratchDir("deterministic");
    int status = 0;
    std::string out = generate(dir, "--only textures,models --quiet", status);
    ASSERT_EQ(status, 0) << out;
    int compared = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const fs::path rel = fs::relative(entry.path(), dir);
        // Entries whose relative path starts with a dot are left out of the comparison.
        if (entry.is_regular_file() && rel.string()[0] != '.') {
            EXPECT_TRUE(readBytes(entry.path()) == readBytes(runDir() / rel)) << rel;
            ++compared;
        }
    }
    // At least one file was compared for each manifest texture, so an empty output cannot pass.
    EXPECT_GE(compared, int(manifestTextures().size()));
    const fs::path a = scratchDir("music-a"), b = scratchDir("music-b");
    ASSERT_EQ((generate(a, "--only music --music-seconds 6 --quiet", status), status), 0);
    // The second track is made with --jobs 1, so the comparison shows that the job count does not
    // change the bytes.
    ASSERT_EQ((generate(b, "--only music --music-seconds 6 --jobs 1 --quiet", status), status), 0);
    const std::vector<uint8_t> first = readBytes(a / kMusicPath);
    EXPECT_GT(first.size(), 1000u);
    EXPECT_TRUE(first == readBytes(b / kMusicPath));
}

TEST(PackGenerator, RewritesOnlyWhatIsMissingOrStale) {
    REQUIRE_PACK();
    const fs::path dir = scratchDir("incremental");
    int status = 0;
    const std::string options = "--match o --only textures,music --music-seconds 4 --quiet";
    ASSERT_EQ((generate(dir, options, status), status), 0);

    std::string out = generate(dir, options, status);
    // The leading space keeps " 10 written" or " 20 written" from matching a count of 0.
    EXPECT_NE(out.find(" 0 written"), std::string::npos) << out;

    // The test relies on the --match o selection including rose.jpg; deleting it should make
    // exactly one file missing.
    fs::remove(dir / "textures/rose.jpg");
    out = generate(dir, options, status);
    EXPECT_NE(out.find(" 1 written"), std::string::npos) << out;
    EXPECT_TRUE(fs::exists(dir / "textures/rose.jpg"));

    // A different track length is a different recipe: the track is made again.
    out = generate(dir, "--only music --music-seconds 5 --quiet", status);
    EXPECT_NE(out.find(" 1 written"), std::string::npos) << out;
}

// Files the generator did not write (a user's own data) are kept unless --force is given.
TEST(PackGenerator, KeepsFilesItDidNotWrite) {
    REQUIRE_PACK();
    const fs::path dir = scratchDir("foreign");
    int status = 0;
    // The three bytes written below are not a generator file, so the run that follows must keep
    // them.
    ASSERT_EQ((generate(dir, "--match ea --only textures --quiet", status), status), 0);
    const std::vector<uint8_t> own = {0x5A, 0x3C, 0x11};
    writeBytes(dir / "textures/leaf.jpg", own);
    fs::create_directories(dir / "music");
    writeBytes(dir / kMusicPath, own);

    // Without --only, this run covers both the textures and the music track.
    std::string out = generate(dir, "--match ea --music-seconds 3", status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("keeping textures/leaf.jpg"), std::string::npos) << out;
    EXPECT_NE(out.find(std::string("keeping ") + kMusicPath), std::string::npos) << out;
    EXPECT_TRUE(readBytes(dir / "textures/leaf.jpg") == own);
    EXPECT_TRUE(readBytes(dir / kMusicPath) == own);

    // With --force, leaf.jpg is overwritten by the generated bytes, which match the build's pack.
    out = generate(dir, "--match ea --only textures --force --quiet", status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_TRUE(readBytes(dir / "textures/leaf.jpg") == readBytes(runDir() / "textures/leaf.jpg"));
}

TEST(PackGenerator, RejectsBadOptionsWithAMessage) {
    REQUIRE_PACK();
    struct Case {
        const char* args;
        const char* message;
    };
    const Case cases[] = {
        {"--only sounds", "unknown group 'sounds'"},
        {"--music-seconds -3", "--music-seconds wants"},
        {"--jobs 0", "--jobs wants"},
        {"--out", "--out needs a value"},
        {"--colour", "unknown option '--colour'"},
    };
    for (const Case& c : cases) {
        std::string output;
        // Every bad option must end with exit status 2 and the expected message in the merged
        // output.
        EXPECT_EQ(runCommand(quoted(generator()) + " " + c.args, output), 2) << c.args;
        EXPECT_NE(output.find(c.message), std::string::npos) << c.args << ": " << output;
    }
}
