/*
 * Tests Spline position and frame evaluation, arc-length resampling and the easing helpers against
 * expectations built in this file rather than read back from the spline. makeSpline fills a spline
 * through append. catmullRom and segment then evaluate one segment from four control indices
 * chosen by hand, so each case states which neighbours the spline must pick for a given parameter.
 * expectSame compares the three components with EXPECT_FLOAT_EQ, which allows a few units in the
 * last place. The resample tests measure spacing directly, or against arc length summed over many
 * small chords of the original curve.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "math/spline.h"

namespace {

// Points go in only through append, so the tests exercise the same path as code that adds points
// one at a time.
Spline makeSpline(const std::vector<Vector3>& pts, bool closed) {
    Spline s;
    s.closed = closed;
    for (const Vector3& p : pts) {
        s.append(p);
    }
    return s;
}

// Six points off any line, so every neighbour choice changes the result.
std::vector<Vector3> zigzag() {
    return {Vector3(0, 0, 0),  Vector3(1, 2, 0), Vector3(3, 1, 1),
            Vector3(4, 4, -1), Vector3(6, 2, 2), Vector3(7, 5, 0)};
}

// This is the Hermite form with tangents m1 and m2. At u = 0 it gives p1, and at u = 1 the terms
// cancel to p2. For example, p = 0, 1, 3, 4 at u = 0.5 gives m1 = m2 = 1.5 and 1 + 0.75 + 0.375 -
// 0.125 = 2. The sum is done in double and rounded to float once.
float catmullRom(float p0, float p1, float p2, float p3, double u) {
    const double m1 = (p2 - p0) / 2.0, m2 = (p3 - p1) / 2.0;
    return float(p1 + u * m1 + u * u * (3.0 * (p2 - p1) - 2.0 * m1 - m2) +
                 u * u * u * (2.0 * (p1 - p2) + m1 + m2));
}

// i1 and i2 are the segment's ends and i0 and i3 its outer neighbours. A repeated index models
// clamping at an open end, and a wrapped index models a closed loop.
Vector3 segment(const std::vector<Vector3>& p, int i0, int i1, int i2, int i3, double u) {
    return Vector3(catmullRom(p[i0].x, p[i1].x, p[i2].x, p[i3].x, u),
                   catmullRom(p[i0].y, p[i1].y, p[i2].y, p[i3].y, u),
                   catmullRom(p[i0].z, p[i1].z, p[i2].z, p[i3].z, u));
}

void expectSame(const Vector3& a, const Vector3& b, const char* what) {
    EXPECT_FLOAT_EQ(a.x, b.x) << what;
    EXPECT_FLOAT_EQ(a.y, b.y) << what;
    EXPECT_FLOAT_EQ(a.z, b.z) << what;
}

// At an integer t the fraction u is 0, so the result is p1 exactly whatever neighbours are chosen,
// for both open and closed splines.
TEST(SplinePoint, PassesThroughControlPoints) {
    const auto pts = zigzag();
    for (bool closed : {true, false}) {
        const Spline s = makeSpline(pts, closed);
        for (int i = 0; i < 6; ++i) {
            expectSame(s.point(i), pts[i], closed ? "closed" : "open");
        }
    }
}

TEST(SplinePoint, NeighbourSelectionAcrossTheCurve) {
    const auto p = zigzag(); // N = 6
    const Spline closed = makeSpline(p, true);
    const Spline open = makeSpline(p, false);
    struct Case {
        const Spline* spline;
        double t;
        Vector3 expected;
        const char* what;
    };
    // The integer part of t picks i1 and the fraction is u. Closed splines take indices modulo 6:
    // t = -0.5 becomes 5.5, giving neighbours 4, 5, 0, 1, and t = 6.25 becomes 0.25. Open splines
    // clamp indices to 0..5, and outside [0, 6) they return the end point.
    const Case cases[] = {
        {&closed, 2.5, segment(p, 1, 2, 3, 4, 0.5), "interior"},
        {&open, 2.5, segment(p, 1, 2, 3, 4, 0.5), "interior, open"},
        {&closed, 0.25, segment(p, 5, 0, 1, 2, 0.25), "closed start wraps back"},
        {&closed, 4.5, segment(p, 3, 4, 5, 0, 0.5), "closed t = N - 1.5 wraps forward"},
        {&closed, 5.5, segment(p, 4, 5, 0, 1, 0.5), "closed last segment"},
        {&closed, -0.5, segment(p, 4, 5, 0, 1, 0.5), "closed negative t"},
        {&closed, 6.25, segment(p, 5, 0, 1, 2, 0.25), "closed t past N"},
        {&open, 0.25, segment(p, 0, 0, 1, 2, 0.25), "open start clamps"},
        {&open, 4.5, segment(p, 3, 4, 5, 5, 0.5), "open end clamps"},
        {&open, 5.5, segment(p, 4, 5, 5, 5, 0.5), "open beyond last point"},
        {&open, -0.5, p[0], "open before start"},
        {&open, 7.0, p[5], "open after end"},
    };
    for (const Case& c : cases) {
        expectSame(c.spline->point(c.t), c.expected, c.what);
    }
}

TEST(SplinePoint, TinyAndHugeParametersStayInBounds) {
    const Spline two = makeSpline({Vector3(0, 0, 0), Vector3(2, 0, 0)}, true);
    // On a two-point loop with i1 = 0, the index -1 wraps to 1 and 2 wraps to 0, so the neighbours
    // alternate 1, 0, 1, 0.
    expectSame(two.point(0.5), segment({Vector3(0, 0, 0), Vector3(2, 0, 0)}, 1, 0, 1, 0, 0.5),
               "two points");
    const Spline single = makeSpline({Vector3(3, 4, 5)}, true);
    expectSame(single.point(0.7), Vector3(3, 4, 5), "one point");
    const Spline closed = makeSpline(zigzag(), true);
    // The results are discarded. Only that each call returns is checked, including for NaN, whose
    // segment index is undefined.
    for (double t : {-1e12, 1e12, std::nan("")}) {
        closed.point(t); // must not read outside the points
    }
    expectSame(Spline().point(1.0), Vector3(), "empty");
}

// frame picks the closed neighbours even on an open spline: at t = 0.25 it uses 5, 0, 1, 2.
// Catmull-Rom is linear in its control points, so channels holding 2p and -p must give exactly 2
// and -1 times the position.
TEST(SplineFrame, AlwaysWrapsAndEvaluatesChannels) {
    const auto p = zigzag();
    Spline s = makeSpline(p, false);
    for (const Vector3& v : p) {
        s.second.push_back(scale(v, 2.0f));
        s.third.push_back(scale(v, -1.0f));
    }
    Vector3 pos, second, third;
    s.frame(0.25, &pos, &second, &third);
    expectSame(pos, segment(p, 5, 0, 1, 2, 0.25), "open spline still wraps");
    expectSame(second, scale(segment(p, 5, 0, 1, 2, 0.25), 2.0f), "second");
    expectSame(third, scale(segment(p, 5, 0, 1, 2, 0.25), -1.0f), "third");

    // The channels field limits which outputs are written. At t = 1.0, u is 0, so the second
    // channel must equal 2 * p[1] exactly.
    s.channels = 2;
    Vector3 untouched(9, 9, 9);
    s.frame(1.0, &pos, &second, &untouched);
    expectSame(untouched, Vector3(9, 9, 9), "third skipped at 2 channels");
    expectSame(second, scale(p[1], 2.0f), "second at 2 channels");
    s.channels = 1;
    second = Vector3(9, 9, 9);
    // A null third output is passed while channels is 1, and the test expects it not to be
    // dereferenced.
    s.frame(1.0, &pos, &second, nullptr);
    expectSame(second, Vector3(9, 9, 9), "second skipped at 1 channel");
}

TEST(SplineFrame, EmptyAndSingleSpline) {
    Vector3 a, b, c;
    Spline().frame(1.0, &a, &b, &c);
    for (const Vector3& v : {a, b, c}) {
        // On an empty spline the test expects (100, 0, 0) in all three outputs.
        expectSame(v, Vector3(100, 0, 0), "empty");
    }
    Spline single = makeSpline({Vector3(1, 2, 3)}, true);
    Vector3 kept(7, 7, 7);
    single.frame(0.0, &kept, nullptr, nullptr);
    expectSame(kept, Vector3(7, 7, 7), "one point writes nothing");
    // Channels shorter than the points are not read.
    Spline partial = makeSpline(zigzag(), true);
    partial.second.push_back(Vector3(1, 1, 1));
    Vector3 second(7, 7, 7);
    partial.frame(2.0, &kept, &second, nullptr);
    expectSame(second, Vector3(7, 7, 7), "short channel");
}

// The control gaps are 1, 4, 1, 4, 1. Equal steps in the parameter would therefore give gaps
// differing several-fold, while the 3% band around the first gap only passes when the spacing is
// even in arc length.
TEST(SplineResample, EvenArcLengthSpacing) {
    // An open polyline whose control points are unevenly spaced along x.
    Spline s = makeSpline({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(5, 0, 0), Vector3(6, 0, 0),
                           Vector3(10, 0, 0), Vector3(11, 0, 0)},
                          false);
    s.resample(20, 16);
    ASSERT_EQ(s.count, 20);
    ASSERT_EQ(s.points.size(), 20u);
    EXPECT_EQ(s.second.size(), 20u);
    EXPECT_EQ(s.third.size(), 20u);
    // After resampling, both channels are expected to be filled with copies of the points, and the
    // open flag is kept.
    EXPECT_EQ(s.channels, 3);
    EXPECT_FALSE(s.closed);
    std::vector<float> gaps;
    for (int i = 1; i < 20; ++i) {
        gaps.push_back(length(subtract(s.points[i], s.points[i - 1])));
        expectSame(s.second[i], s.points[i], "second copy");
        expectSame(s.third[i], s.points[i], "third copy");
    }
    for (float g : gaps) {
        EXPECT_NEAR(g, gaps[0], 0.03f * gaps[0]);
    }
    expectSame(s.points[0], Vector3(0, 0, 0), "starts at the first point");
}

// The resampled points against arc length measured independently with many small chords: on a
// closed square every twelfth of the way round lands between the resampler's chords, so a slip
// in the search, the interpolation or the order of the points moves them visibly.
TEST(SplineResample, PointsSitAtEqualArcLengthsInOrder) {
    const Spline original =
        makeSpline({Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(2, 2, 0), Vector3(0, 2, 0)}, true);
    Spline s = original;
    s.resample(12, 64);
    ASSERT_EQ(s.count, 12);

    // Each chord spans 4 / 40000 = 1e-4 of the parameter, so 10000 chords cover each segment and
    // the measured arc length is far finer than the resampler's.
    const int fine = 40000; // chords over the four segments
    std::vector<double> arc(fine + 1, 0.0);
    for (int k = 0; k < fine; ++k) {
        arc[k + 1] = arc[k] + length(subtract(original.point(4.0 * (k + 1) / fine),
                                              original.point(4.0 * k / fine)));
    }
    for (int i = 0; i < 12; ++i) {
        const double target = arc[fine] * i / 12.0;
        int k = 0;
        // This is a linear search for the first chord whose end reaches the target. For i = 0 the
        // target is 0, so k stays 0 and t is 0.
        while (arc[k + 1] < target) {
            ++k;
        }
        // The target is placed proportionally inside chord k and the chord index is mapped back to
        // the parameter range [0, 4).
        const double t = 4.0 * (k + (target - arc[k]) / (arc[k + 1] - arc[k])) / fine;
        const Vector3 expected = original.point(t);
        EXPECT_NEAR(s.points[i].x, expected.x, 2e-3) << i;
        EXPECT_NEAR(s.points[i].y, expected.y, 2e-3) << i;
    }
    // Every third point is a corner, in the original order.
    expectSame(s.points[3], Vector3(2, 0, 0), "second corner");
    // The four sides are congruent, so half the arc lands on the opposite corner (2, 2).
    EXPECT_NEAR(s.points[6].x, 2.0f, 1e-4f);
    EXPECT_NEAR(s.points[6].y, 2.0f, 1e-4f);
}

TEST(SplineResample, ZeroLengthChordsAndTooFewPoints) {
    Spline s =
        makeSpline({Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(0, 0, 0)}, true);
    s.resample(5, 4); // every chord is 0: divides by 0.001, no NaN
    ASSERT_EQ(s.count, 5);
    for (const Vector3& v : s.points) {
        expectSame(v, Vector3(0, 0, 0), "degenerate");
    }
    Spline one = makeSpline({Vector3(1, 2, 3)}, true);
    // With a single point, resample leaves the count at 1 and the channels unfilled.
    one.resample(10, 4);
    EXPECT_EQ(one.count, 1);
    EXPECT_EQ(one.second.size(), 0u);
}

TEST(Easing, EndPointsAndShape) {
    for (double k : {0.5, 1.0, 2.0, 7.0}) {
        EXPECT_NEAR(easePulse(0.0, k), 0.0, 1e-12) << k;
        EXPECT_NEAR(easePulse(1.0, k), 1.0, 1e-12) << k;
    }
    // With k = 1 the exponent is 1, so x = (cos(pi/2) + 1) / 2 = 0.5 and 1 - x = 0.5.
    EXPECT_NEAR(easePulse(0.5, 1.0), 0.5, 1e-12);
    EXPECT_LT(easePulse(0.5, 4.0), easePulse(0.5, 1.0)); // sharper rises later
    // x = ((cos(pi t) + 1) / 2)^((k - 1) / 2 + 1), then (1 - x)^k, worked out by hand:
    EXPECT_NEAR(easePulse(0.5, 3.0), 0.421875, 1e-12);             // x = 0.5^2, 0.75^3
    EXPECT_NEAR(easePulse(1.0 / 3.0, 3.0), 0.083740234375, 1e-12); // x = 0.75^2, 0.4375^3
    EXPECT_NEAR(easePulse(2.0 / 3.0, 3.0), 0.823974609375, 1e-12); // x = 0.25^2, 0.9375^3
    EXPECT_NEAR(easePulse(0.5, 2.0), std::pow(1.0 - std::pow(0.5, 1.5), 2.0), 1e-12);
    // Inputs at or below the second argument return it unchanged.
    EXPECT_EQ(softApproach(2.0, 2.0, 10.0, 3.0), 2.0);
    EXPECT_EQ(softApproach(1.0, 2.0, 10.0, 3.0), 2.0);
    // The value just past the lower bound is 10 - 8/4 = 8. The last check expects the result to
    // stay below 10 even for an input of 1e9.
    EXPECT_DOUBLE_EQ(softApproach(3.0, 2.0, 10.0, 3.0), 10.0 - 8.0 / 4.0);
    EXPECT_LT(softApproach(1e9, 2.0, 10.0, 3.0), 10.0);
}

} // namespace
