/*
 * Catmull-Rom curve through control points, with parameter t such that integer i sits on control
 * point i. point picks a segment by position: interior, wrapped when closed, otherwise clamped at
 * the ends. frame always wraps and evaluates the second and third channels with the same segment
 * as the position. resample re-spaces the curve by arc length and replaces all three channels with
 * the new points.
 */
#include "math/spline.h"

#include "math/constants.h"

#include <algorithm>
#include <cmath>

namespace {

// Control-point indices and local fraction of one Catmull-Rom segment from p1 to p2.
struct Segment {
    int p0, p1, p2, p3;
    double u;
};

// Cubic Hermite form with tangents half the neighbour differences; u = 0 gives p1 and u = 1 gives
// p2.
double catmullRom(double p0, double p1, double p2, double p3, double u) {
    const double m1 = (p2 - p0) / 2.0;
    const double m2 = (p3 - p1) / 2.0;
    return p1 + u * m1 + u * u * (3.0 * (p2 - p1) - 2.0 * m1 - m2) +
           u * u * u * (2.0 * (p1 - p2) + m1 + m2);
}

Vector3 evaluate(const std::vector<Vector3>& pts, const Segment& s) {
    const Vector3& a = pts[s.p0];
    const Vector3& b = pts[s.p1];
    const Vector3& c = pts[s.p2];
    const Vector3& d = pts[s.p3];
    return Vector3(static_cast<float>(catmullRom(a.x, b.x, c.x, d.x, s.u)),
                   static_cast<float>(catmullRom(a.y, b.y, c.y, d.y, s.u)),
                   static_cast<float>(catmullRom(a.z, b.z, c.z, d.z, s.u)));
}

bool inInterior(double t, int n) {
    // Strictly inside, so with i = floor(t) we get i >= 2 and i + 2 <= n - 1, and every neighbour
    // index is valid.
    return t > 2.0 && t < n - 2.0;
}

// Away from the ends every neighbour exists without wrapping.
Segment interiorSegment(double t) {
    const int i = static_cast<int>(t);
    return {i - 1, i, i + 1, i + 2, t - i};
}

// Wrap-around selection. The offset of 10000 turns moderately negative t into a positive
// parameter; the index is then reduced modulo n in floating point so that any t, however large
// or negative, lands on a valid control point.
Segment wrappedSegment(double t, int n) {
    // Example: n = 5 and t = -1.25 give shifted 49998.75, index 3 and u 0.75, so the segment is
    // {2, 3, 4, 0}, the same as t = 3.75.
    double shifted = t + 10000.0 * n;
    // NaN or infinite t falls back to the start of the curve.
    if (!std::isfinite(shifted)) {
        shifted = 0.0;
    }
    const double whole = std::trunc(shifted);
    double index = std::fmod(whole, static_cast<double>(n));
    // fmod keeps the sign of its operand, so t below -10000 n needs this.
    if (index < 0.0) {
        index += n;
    }
    const int i = static_cast<int>(index);
    const double u = shifted - whole;
    if (i == 0) {
        // The % n keeps indices valid when n is 1 or 2.
        return {n - 1, 0, 1 % n, 2 % n, u};
    }
    if (i >= n - 2) {
        return {i - 1, i, (i + 1) % n, (i + 2) % n, u};
    }
    return {i - 1, i, i + 1, i + 2, u};
}

int clampIndex(int i, int n) {
    return std::max(0, std::min(i, n - 1));
}

// Repeats end control points instead of wrapping. Example: n = 5 and t = 4.5 give {3, 4, 4, 4}
// with u 0.5.
Segment clampedSegment(double t, int n) {
    double u = t - std::trunc(t);
    if (t > n) {
        u = 1.0;
    }
    if (t < 0.0) {
        u = 0.0;
    }
    const double whole = std::max(-1.0, std::min(std::trunc(t), static_cast<double>(n)));
    const int i = clampIndex(static_cast<int>(whole), n);
    return {clampIndex(i - 1, n), i, clampIndex(i + 1, n), clampIndex(i + 2, n), u};
}

Segment alwaysWrappingSegment(double t, int n) {
    return inInterior(t, n) ? interiorSegment(t) : wrappedSegment(t, n);
}

} // namespace

void Spline::clear() {
    // Swapping with an empty vector releases the capacity as well as the contents.
    std::vector<Vector3>().swap(points);
    std::vector<Vector3>().swap(second);
    std::vector<Vector3>().swap(third);
    count = 0;
    channels = 3;
}

void Spline::append(const Vector3& v) {
    points.push_back(v);
    ++count;
}

Vector3 Spline::point(double t) const {
    // Bounded by both count and points.size(), so a mismatch cannot index past the points.
    const int n = std::min(count, static_cast<int32_t>(points.size()));
    if (n < 1) {
        return Vector3();
    }
    if (inInterior(t, n)) {
        return evaluate(points, interiorSegment(t));
    }
    if (closed) {
        return evaluate(points, wrappedSegment(t, n));
    }
    // An open curve holds its end points outside 0 .. n.
    if (t > n) {
        return points[n - 1];
    }
    if (t < 0.0) {
        return points[0];
    }
    return evaluate(points, clampedSegment(t, n));
}

void Spline::frame(double t, Vector3* position, Vector3* secondOut, Vector3* thirdOut) const {
    if (points.empty()) {
        // With no points, every output given is set to (100, 0, 0).
        for (Vector3* out : {position, secondOut, thirdOut}) {
            if (out) {
                *out = Vector3(100.0f, 0.0f, 0.0f);
            }
        }
        return;
    }
    const int n = std::min(count, static_cast<int32_t>(points.size()));
    // A single point leaves every output untouched.
    if (n < 2) {
        return;
    }
    const Segment s = alwaysWrappingSegment(t, n);
    if (position) {
        *position = evaluate(points, s);
    }
    // The third channel needs channels above 2, the second channel needs 2 or more, and each needs
    // at least n entries in its array.
    if (channels > 2 && thirdOut && static_cast<int>(third.size()) >= n) {
        *thirdOut = evaluate(third, s);
    }
    if (channels >= 2 && secondOut && static_cast<int>(second.size()) >= n) {
        *secondOut = evaluate(second, s);
    }
}

void Spline::resample(int32_t newCount, int32_t perSegment) {
    const int n = std::min(count, static_cast<int32_t>(points.size()));
    if (n < 2 || perSegment < 1) {
        return;
    }
    const double a = perSegment;
    // a samples per unit of t, covering t from 0 to n.
    const int samples = perSegment * n;

    // Cumulative chord lengths along the current curve.
    std::vector<double> lengths(samples + 1);
    lengths[0] = 0.0;
    Vector3 previous = point(0.0);
    for (int k = 0; k < samples; ++k) {
        const Vector3 next = point((k + 1) / a);
        // lengths[k] approximates the arc length up to t = k / a by summing chords.
        lengths[k + 1] = lengths[k] + length(subtract(next, previous));
        previous = next;
    }
    const double total = lengths[samples];

    std::vector<Vector3> spaced;
    spaced.reserve(std::max(newCount, 0));
    for (int i = 0; i < newCount; ++i) {
        // Even spacing from 0 up to (newCount - 1) / newCount of the total, so the end of the
        // curve is not sampled.
        const double d = static_cast<double>(i) / newCount * total;
        int j = 0;
        while (j < samples && !(lengths[j] <= d && d <= lengths[j + 1])) {
            ++j;
        }
        // Only a non-finite table leaves the search without a hit; use the last chord then
        // rather than reading past the table.
        j = std::min(j, samples - 1);
        double e = lengths[j + 1] - lengths[j];
        if (!(e > 0.001)) {
            e = 0.001; // zero-length chords (repeated control points)
        }
        // The fraction of the way along chord j, plus j, divided by a gives the curve parameter.
        spaced.push_back(point(((d - lengths[j]) / e + j) / a));
    }

    // clear also resets channels to 3. All three channels then hold copies of the new points.
    clear();
    points = spaced;
    second = spaced;
    third = spaced;
    count = static_cast<int32_t>(spaced.size());
}

double easePulse(double t, double k) {
    // x falls from 1 at t = 0 to 0 at t = 1, so the result rises from 0 to 1, with k setting how
    // sharply.
    const double x = std::pow((std::cos(kPi * t) + 1.0) / 2.0, (k - 1.0) / 2.0 + 1.0);
    return std::pow(1.0 - x, k);
}

double softApproach(double t, double t0, double target, double rate) {
    if (t < t0) {
        return t0;
    }
    // Returns t0 at t = t0 and approaches target as t grows. Example: t0 0, target 10, rate 1 and
    // t 1 give 5.
    return target - (target - t0) / ((t - t0) * rate + 1.0);
}
