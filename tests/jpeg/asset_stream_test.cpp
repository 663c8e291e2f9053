// AssetStream: block reads with in-place unscrambling, end-of-file and error stickiness.
#include "assets/asset_stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The file goes into gtest's temp folder and overwrites any file of that name; nothing here checks
// the stdio calls.
std::string writeTempFile(const char* name, const std::vector<uint8_t>& bytes) {
    std::string path = testing::TempDir() + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

// 7 is odd, so the first 256 values (3, 10, 17, …) are all distinct and a byte in the wrong place
// shows.
std::vector<uint8_t> sequence(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) {
        bytes[i] = uint8_t(i * 7 + 3);
    }
    return bytes;
}

TEST(AssetStream, UnscramblesBlocksAndReportsTheEndOfAnExactMultiple) {
    std::vector<uint8_t> plain = sequence(64);
    std::vector<uint8_t> stored = plain;
    // The bytes are stored as they would be on disk, scrambled with the asset mask; read must
    // unscramble them back to plain.
    scrambleBytes(stored.data(), stored.size(), assetScrambleMask);
    std::string path = writeTempFile("exact.bin", stored);

    AssetStream stream;
    ASSERT_TRUE(stream.open(path.c_str()));
    uint8_t buffer[32];
    bool eof = false;
    // read returns the byte count and reports the end through the eof out-parameter.
    ASSERT_EQ(stream.read(buffer, 32, eof), 32);
    EXPECT_FALSE(eof);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 32),
              std::vector<uint8_t>(plain.begin(), plain.begin() + 32));
    ASSERT_EQ(stream.read(buffer, 32, eof), 32);
    EXPECT_FALSE(eof) << "a read that ends exactly at the end of the file leaves the flag alone";
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 32),
              std::vector<uint8_t>(plain.begin() + 32, plain.end()));
    // Only the read that finds nothing left returns 0 and sets the flag.
    EXPECT_EQ(stream.read(buffer, 32, eof), 0);
    EXPECT_TRUE(eof);
    // The flag is cleared here, so the next check shows that read sets it again rather than
    // leaving it from before.
    eof = false;
    EXPECT_EQ(stream.read(buffer, 32, eof), 0);
    EXPECT_TRUE(eof) << "reads after the end keep reporting it";
}

TEST(AssetStream, ShortReadAtTheEndSetsTheFlag) {
    // The file is written unscrambled; only the count and flag are checked, not the bytes.
    std::string path = writeTempFile("short.bin", sequence(10));
    AssetStream stream;
    ASSERT_TRUE(stream.open(path.c_str()));
    uint8_t buffer[32];
    bool eof = false;
    EXPECT_EQ(stream.read(buffer, 32, eof), 10);
    EXPECT_TRUE(eof);
}

// A stream that was never opened returns -1, and a failed open leaves it that way without touching
// eof.
TEST(AssetStream, ClosedOrFailedOpenReadsFail) {
    AssetStream stream;
    uint8_t buffer[8];
    bool eof = false;
    EXPECT_EQ(stream.read(buffer, 8, eof), -1);
    EXPECT_FALSE(stream.open((testing::TempDir() + "does-not-exist.bin").c_str()));
    EXPECT_EQ(stream.read(buffer, 8, eof), -1);
    EXPECT_FALSE(eof);
}

TEST(AssetStream, ReadErrorSticksUntilReopened) {
    // A directory opens with stdio on Linux but every read of it fails.
    AssetStream stream;
    ASSERT_TRUE(stream.open(testing::TempDir().c_str()));
    uint8_t buffer[8];
    bool eof = false;
    EXPECT_EQ(stream.read(buffer, 8, eof), -1);
    // The second read still fails: the error persists across reads and never turns into eof.
    EXPECT_EQ(stream.read(buffer, 8, eof), -1);
    EXPECT_FALSE(eof);

    std::string path = writeTempFile("reopen.bin", sequence(4));
    // Opening again on the same object clears the error; the 4-byte file gives a short read of 4.
    ASSERT_TRUE(stream.open(path.c_str()));
    EXPECT_EQ(stream.read(buffer, 8, eof), 4);
}

TEST(AssetStream, ScramblingIsItsOwnInverse) {
    std::vector<uint8_t> bytes = sequence(300);
    std::vector<uint8_t> copy = bytes;
    // Applying the same mask twice must give back the input; the check in between shows the first
    // pass really changed the bytes.
    scrambleBytes(copy.data(), copy.size(), 0x5C);
    EXPECT_NE(copy, bytes);
    scrambleBytes(copy.data(), copy.size(), 0x5C);
    EXPECT_EQ(copy, bytes);
}

} // namespace
