// tessarvane-assets: scramble round trip and jpeg-decode output and error reporting.
#include "support/jpeg_reference.h"
#include "support/program_run.h"

#include "assets/asset_stream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

// This is the path of the built tool; SetUp skips every test when no file exists there.
const std::string tool = tvtest::programPath("tessarvane-assets");

// ctest runs the tests of this file in parallel processes: each test keeps its files apart.
std::string testFile(const std::string& name) {
    // With this prefix, a name of "plain.jpg" in a test called GreyscaleBecomesPgm becomes TempDir
    // + "GreyscaleBecomesPgm-plain.jpg".
    return testing::TempDir() + testing::UnitTest::GetInstance()->current_test_info()->name() +
           "-" + name;
}

int runTool(const std::string& arguments) {
    // The command runs through the shell, and stderr goes to a per-test file that the tests read
    // back afterwards.
    std::string command = tool + " " + arguments + " 2>" + testFile("stderr.txt");
    int status = std::system(command.c_str());
    // A tool killed by a signal gives -1 here, which fails every comparison against the exit codes
    // 0, 1 and 2.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readText(const std::string& path) {
    std::vector<uint8_t> bytes = jpegref::readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

class AssetTool : public testing::Test {
protected:
    void SetUp() override {
        struct stat info;
        // A tool that is not built skips the test instead of failing it.
        if (stat(tool.c_str(), &info) != 0) {
            GTEST_SKIP() << "tool not built: " << tool;
        }
    }
    // This is a file-name prefix, not a folder: dir + "x" names the file "<test name>-x" in the
    // temp folder.
    std::string dir = testFile("");
};

TEST_F(AssetTool, ScrambledJpegDecodesToTheSamePpmAsThePlainFile) {
    jpegref::Image img = jpegref::makePhotoImage(21, 13, 3);
    std::vector<uint8_t> jpeg = jpegref::encode(img);
    writeFile(dir + "plain.jpg", jpeg);
    ASSERT_EQ(runTool("scramble " + dir + "plain.jpg " + dir + "stored.jpg"), 0);
    std::vector<uint8_t> stored = jpegref::readFile(dir + "stored.jpg");
    // Scrambling keeps the size.
    ASSERT_EQ(stored.size(), jpeg.size());
    // A JPEG starts with the byte 0xFF, so this shows the mask is applied from the very first
    // byte.
    EXPECT_EQ(stored[0], uint8_t(0xFF ^ assetScrambleMask));

    ASSERT_EQ(runTool("jpeg-decode " + dir + "plain.jpg " + dir + "plain.ppm"), 0);
    // The plain and scrambled decodes must produce byte-identical PPM files.
    ASSERT_EQ(
        runTool("jpeg-decode " + dir + "stored.jpg " + dir + "stored.ppm --scrambled --scalar"), 0);
    std::string ppm = readText(dir + "plain.ppm");
    EXPECT_EQ(ppm, readText(dir + "stored.ppm"));
    std::string header = "P6\n21 13\n255\n";
    // The header is followed by 21 × 13 × 3 = 819 bytes of pixels.
    ASSERT_EQ(ppm.size(), header.size() + 21 * 13 * 3);
    EXPECT_EQ(ppm.substr(0, header.size()), header);

    // Unscrambling with the mask given explicitly must give back the original JPEG byte for byte.
    ASSERT_EQ(runTool("unscramble " + dir + "stored.jpg " + dir + "back.jpg --mask " +
                      std::to_string(assetScrambleMask)),
              0);
    EXPECT_EQ(jpegref::readFile(dir + "back.jpg"), jpeg);
}

TEST_F(AssetTool, GreyscaleBecomesPgm) {
    writeFile(dir + "grey.jpg", jpegref::encode(jpegref::makePhotoImage(5, 4, 1)));
    ASSERT_EQ(runTool("jpeg-decode " + dir + "grey.jpg " + dir + "grey.ppm"), 0);
    // A one-component image gives a P5 header; the last two of these 9 bytes are the start of the
    // 255 maxval.
    EXPECT_EQ(readText(dir + "grey.ppm").substr(0, 9), "P5\n5 4\n25");
}

TEST_F(AssetTool, DecoderErrorsAndBadArguments) {
    jpegref::EncodeOptions arithmetic;
    arithmetic.arithmetic = true;
    writeFile(dir + "ari.jpg", jpegref::encode(jpegref::makePhotoImage(8, 8, 3), arithmetic));
    // The tool refuses arithmetic-coded input with exit code 1 and exactly the message checked on
    // the next line.
    EXPECT_EQ(runTool("jpeg-decode " + dir + "ari.jpg " + dir + "ari.ppm"), 1);
    EXPECT_EQ(readText(testFile("stderr.txt")), "error -215 ArithmeticCodingUnsupported\n");
    // A missing input fails at run time with code 1, while a missing output argument or a mask
    // above one byte are usage errors with code 2.
    EXPECT_EQ(runTool("jpeg-decode " + dir + "missing.jpg " + dir + "x.ppm"), 1);
    EXPECT_EQ(runTool("jpeg-decode " + dir + "ari.jpg"), 2);
    EXPECT_EQ(runTool("scramble a b --mask 0x100"), 2);
}

// A folder where a file belongs is refused with a message (it used to abort the tool).
TEST_F(AssetTool, FolderAsInputIsRefused) {
    for (const char* command : {"scramble", "unscramble"}) {
        SCOPED_TRACE(command);
        // The temp folder itself is passed as the input; the tool must exit with 1, print the
        // message, and create no output.
        EXPECT_EQ(runTool(std::string(command) + " " + testing::TempDir() + " " + dir + "out"), 1);
        EXPECT_NE(readText(testFile("stderr.txt")).find("is a folder, not a file"),
                  std::string::npos);
        EXPECT_FALSE(tvtest::fileExists(dir + "out"));
    }
}

// Outputs appear whole or not at all: when writing fails (here a file size limit, as on a full
// disk) the file that was there stays as it was, and nothing half-written is left beside it.
TEST_F(AssetTool, AFailedWriteLeavesTheOldOutput) {
    // A folder of its own means filesIn lists only what this test and the tool put there.
    const std::string folder = dir + "limited/";
    std::filesystem::create_directories(folder);
    // The image is large enough that the decoded PPM alone (300 × 200 × 3 = 180000 bytes) passes
    // the 4096 limit.
    writeFile(folder + "in.jpg", jpegref::encode(jpegref::makePhotoImage(300, 200, 3)));
    for (const char* command : {"scramble", "jpeg-decode"}) {
        SCOPED_TRACE(command);
        // The old output is written again before each command, so each command is checked against
        // the same "old" content.
        writeFile(folder + "out", {'o', 'l', 'd'});
        const tvtest::ProgramRun run = tvtest::runWithFileLimit(
            tool + " " + command + " " + folder + "in.jpg " + folder + "out", dir + "stderr.txt",
            4096);
        EXPECT_EQ(run.code, 1) << run.output;
        EXPECT_NE(run.output.find(folder + "out was not changed"), std::string::npos) << run.output;
        EXPECT_EQ(readText(folder + "out"), "old");
        // Only the input and the untouched output remain, so the tool left no partial or temporary
        // file behind.
        EXPECT_EQ(tvtest::filesIn(folder), (std::vector<std::string>{"in.jpg", "out"}));
    }
}

} // namespace
