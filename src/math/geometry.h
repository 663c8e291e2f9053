// Ray-triangle intersection for mesh picking, and a 2-D Delaunay triangulation (incremental
// Bowyer-Watson with a super-triangle) that builds triangle meshes from scattered points.
#pragma once

#include <cstdint>

#include "math/vector3.h"

struct Ray {
    Vector3 origin;
    Vector3 direction; // need not be unit length
};

// Ray parameter t of the hit (origin + t * direction), or -1 when the ray misses the triangle
// or runs parallel to its plane. A hit behind the origin comes back as its negative t.
double rayTriangle(const Ray& ray, const Vector3& p, const Vector3& q, const Vector3& r);

// 1 when (xp, yp) lies inside or on the circle through the three corners, 0 otherwise. Writes
// the circle's centre and radius, except when all three corners share one y (no circle is
// computed then and 0 is returned).
int circumcircleContains(double xp, double yp, double x1, double y1, double x2, double y2,
                         double x3, double y3, double& xc, double& yc, double& r);

// -1, 0 or 1 ordering points by ascending x.
int compareByKey(const Vector3& a, const Vector3& b);

struct Triangle {
    int32_t p1, p2, p3; // point indices
};

enum DelaunayResult : int {
    kDelaunayOk = 0,
    kDelaunayNoFlagMemory = 1,
    kDelaunayNoEdgeMemory = 2,
    kDelaunayEdgeGrowFailed = 3,
    kDelaunayTooManyTriangles = 4,
};

// Triangulates the x/y positions of points[0 .. n-1]. points must have room for n + 3 entries
// (the super-triangle is written after the input) and triangles room for 4n. The points are
// sorted by x in place and the triangle indices refer to that sorted order. On success returns
// 0 with count set; on failure returns one of the codes above with count 0.
int delaunayTriangulate(int32_t n, Vector3* points, Triangle* triangles, int32_t& count);
