/*
 * Picks triangles with a ray and builds 2-D Delaunay triangulations by incremental insertion.
 * rayTriangle intersects the ray with the triangle's plane, then accepts the hit when the angles
 * it subtends at the three corners sum to a full turn. delaunayTriangulate sorts the points by x
 * and writes an enclosing super-triangle after them. It then inserts points in order: each
 * triangle whose circumcircle holds the point is removed and its three edges collected, edges
 * shared by two removed triangles are cancelled, and the remaining boundary edges are joined to
 * the point. Triangles touching a super-triangle corner are dropped at the end.
 */
#include "math/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// A point inside the triangle sees its three corners at angles summing to a full turn; outside the
// triangle the sum is smaller.
constexpr double kTwoPi = 6.28318530717958647692;
// y differences below this count as equal, so a horizontal edge is treated as having a vertical
// bisector instead of an almost infinite slope.
constexpr double kCircleEpsilon = 1e-8;

// acos of a dot product of unit vectors; rounding can push it a hair past +-1, which must still
// count as the angle 0 or pi rather than a NaN that rejects points on an edge.
double angleFromDot(float d) {
    return std::acos(std::max(-1.0, std::min(1.0, double(d))));
}

Vector3 unitFromTo(const Vector3& from, const Vector3& to) {
    Vector3 v = subtract(to, from);
    normalize(v);
    return v;
}

// Indices of two points; {-1, -1} marks an edge cancelled by cancelSharedEdges.
struct Edge {
    int32_t a, b;
};

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

template <typename T> using MallocBuffer = std::unique_ptr<T[], FreeDeleter>;

// At least one element is requested, so a null result can only mean the allocation failed. malloc
// is used so the edge list can later be grown with realloc.
template <typename T> MallocBuffer<T> allocate(size_t n) {
    return MallocBuffer<T>(static_cast<T*>(std::malloc(std::max<size_t>(n, 1) * sizeof(T))));
}

// Quadratic pairwise scan. An edge that appears twice, in either direction, lies between two
// removed triangles, so both copies are marked {-1, -1}. This leaves only the boundary of the
// cavity.
void cancelSharedEdges(Edge* edges, int edgeCount) {
    for (int j = 0; j < edgeCount - 1; ++j) {
        for (int k = j + 1; k < edgeCount; ++k) {
            const bool reversed = edges[j].a == edges[k].b && edges[j].b == edges[k].a;
            const bool same = edges[j].a == edges[k].a && edges[j].b == edges[k].b;
            if (reversed || same) {
                edges[j] = {-1, -1};
                edges[k] = {-1, -1};
            }
        }
    }
}

// Reads points[0], so n must be at least 1. Example: x spanning 0..10 and y spanning 0..4 gives
// dmax 10 and midpoint (5, 2), so the corners are (-195, -8), (5, 202) and (205, -8), far outside
// every input point.
void writeSuperTriangle(int32_t n, Vector3* points) {
    double xmin = points[0].x, xmax = xmin, ymin = points[0].y, ymax = ymin;
    for (int i = 1; i < n; ++i) {
        xmin = std::min(xmin, double(points[i].x));
        xmax = std::max(xmax, double(points[i].x));
        ymin = std::min(ymin, double(points[i].y));
        ymax = std::max(ymax, double(points[i].y));
    }
    const double dmax = std::max(xmax - xmin, ymax - ymin);
    const double xmid = (xmax + xmin) / 2.0;
    const double ymid = (ymax + ymin) / 2.0;
    points[n] = Vector3(float(xmid - 20.0 * dmax), float(ymid - dmax), 0.0f);
    points[n + 1] = Vector3(float(xmid), float(ymid + 20.0 * dmax), 0.0f);
    points[n + 2] = Vector3(float(xmid + 20.0 * dmax), float(ymid - dmax), 0.0f);
}

} // namespace

double rayTriangle(const Ray& ray, const Vector3& p, const Vector3& q, const Vector3& r) {
    Vector3 normal = cross(subtract(q, p), subtract(r, p));
    normalize(normal);
    const float planeOffset = dot(normal, p);
    const float facing = dot(normal, ray.direction);
    // The direction is almost in the plane, so no single hit point exists.
    if (std::fabs(facing) < 1e-8) {
        return -1.0;
    }
    // Solves dot(normal, origin + t * direction) = planeOffset for t; the normal is unit length,
    // so the direction need not be.
    const float t = -(dot(normal, ray.origin) - planeOffset) / facing;
    const Vector3 hit = add(ray.origin, scale(ray.direction, t));

    const Vector3 a = unitFromTo(p, hit);
    const Vector3 b = unitFromTo(q, hit);
    const Vector3 c = unitFromTo(r, hit);
    // a, b and c point from the corners towards the hit, so the angle between each pair equals the
    // angle that pair of corners subtends at the hit.
    const double angles =
        angleFromDot(dot(b, a)) + angleFromDot(dot(b, c)) + angleFromDot(dot(a, c));
    // Allows 0.0005 radians of rounding in the sum.
    return std::fabs(angles - kTwoPi) <= 0.0005 ? t : -1.0;
}

// The centre is where the perpendicular bisectors of edges 1-2 and 2-3 meet; m1 and m2 are those
// bisectors' slopes. Example: corners (0,0), (2,0), (0,2) take the first branch, so xc = 1, m2 = 1
// and yc = 1, giving r2 = 2. A point at (1,1) has d2 = 0 and counts as inside. Points exactly on
// the circle also count, since the test is r2 >= d2.
int circumcircleContains(double xp, double yp, double x1, double y1, double x2, double y2,
                         double x3, double y3, double& xc, double& yc, double& r) {
    if (std::fabs(y1 - y2) < kCircleEpsilon && std::fabs(y2 - y3) < kCircleEpsilon) {
        return 0;
    }
    if (std::fabs(y2 - y1) < kCircleEpsilon) {
        const double m2 = -(x3 - x2) / (y3 - y2);
        xc = (x1 + x2) / 2.0;
        yc = m2 * (xc - (x2 + x3) / 2.0) + (y2 + y3) / 2.0;
    } else if (std::fabs(y3 - y2) < kCircleEpsilon) {
        const double m1 = -(x2 - x1) / (y2 - y1);
        xc = (x2 + x3) / 2.0;
        yc = m1 * (xc - (x1 + x2) / 2.0) + (y1 + y2) / 2.0;
    } else {
        const double m1 = -(x2 - x1) / (y2 - y1);
        const double m2 = -(x3 - x2) / (y3 - y2);
        const double mx1 = (x1 + x2) / 2.0, my1 = (y1 + y2) / 2.0;
        const double mx2 = (x2 + x3) / 2.0, my2 = (y2 + y3) / 2.0;
        // Intersection of the lines y = m1 (x - mx1) + my1 and y = m2 (x - mx2) + my2.
        xc = (m1 * mx1 - m2 * mx2 + my2 - my1) / (m1 - m2);
        yc = m1 * (xc - mx1) + my1;
    }
    const double r2 = (x2 - xc) * (x2 - xc) + (y2 - yc) * (y2 - yc);
    r = std::sqrt(r2);
    const double d2 = (xp - xc) * (xp - xc) + (yp - yc) * (yp - yc);
    return r2 >= d2 ? 1 : 0;
}

// Only x is compared, so points with equal x compare as 0.
int compareByKey(const Vector3& a, const Vector3& b) {
    if (a.x < b.x) {
        return -1;
    }
    if (a.x > b.x) {
        return 1;
    }
    return 0;
}

int delaunayTriangulate(int32_t n, Vector3* points, Triangle* triangles, int32_t& count) {
    count = 0;
    if (n < 1) {
        return kDelaunayOk; // nothing to triangulate, and no room for a super-triangle
    }
    // Stable, so points sharing an x keep their input order on every platform.
    std::stable_sort(points, points + n,
                     [](const Vector3& a, const Vector3& b) { return compareByKey(a, b) < 0; });

    // Matches the 4n capacity the caller must give triangles; going beyond it returns
    // kDelaunayTooManyTriangles.
    const int32_t maxTriangles = 4 * n;
    MallocBuffer<bool> complete = allocate<bool>(maxTriangles);
    if (!complete) {
        return kDelaunayNoFlagMemory;
    }
    // The edge list starts with room for 200 edges and grows by 100 whenever three or fewer free
    // slots remain.
    int edgeCapacity = 200;
    MallocBuffer<Edge> edges = allocate<Edge>(edgeCapacity);
    if (!edges) {
        return kDelaunayNoEdgeMemory;
    }

    // Corners take indices n, n + 1 and n + 2, which is why points needs n + 3 entries.
    writeSuperTriangle(n, points);
    int32_t triangleCount = 1;
    triangles[0] = {n, n + 1, n + 2};
    complete[0] = false;

    // Kept across tests: a degenerate circle leaves the previous centre and radius in use.
    double xc = 0.0, yc = 0.0, radius = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        const double xp = points[i].x;
        const double yp = points[i].y;
        int edgeCount = 0;

        // Removal swaps the last triangle into slot j and decrements j, so the moved triangle is
        // tested too.
        for (int32_t j = 0; j < triangleCount; ++j) {
            if (complete[j]) {
                continue;
            }
            const Triangle& tri = triangles[j];
            const Vector3& c1 = points[tri.p1];
            const Vector3& c2 = points[tri.p2];
            const Vector3& c3 = points[tri.p3];
            const int inside =
                circumcircleContains(xp, yp, c1.x, c1.y, c2.x, c2.y, c3.x, c3.y, xc, yc, radius);
            // The circle's right edge lies left of this point, and every later point has an x at
            // least as large.
            if (xc + radius < xp) {
                complete[j] = true; // sorted by x: no later point can reach this circle
            }
            if (!inside) {
                continue;
            }
            if (edgeCount + 3 >= edgeCapacity) {
                const int grown = edgeCapacity + 100;
                Edge* moved = static_cast<Edge*>(std::realloc(edges.get(), grown * sizeof(Edge)));
                if (!moved) {
                    return kDelaunayEdgeGrowFailed;
                }
                // realloc has already freed or moved the old block, so the owner must let go of it
                // without freeing it before taking the new pointer.
                edges.release();
                edges.reset(moved);
                edgeCapacity = grown;
            }
            edges[edgeCount++] = {tri.p1, tri.p2};
            edges[edgeCount++] = {tri.p2, tri.p3};
            edges[edgeCount++] = {tri.p3, tri.p1};
            triangles[j] = triangles[triangleCount - 1];
            complete[j] = complete[triangleCount - 1];
            --triangleCount;
            --j;
        }

        cancelSharedEdges(edges.get(), edgeCount);

        // Every surviving edge bounds the cavity; joining it to point i fills the cavity with new
        // triangles.
        for (int e = 0; e < edgeCount; ++e) {
            if (edges[e].a < 0 || edges[e].b < 0) {
                continue;
            }
            if (triangleCount >= maxTriangles) {
                return kDelaunayTooManyTriangles;
            }
            triangles[triangleCount] = {edges[e].a, edges[e].b, i};
            complete[triangleCount] = false;
            ++triangleCount;
        }
    }

    // Removes any triangle using a super-triangle corner (index n or above), again by swapping
    // with the last.
    for (int32_t j = 0; j < triangleCount; ++j) {
        const Triangle& tri = triangles[j];
        if (tri.p1 >= n || tri.p2 >= n || tri.p3 >= n) {
            triangles[j] = triangles[triangleCount - 1];
            --triangleCount;
            --j;
        }
    }
    count = triangleCount;
    return kDelaunayOk;
}
