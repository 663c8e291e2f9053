// Frame-rate log: bins of a tenth of a second, in-place smoothing and the file layout.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "app/developer_aids.h"
#include "support/temp_dir.h"

namespace {

TEST(FrameRateLog, SamplesLandInTheirTenthOrAreDropped) {
    tvtest::TempDir dir;
    DemoContext ctx;
    openFrameRateLog(ctx, dir.file(kFrameRateLogName), kFrameRateLogSeconds);
    ASSERT_EQ(ctx.logBins.size(), 4500u);
    EXPECT_DOUBLE_EQ(ctx.logBins[4499].time, 4499 * 0.1);

    recordFrameRate(ctx, 60.0, 449.95, 0);
    EXPECT_EQ(ctx.logBins[4499].value, 60.0);
    EXPECT_EQ(ctx.logBins[4499].time, 449.95);

    // The last sample of a tenth replaces the earlier one.
    recordFrameRate(ctx, 30.0, 12.31, 0);
    recordFrameRate(ctx, 40.0, 12.39, 2);
    EXPECT_EQ(ctx.logBins[123].value, 40.0);
    EXPECT_EQ(ctx.logBins[123].time, 12.39);
    EXPECT_EQ(ctx.logBins[123].flag, 2);

    // The frame driver's samples: a zero step counts as 0.00001 s.
    recordFrameStep(ctx, 0.0, 0.0);
    recordFrameStep(ctx, 0.02, 0.1);
    EXPECT_DOUBLE_EQ(ctx.logBins[0].value, 100000.0);
    EXPECT_DOUBLE_EQ(ctx.logBins[1].value, 50.0);

    const std::vector<FrameRateBin> before = ctx.logBins;
    for (double t : {450.0, 1e300, -0.05, -1.0, -1e300, std::nan("")}) {
        recordFrameRate(ctx, 99.0, t, 1);
    }
    for (size_t i = 0; i < before.size(); ++i) {
        ASSERT_EQ(ctx.logBins[i].value, before[i].value) << "bin " << i;
    }
}

TEST(FrameRateLog, SmoothingRunsInPlaceAndLeavesThreeBinsAtEachEnd) {
    // An impulse in bin 3 of 8: bins 3 and 4 are smoothed (3 .. N-4). Bin 4 already sees the
    // smoothed bin 3 (20), not the recorded 42; bin 5 would pick the impulse up if it were
    // smoothed, and the ends keep their recorded values.
    std::vector<FrameRateBin> bins(8);
    const double recorded[8] = {5, 0, 0, 42, 0, 0, 0, 9};
    for (int i = 0; i < 8; ++i) {
        bins[i].value = recorded[i];
    }
    smoothFrameRateBins(bins);
    const double expected[8] = {
        5, 0, 0, (2 * 5 + 20 * 42) / 42.0, (6 * ((2 * 5 + 20 * 42) / 42.0) + 2 * 9) / 42.0,
        0, 0, 9};
    for (int i = 0; i < 8; ++i) {
        EXPECT_DOUBLE_EQ(bins[i].value, expected[i]) << "bin " << i;
    }

    std::vector<FrameRateBin> tooShort(6); // 3 .. N-4 is empty
    tooShort[3].value = 42;
    smoothFrameRateBins(tooShort);
    EXPECT_EQ(tooShort[3].value, 42);
}

TEST(FrameRateLog, CloseWritesCountThenTimeValueFlagPerBin) {
    tvtest::TempDir dir;
    const std::string path = developerFilePath(dir.path().string(), kFrameRateLogName);
    DemoContext ctx;
    openFrameRateLog(ctx, path, 0.35); // trunc(3.5) = 3 bins
    recordFrameRate(ctx, 62.5, 0.15, 0);
    closeFrameRateLog(ctx);
    EXPECT_TRUE(ctx.logBins.empty());
    EXPECT_EQ(tvtest::readFile(dir.file("Project Tessarvane post 6.log")),
              "3\n0\n0\n0\n0.15\n62.5\n0\n0.2\n0\n0\n");
}

TEST(FrameRateLog, UnwritableDirectoryIsSilentlyMissing) {
    tvtest::TempDir dir;
    const std::string path = dir.file("no-such-dir/log");
    DemoContext ctx;
    openFrameRateLog(ctx, path, 1.0);
    recordFrameRate(ctx, 60.0, 0.5, 0);
    closeFrameRateLog(ctx);
    EXPECT_FALSE(std::filesystem::exists(path));
}

} // namespace
