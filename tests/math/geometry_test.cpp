#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>
#include <vector>

#include "math/geometry.h"
#include "math/random.h"

namespace {

TEST(RayTriangle, HitIsIndependentOfCornerOrder) {
    const Vector3 p(0, 0, 5), q(4, 0, 5), r(0, 4, 5);
    const Ray ray{Vector3(1, 1, 0), Vector3(0, 0, 2)};
    const Vector3 orders[6][3] = {{p, q, r}, {p, r, q}, {q, p, r}, {q, r, p}, {r, p, q}, {r, q, p}};
    for (const auto& o : orders) {
        EXPECT_NEAR(rayTriangle(ray, o[0], o[1], o[2]), 2.5, 1e-6);
    }
}

TEST(RayTriangle, MissesParallelBehindAndUndefined) {
    const Vector3 p(0, 0, 5), q(4, 0, 5), r(0, 4, 5);
    EXPECT_EQ(rayTriangle({Vector3(3, 3, 0), Vector3(0, 0, 1)}, p, q, r), -1.0); // outside
    EXPECT_EQ(rayTriangle({Vector3(1, 1, 0), Vector3(1, 0, 0)}, p, q, r), -1.0); // parallel
    EXPECT_NEAR(rayTriangle({Vector3(1, 1, 10), Vector3(0, 0, 1)}, p, q, r), -5.0, 1e-6);
    EXPECT_EQ(rayTriangle({Vector3(1, 1, 0), Vector3::undefined()}, p, q, r), -1.0);
    // On an edge counts as inside even when rounding pushes the dot products past -1.
    for (float x : {0.05f, 0.17f, 0.34f, 2.0f}) {
        EXPECT_NEAR(rayTriangle({Vector3(x, 4.0f - x, 0), Vector3(0, 0, 1)}, p, q, r), 5.0, 1e-6)
            << x;
    }
}

TEST(Circumcircle, CentreRadiusAndDegenerateCases) {
    double xc = -7, yc = -7, r = -7;
    // Three points on one horizontal line: no circle, outputs untouched.
    EXPECT_EQ(circumcircleContains(0, 0, 0, 1, 2, 1, 5, 1, xc, yc, r), 0);
    EXPECT_EQ(xc, -7);
    EXPECT_EQ(r, -7);
    struct Case {
        double x1, y1, x2, y2, x3, y3;
    };
    // Unit-radius circle around (1, 1), once through each of the three branches.
    const Case cases[] = {{0, 1, 2, 1, 1, 2}, {1, 0, 2, 1, 0, 1}, {1, 0, 2, 1, 1, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(circumcircleContains(1.5, 1.2, c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, xc, yc, r), 1);
        EXPECT_NEAR(xc, 1.0, 1e-12);
        EXPECT_NEAR(yc, 1.0, 1e-12);
        EXPECT_NEAR(r, 1.0, 1e-12);
        EXPECT_EQ(circumcircleContains(2.1, 1.0, c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, xc, yc, r), 0);
    }
    EXPECT_EQ(circumcircleContains(1, 0, 0, 1, 2, 1, 1, 2, xc, yc, r), 1); // on the circle
}

struct Triangulation {
    std::vector<Vector3> points;
    std::vector<Triangle> triangles;
    int32_t count = 0;
    int result = -1;
};

Triangulation triangulate(const std::vector<Vector3>& input) {
    Triangulation t;
    const int n = static_cast<int>(input.size());
    t.points = input;
    t.points.resize(n + 3);
    t.triangles.resize(std::max(4 * n, 1), Triangle{-9, -9, -9});
    t.result = delaunayTriangulate(n, t.points.data(), t.triangles.data(), t.count);
    return t;
}

double signedArea(const Triangulation& t, const Triangle& tri) {
    const Vector3 &a = t.points[tri.p1], &b = t.points[tri.p2], &c = t.points[tri.p3];
    return 0.5 * ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
}

TEST(Delaunay, ThreeAndFourPoints) {
    const Triangulation three = triangulate({Vector3(2, 0, 0), Vector3(0, 0, 0), Vector3(1, 3, 0)});
    ASSERT_EQ(three.result, kDelaunayOk);
    ASSERT_EQ(three.count, 1);
    const Triangle tri = three.triangles[0];
    EXPECT_EQ(std::set<int>({tri.p1, tri.p2, tri.p3}), std::set<int>({0, 1, 2}));
    // Sorted by x in place; indices refer to the sorted order.
    EXPECT_EQ(three.points[0].x, 0.0f);
    EXPECT_EQ(three.points[1].x, 1.0f);
    EXPECT_EQ(three.points[2].x, 2.0f);

    const Triangulation four = triangulate(
        {Vector3(0, 0, 0), Vector3(3, 0.5f, 0), Vector3(3.2f, 3, 0), Vector3(0.2f, 2.8f, 0)});
    ASSERT_EQ(four.result, kDelaunayOk);
    ASSERT_EQ(four.count, 2);
    double area = 0.0;
    for (int k = 0; k < four.count; ++k) {
        area += std::abs(signedArea(four, four.triangles[k]));
    }
    // Shoelace area of the quadrilateral: the two triangles cover it exactly.
    EXPECT_NEAR(area,
                0.5 * std::abs(0 * 0.5 - 3 * 0 + 3 * 3 - 3.2 * 0.5 + 3.2 * 2.8 - 0.2 * 3 + 0.2 * 0 -
                               0 * 2.8),
                1e-5);
}

// Worked through the insertion by hand (and by a separate model of it): which triangles each
// point breaks, the order the new ones are appended in, and the swaps that remove the ones on
// the super-triangle.
TEST(Delaunay, FivePointsGiveThisExactTriangleList) {
    const Triangulation t = triangulate({Vector3(0, 0, 0), Vector3(4, 1, 0), Vector3(1, 3, 0),
                                         Vector3(3, 4, 0), Vector3(2, 1.5f, 0)});
    ASSERT_EQ(t.result, kDelaunayOk);
    // Sorted by x: (0, 0), (1, 3), (2, 1.5), (3, 4), (4, 1).
    ASSERT_EQ(t.count, 4);
    const int expected[4][3] = {{2, 3, 4}, {0, 2, 4}, {2, 1, 3}, {0, 1, 2}};
    for (int k = 0; k < 4; ++k) {
        const Triangle& tri = t.triangles[k];
        EXPECT_EQ(tri.p1, expected[k][0]) << k;
        EXPECT_EQ(tri.p2, expected[k][1]) << k;
        EXPECT_EQ(tri.p3, expected[k][2]) << k;
    }
}

// Area of the convex hull of the x/y positions (monotone chain).
double convexHullArea(std::vector<Vector3> points) {
    std::sort(points.begin(), points.end(), [](const Vector3& a, const Vector3& b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    });
    auto cross = [](const Vector3& o, const Vector3& a, const Vector3& b) {
        return (double(a.x) - o.x) * (double(b.y) - o.y) -
               (double(a.y) - o.y) * (double(b.x) - o.x);
    };
    std::vector<Vector3> hull(2 * points.size());
    size_t k = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) {
            --k;
        }
        hull[k++] = points[i];
    }
    for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) {
            --k;
        }
        hull[k++] = points[i];
    }
    double area = 0.0;
    for (size_t i = 0; i + 1 < k; ++i) {
        area += double(hull[i].x) * hull[i + 1].y - double(hull[i + 1].x) * hull[i].y;
    }
    return 0.5 * std::abs(area);
}

TEST(Delaunay, RandomPointsHaveEmptyCircumcircles) {
    seedRandom(99);
    std::vector<Vector3> input;
    for (int k = 0; k < 300; ++k) {
        input.push_back(Vector3(float(randomUnit() * 100.0), float(randomUnit() * 60.0), 0.0f));
    }
    const Triangulation t = triangulate(input);
    ASSERT_EQ(t.result, kDelaunayOk);
    ASSERT_GT(t.count, 300);
    double area = 0.0;
    for (int k = 0; k < t.count; ++k) {
        const Triangle& tri = t.triangles[k];
        ASSERT_TRUE(tri.p1 >= 0 && tri.p1 < 300 && tri.p2 >= 0 && tri.p2 < 300 && tri.p3 >= 0 &&
                    tri.p3 < 300);
        area += std::abs(signedArea(t, tri));
        const Vector3 &a = t.points[tri.p1], &b = t.points[tri.p2], &c = t.points[tri.p3];
        double xc, yc, r;
        circumcircleContains(0, 0, a.x, a.y, b.x, b.y, c.x, c.y, xc, yc, r);
        for (int i = 0; i < 300; ++i) {
            if (i == tri.p1 || i == tri.p2 || i == tri.p3) {
                continue;
            }
            const double dx = t.points[i].x - xc, dy = t.points[i].y - yc;
            ASSERT_GE(dx * dx + dy * dy, r * r * (1.0 - 1e-6))
                << "point " << i << " inside the circle of triangle " << k;
        }
    }
    for (int i = 1; i < 300; ++i) {
        ASSERT_LE(t.points[i - 1].x, t.points[i].x);
    }
    // The triangles tile the convex hull exactly: none repeated or overlapping (more area), none
    // missing along the hull, as a super-triangle too small to hold every circumcircle would
    // leave them (less area).
    EXPECT_NEAR(area, convexHullArea(input), 1e-6 * area);
}

TEST(Delaunay, DegenerateInputsStayInsideBuffers) {
    EXPECT_EQ(triangulate({}).count, 0);
    EXPECT_EQ(triangulate({Vector3(1, 1, 0)}).count, 0);
    const Triangulation collinear =
        triangulate({Vector3(0, 0, 0), Vector3(1, 1, 0), Vector3(2, 2, 0)});
    EXPECT_EQ(collinear.result, kDelaunayOk);
    EXPECT_EQ(collinear.count, 0);
    // Repeated points may exhaust the 4n triangle room; that must be reported, not overrun.
    std::vector<Vector3> repeated(40, Vector3(5, 5, 0));
    repeated.push_back(Vector3(6, 7, 0));
    const Triangulation dup = triangulate(repeated);
    EXPECT_TRUE(dup.result == kDelaunayOk || dup.result == kDelaunayTooManyTriangles);
    EXPECT_LE(dup.count, 4 * 41);
}

} // namespace
