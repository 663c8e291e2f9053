// The curl's growth: turn lengths from the frame seed, direction flips, and the two limits that
// stop it (4000 points, radius 0.5 after 25 turns); a paused frame adds nothing.
#include "math/random.h"
#include "scenes/twirl/curl_line.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Frames as the scene plays them: the frame seed, then two growth steps.
void growFrames(CurlLine& curl, double step, int frames) {
    for (int n = 0; n < frames; ++n) {
        seedRandom(24000);
        advanceCurl(curl, step);
        advanceCurl(curl, step);
    }
}

TEST(CurlLine, StopsAtFourThousandPointsOnShortSteps) {
    CurlLine curl;
    growFrames(curl, 0.001, 3000);
    EXPECT_EQ(curl.points.size(), 4000u);
    EXPECT_GT(curl.radius, 0.5);
    growFrames(curl, 0.001, 10);
    EXPECT_EQ(curl.points.size(), 4000u);
}

TEST(CurlLine, StopsAfterTwentyFiveTurnsWithEveryTurnFlippingSides) {
    CurlLine curl;
    growFrames(curl, 0.05, 2000);
    EXPECT_EQ(curl.turns, 25);
    EXPECT_LE(curl.radius, 0.5);
    EXPECT_LT(curl.points.size(), 4000u);
    const size_t grown = curl.points.size();
    growFrames(curl, 0.05, 10);
    EXPECT_EQ(curl.points.size(), grown) << "a finished curl grows no further";
    // The x coordinate tells the side: +0.1 on forward turns, -0.1 on backward ones; the last
    // point, appended as the 25th turn completes, already lies on the flipped side.
    int flips = 0;
    for (size_t k = 1; k < curl.points.size(); ++k) {
        const Vector3& p = curl.points[k];
        EXPECT_NEAR(std::fabs(p.x), 0.1f, 1e-6f);
        flips += (p.x > 0.0f) != (curl.points[k - 1].x > 0.0f) ? 1 : 0;
    }
    EXPECT_EQ(flips, 25);
    EXPECT_NEAR(std::hypot(curl.points[0].y, curl.points[0].z), 20.0, 1e-4);
}

TEST(CurlLine, TurnLengthsDependOnlyOnTheFrameSeedAndTheStep) {
    CurlLine a;
    CurlLine b;
    growFrames(a, 0.02, 400);
    randomInt(); // other draws between frames do not matter: every frame reseeds
    growFrames(b, 0.02, 400);
    ASSERT_EQ(a.points.size(), b.points.size());
    EXPECT_EQ(a.turns, b.turns);
    EXPECT_EQ(a.points.back().y, b.points.back().y);
}

TEST(CurlLine, PausedFramesAddNoPoints) {
    CurlLine curl;
    growFrames(curl, 0.02, 10);
    const size_t before = curl.points.size();
    const double angle = curl.angle;
    growFrames(curl, 0.0, 5);
    EXPECT_EQ(curl.points.size(), before);
    EXPECT_EQ(curl.angle, angle);
}

} // namespace
