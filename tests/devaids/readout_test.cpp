// Title readout, camera-mark text and the g6 number format they share.
#include <gtest/gtest.h>

#include "app/developer_aids.h"

namespace {

TEST(FormatG6, SixSignificantDigitsAlwaysWithAPoint) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {100.0, "100."},       {0.0, "0."},
        {-3.0, "-3."},         {0.25, "0.25"},
        {-0.0175, "-0.0175"},  {3.14159265, "3.14159"},
        {999999.0, "999999."}, {1234567.0, "1.23457e+06"},
        {1e10, "1.e+10"},      {1e-5, "1.e-05"},
        {0.0001, "0.0001"},
    };
    // Each case follows %g with six significant digits, dropping trailing zeros but keeping the
    // point. 1234567 switches to exponent form, and 0.0001 stays fixed while 1e-5 does not.
    for (const auto& c : cases) {
        EXPECT_EQ(formatG6(c.value), c.text) << c.value;
    }
}

FrameInputs cameraInputs() {
    FrameInputs in;
    in.lookX = 1.5;
    in.lookY = -2.0;
    in.wheel = 0.2;
    in.freeX = 7.0;
    in.freeY = 8.25;
    in.freeZ = -9.0;
    return in;
}

TEST(TitleReadout, LabelsAndValuesAtTheirColumns) {
    const FrameInputs in = cameraInputs();
    TitleReadoutSource source;
    source.inputs = &in;
    source.presentationTime = 46.5;
    source.fpsFrames = 90;
    source.fpsAccum = 1.5;
    source.aux = 100.0;

    // Six fields start every 20 columns in a line of 105 spaces. Fps is 90 frames over 1.5 s,
    // which gives 60. Aux:100. needs 8 columns from column 100, so the line grows to 108.
    std::string expected(105, ' ');
    auto put = [&](size_t col, const std::string& s) { expected.replace(col, s.size(), s); };
    put(0, "X: 1.5");
    put(20, "Y: -2.");
    put(40, "Z: 0.2");
    put(60, "Time:46.5");
    put(80, "Fps:60.");
    expected.replace(100, 5, "Aux:100."); // the last value grows the line past 105
    EXPECT_EQ(composeTitleReadout(source), expected);
    EXPECT_EQ(expected.size(), 108u);
}

TEST(TitleReadout, LeftButtonShowsTheFreeCamera) {
    const FrameInputs in = cameraInputs();
    TitleReadoutSource source;
    source.inputs = &in;
    source.leftButtonDown = true;
    const std::string line = composeTitleReadout(source);
    // The left button swaps in freeX, freeY and freeZ. Each value follows its 3-character label
    // and is padded with spaces.
    EXPECT_EQ(line.substr(3, 3), "7. ");
    EXPECT_EQ(line.substr(23, 5), "8.25 ");
    EXPECT_EQ(line.substr(43, 4), "-9. ");
}

TEST(TitleReadout, FrameRateWindowIsNeverDividedByLessThanAHundredth) {
    TitleReadoutSource source;
    source.fpsFrames = 3;
    source.fpsAccum = 0.0; // just reset: 3 / 0.01
    EXPECT_EQ(composeTitleReadout(source).substr(80, 8), "Fps:300.");
}

// Each mark is a Cam line of lookX, lookY and wheel and a Pnt line of freeX, freeY and freeZ, both
// ending in two spaces. A line holding one space follows them.
TEST(CameraMarks, EachClickAppendsCamAndPntLines) {
    std::string text;
    FrameInputs in = cameraInputs();
    appendCameraMark(text, in);
    in.lookX = 0.0;
    appendCameraMark(text, in);
    EXPECT_EQ(text, "Cam :1.5,-2.,0.2  \nPnt :7.,8.25,-9.  \n \n"
                    "Cam :0.,-2.,0.2  \nPnt :7.,8.25,-9.  \n \n");
}

// recordCameraMark works on the globals frameInputs and cameraMarkText. The test therefore swaps
// in its own inputs, restores them afterwards and clears the text on both sides, so nothing is
// left for other tests.
TEST(CameraMarks, RecordUsesTheGlobalInputs) {
    cameraMarkText.clear();
    const FrameInputs saved = frameInputs;
    frameInputs = cameraInputs();
    recordCameraMark();
    frameInputs = saved;
    EXPECT_EQ(cameraMarkText, "Cam :1.5,-2.,0.2  \nPnt :7.,8.25,-9.  \n \n");
    cameraMarkText.clear();
}

} // namespace
