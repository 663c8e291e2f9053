/*
 * Builds triangle meshes for 3DS objects. The shape functions (sphere, box, extrude, lathe, tube,
 * disc, toothedDisc) add vertices with texture coordinates and faces through an internal Builder,
 * tagging each face with a region label. Builder::finish hands those labels to assignSmoothing,
 * which turns them into per-face smoothing words. The editing functions then move, mirror, merge,
 * reorder or re-smooth a MeshBuild; those that add or reorder faces pad smoothing and materials to
 * one entry per face. toObject and fromObject convert to and from Model3dsObject, and
 * modelProblems checks a whole file before write3dsChecked passes it to write3ds. Geometry is
 * worked in double and stored as float.
 */
#include "common/mesh_builder.h"

#include "math/constants.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>
#include <set>
#include <stdexcept>

namespace {

// Face corners are narrowed to uint16_t in toObject, so 65535 is the largest vertex or face count
// it accepts; modelProblems reports the same limit for finished objects.
constexpr size_t kMaxObjectCount = 65535; // vertices or faces of one 3DS object

// ---- small vector helpers (double inside, float in the record) -----------------------------

struct D3 {
    // Double-precision working vector: intermediate sums, cross products and rotations stay in
    // double, and f3 rounds to float only when a result is stored.
    double x = 0, y = 0, z = 0;
};

D3 d3(const Vec3& v) {
    return {v[0], v[1], v[2]};
}
Vec3 f3(const D3& v) {
    return {float(v.x), float(v.y), float(v.z)};
}
D3 operator+(const D3& a, const D3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
D3 operator-(const D3& a, const D3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
D3 operator*(const D3& a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
double dot(const D3& a, const D3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
D3 cross(const D3& a, const D3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double length(const D3& a) {
    return std::sqrt(dot(a, a));
}
D3 normalised(const D3& a) {
    const double l = length(a);
    // A zero vector stays zero rather than dividing by zero; disc and rotate test the length of
    // the result to catch a zero input.
    return l > 0 ? a * (1.0 / l) : D3{};
}
// Rotation of v about the unit axis by `angle` (right-handed).
D3 rotated(const D3& v, const D3& axis, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    // Rodrigues' rotation formula; the axis must already be unit length, and every caller
    // normalises it first.
    return v * c + cross(axis, v) * s + axis * (dot(axis, v) * (1 - c));
}

double cross2(const Vec2& o, const Vec2& a, const Vec2& b) {
    // The z component of (a - o) x (b - o): positive when o, a, b turn counter-clockwise and zero
    // when collinear, e.g. o=(0,0), a=(1,0), b=(0,1) gives 1.
    return (double(a[0]) - o[0]) * (double(b[1]) - o[1]) -
           (double(a[1]) - o[1]) * (double(b[0]) - o[0]);
}

double distance2(const Vec2& a, const Vec2& b) {
    // Plain Euclidean distance in the plane (not squared), computed with hypot in double.
    return std::hypot(double(b[0]) - a[0], double(b[1]) - a[1]);
}

// Turn in degrees between the directions a->b and b->c.
double turnDegrees(const Vec2& a, const Vec2& b, const Vec2& c) {
    const D3 d1{double(b[0]) - a[0], double(b[1]) - a[1], 0};
    const D3 d2{double(c[0]) - b[0], double(c[1]) - b[1], 0};
    const double cosine = dot(d1, d2) / (length(d1) * length(d2));
    // The cosine is clamped because rounding can push it just outside [-1, 1], where acos returns
    // NaN. Straight on gives 0 degrees, a right angle 90 and a full reversal 180.
    return std::acos(std::max(-1.0, std::min(1.0, cosine))) * 180.0 / kPi;
}

// ---- building: vertices, faces with region labels ---------------------------------------------

struct Builder {
    MeshBuild mesh;
    // Region labels are kept beside the mesh rather than in it; finish converts them into
    // smoothing words in one pass.
    std::vector<uint32_t> regions; // one per face

    uint32_t vertex(const D3& p, double u, double v) {
        mesh.positions.push_back(f3(p));
        mesh.texCoords.push_back({float(u), float(v)});
        // Each call adds a fresh vertex and returns its index, so seams and caps get their own
        // copies carrying their own texture coordinates.
        return uint32_t(mesh.positions.size() - 1);
    }
    void face(uint32_t a, uint32_t b, uint32_t c, uint32_t region) {
        mesh.faces.push_back({a, b, c});
        regions.push_back(region);
    }
    MeshBuild finish() {
        // Every generated face starts with an empty material name, which toObject puts in no
        // material group.
        mesh.materials.assign(mesh.faces.size(), "");
        assignSmoothing(mesh, regions);
        return std::move(mesh);
    }
};

// A ring of vertices round an axis: a full ring has segments + 1 entries (the seam doubled, or
// both ends of an open sweep); an apex has one copy per segment.
struct Ring {
    std::vector<uint32_t> v;
    // An apex ring lies on the axis. Its copies differ only in u, set to the middle of each
    // segment by its callers, so each triangle meeting the tip gets its own texture coordinate
    // there.
    bool apex = false;
};

// Faces between rings a and b, segment by segment: front = (direction of increasing index) x
// (a towards b); `flip` turns them the other way.
void band(Builder& b, const Ring& ra, const Ring& rb, uint32_t region, bool flip) {
    if (ra.apex && rb.apex) {
        // Two apex rings in a row enclose no area, so nothing is built.
        return;
    }
    // The segment count comes from ra alone and rb must agree: with 8 segments a full ring holds 9
    // entries and an apex ring 8, both giving 8.
    const size_t segments = ra.apex ? ra.v.size() : ra.v.size() - 1;
    auto face = [&](uint32_t p, uint32_t q, uint32_t r) {
        if (flip) {
            b.face(p, r, q, region);
        } else {
            b.face(p, q, r, region);
        }
    };
    for (size_t j = 0; j < segments; ++j) {
        if (ra.apex) {
            // Leaving an apex: one triangle per segment, from tip copy j to rb's entries j+1 and
            // j.
            face(ra.v[j], rb.v[j + 1], rb.v[j]);
        } else if (rb.apex) {
            // Arriving at an apex: one triangle per segment, from ra's entries j and j+1 to tip
            // copy j.
            face(ra.v[j], ra.v[j + 1], rb.v[j]);
        } else { // the triangle with two corners at j first, so centres advance round
            face(ra.v[j], rb.v[j + 1], rb.v[j]);
            face(ra.v[j], ra.v[j + 1], rb.v[j + 1]);
        }
    }
}

// ---- closed outlines in the xy plane: caps and walls --------------------------------------

// Whether segments ab and cd share a point (touching counts).
bool segmentsMeet(const Vec2& a, const Vec2& b, const Vec2& c, const Vec2& d) {
    // d1 and d2 give the sides of ab on which c and d lie, d3 and d4 the sides of cd for a and b;
    // strictly opposite signs on both pairs mean a proper crossing.
    const double d1 = cross2(a, b, c), d2 = cross2(a, b, d);
    const double d3 = cross2(c, d, a), d4 = cross2(c, d, b);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) {
        return true;
    }
    auto onSegment = [](const Vec2& p, const Vec2& q, const Vec2& r) { // r on pq, given collinear
        return std::min(p[0], q[0]) <= r[0] && r[0] <= std::max(p[0], q[0]) &&
               std::min(p[1], q[1]) <= r[1] && r[1] <= std::max(p[1], q[1]);
    };
    // Otherwise the segments meet only where an endpoint lies on the other segment; all tests are
    // exact, with no tolerance.
    return (d1 == 0 && onSegment(a, b, c)) || (d2 == 0 && onSegment(a, b, d)) ||
           (d3 == 0 && onSegment(c, d, a)) || (d4 == 0 && onSegment(c, d, b));
}

// No two edges meet except neighbours at their shared corner, and no neighbour folds back.
bool simplePolygon(const std::vector<Vec2>& p) {
    const size_t n = p.size();
    for (size_t i = 0; i < n; ++i) {
        const Vec2 &a = p[i], &b = p[(i + 1) % n], &c = p[(i + 2) % n];
        // back is the dot product of edges ab and bc; collinear with back < 0 means c runs back
        // along ab, e.g. a=(0,0), b=(2,0), c=(1,0) gives back = 2 * -1 = -2.
        const double back = (double(b[0]) - a[0]) * (double(c[0]) - b[0]) +
                            (double(b[1]) - a[1]) * (double(c[1]) - b[1]);
        if (cross2(a, b, c) == 0 && back < 0) {
            return false;
        }
        // Edge i meets edge i+1 at b, so comparison starts at edge i+2; the (j + 1) % n != i test
        // skips edge n-1 when i is 0, edge 0's other neighbour. Each pair is tested once, O(n
        // squared) in all.
        for (size_t j = i + 2; j < n; ++j) {
            if ((j + 1) % n != i && segmentsMeet(a, b, p[j], p[(j + 1) % n])) {
                return false;
            }
        }
    }
    return true;
}

// Drops repeated points (and a last point equal to the first); makes the outline
// counter-clockwise, keeping its first point first.
std::vector<Vec2> cleanOutline(const std::vector<Vec2>& outline, const char* who) {
    std::vector<Vec2> p;
    for (const Vec2& q : outline) {
        if (p.empty() || q != p.back()) {
            p.push_back(q);
        }
    }
    // A closing point equal to the first is removed; if every point was equal this leaves one
    // point, which the size check below rejects.
    while (p.size() > 1 && p.back() == p.front()) {
        p.pop_back();
    }
    double area = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        // Twice the signed area by the shoelace formula about the origin: positive for a
        // counter-clockwise outline.
        area += cross2({0, 0}, p[i], p[(i + 1) % p.size()]);
    }
    if (p.size() < 3 || area == 0) {
        throw std::invalid_argument(std::string(who) + ": the outline needs three points and area");
    }
    if (area < 0) {
        // Reversing all but point 0 flips the direction while point 0 stays first: points 0,1,2,3
        // become 0,3,2,1.
        std::reverse(p.begin() + 1, p.end());
    }
    if (!simplePolygon(p)) {
        throw std::invalid_argument(std::string(who) + ": the outline crosses or touches itself");
    }
    return p;
}

bool insideTriangle(const Vec2& p, const Vec2& a, const Vec2& b, const Vec2& c) {
    // Inclusive test for a counter-clockwise triangle: a point on an edge or corner counts as
    // inside.
    return cross2(a, b, p) >= 0 && cross2(b, c, p) >= 0 && cross2(c, a, p) >= 0;
}

// Ear clipping of a counter-clockwise simple polygon; triangles index the polygon's points.
std::vector<std::array<uint32_t, 3>> triangulate(const std::vector<Vec2>& p) {
    // left holds the polygon indices not yet clipped, in outline order.
    std::vector<uint32_t> left(p.size());
    std::iota(left.begin(), left.end(), 0u);
    std::vector<std::array<uint32_t, 3>> out;
    // start is where the next search begins, so after each clip the search resumes at the point
    // that followed the ear instead of at index 0.
    size_t start = 0;
    while (left.size() > 3) {
        const size_t m = left.size();
        bool clipped = false;
        for (size_t step = 0; step < m && !clipped; ++step) {
            const size_t k = (start + step) % m;
            const uint32_t i0 = left[(k + m - 1) % m], i1 = left[k], i2 = left[(k + 1) % m];
            // Only convex corners can be ears; for a counter-clockwise outline that means cross2 >
            // 0.
            if (cross2(p[i0], p[i1], p[i2]) <= 0) {
                continue; // reflex or straight
            }
            bool blocked = false;
            for (uint32_t j : left) {
                // Any other remaining point inside or on the candidate triangle blocks it; points
                // at the same position as one of its corners are not counted.
                if (j != i0 && j != i1 && j != i2 && p[j] != p[i0] && p[j] != p[i1] &&
                    p[j] != p[i2] && insideTriangle(p[j], p[i0], p[i1], p[i2])) {
                    blocked = true;
                    break;
                }
            }
            if (!blocked) {
                out.push_back({i0, i1, i2});
                left.erase(left.begin() + k);
                // After the erase, k indexes the point that followed the ear; the modulo wraps to
                // 0 when the ear was the last entry.
                start = k % left.size();
                clipped = true;
            }
        }
        if (clipped) {
            continue;
        }
        // No ear: only straight runs remain to be dropped, or the outline crosses itself.
        bool dropped = false;
        // With no ear left, a point collinear with its two neighbours is removed without a
        // triangle, since it adds no area.
        for (size_t k = 0; k < m; ++k) {
            if (cross2(p[left[(k + m - 1) % m]], p[left[k]], p[left[(k + 1) % m]]) == 0) {
                left.erase(left.begin() + k);
                dropped = true;
                break;
            }
        }
        if (!dropped) {
            throw std::invalid_argument("extrude: the outline is not a simple polygon");
        }
    }
    // The last three points give a triangle only if it has area; a straight remainder adds
    // nothing.
    if (cross2(p[left[0]], p[left[1]], p[left[2]]) > 0) {
        out.push_back({left[0], left[1], left[2]});
    }
    return out;
}

// Which corners of a closed outline turn by more than creaseDegrees.
std::vector<bool> creaseCorners(const std::vector<Vec2>& p, float creaseDegrees) {
    const size_t n = p.size();
    std::vector<bool> crease(n);
    // Corner i is the turn from edge i-1 into edge i; a square outline turns 90 degrees at each
    // corner, so a 30-degree limit marks all four.
    for (size_t i = 0; i < n; ++i) {
        crease[i] = turnDegrees(p[(i + n - 1) % n], p[i], p[(i + 1) % n]) > creaseDegrees;
    }
    return crease;
}

// The wall of a closed counter-clockwise outline between z = -h and z = +h, facing outward. Its
// texture seam is at the first crease corner (or point 0); edge i runs from point i to i + 1.
struct Wall {
    std::vector<uint32_t> top, bottom;  // per outline point
    uint32_t topEnd = 0, bottomEnd = 0; // the seam point's copies with u = 1
    // Index of the outline point where u starts at 0; only the edge ending there uses topEnd and
    // bottomEnd, so the last edge runs to u = 1 instead of wrapping back to 0.
    size_t seam = 0;
    // Region label of each edge, indexed by its starting point.
    std::vector<uint32_t> regionOfEdge;

    // Half 0 is the triangle with two corners at point i, half 1 the one with two at i + 1.
    void edgeFace(Builder& b, size_t i, int half) const {
        const size_t n = top.size(), j = (i + 1) % n;
        const uint32_t t1 = j == seam ? topEnd : top[j], b1 = j == seam ? bottomEnd : bottom[j];
        if (half == 0) {
            // For a counter-clockwise outline this winding faces outward: an edge along +x at y =
            // 0 with the interior at +y gives the normal (0, -2h, 0).
            b.face(bottom[i], t1, top[i], regionOfEdge[i]);
        } else {
            b.face(bottom[i], b1, t1, regionOfEdge[i]);
        }
    }
};

// Region labels from firstRegion on.
Wall makeWall(Builder& b, const std::vector<Vec2>& p, double h, float creaseDegrees,
              uint32_t firstRegion) {
    const size_t n = p.size();
    const std::vector<bool> crease = creaseCorners(p, creaseDegrees);
    Wall w;
    // find yields n when no corner creases, and % n turns that into seam 0: with 5 points and no
    // creases, 5 % 5 = 0.
    w.seam = size_t(std::find(crease.begin(), crease.end(), true) - crease.begin()) % n;
    double perimeter = 0;
    for (size_t i = 0; i < n; ++i) {
        perimeter += distance2(p[i], p[(i + 1) % n]);
    }
    w.top.resize(n);
    w.bottom.resize(n);
    double run = 0;
    for (size_t step = 0; step < n; ++step) {
        const size_t i = (w.seam + step) % n;
        // u is the share of the perimeter walked from the seam: a unit square starting at its seam
        // gets u = 0, 0.25, 0.5 and 0.75, and the extra seam copies below get 1.
        const double u = run / perimeter;
        w.bottom[i] = b.vertex({p[i][0], p[i][1], -h}, u, 0);
        w.top[i] = b.vertex({p[i][0], p[i][1], h}, u, 1);
        run += distance2(p[i], p[(i + 1) % n]);
    }
    // Extra copies of the seam point with u = 1 close the texture wrap, so the last edge runs from
    // 0.75 to 1 rather than from 0.75 back to 0.
    w.bottomEnd = b.vertex({p[w.seam][0], p[w.seam][1], -h}, 1, 0);
    w.topEnd = b.vertex({p[w.seam][0], p[w.seam][1], h}, 1, 1);
    // Regions run from one crease corner to the next; without creases the wall is one region.
    w.regionOfEdge.resize(n);
    uint32_t region = firstRegion;
    for (size_t step = 0; step < n; ++step) {
        const size_t i = (w.seam + step) % n;
        // A new region starts at each crease corner except the seam, which opens the first; the
        // edge leaving a crease corner belongs to the new region, so a creased square gets
        // firstRegion to firstRegion + 3.
        if (step > 0 && crease[i]) {
            ++region;
        }
        w.regionOfEdge[i] = region;
    }
    return w;
}

// Planar cap vertices of an outline at height z, mapped over `bounds` (minx, miny, maxx, maxy);
// `mirrorU` for a cap seen from -z.
std::vector<uint32_t> capVertices(Builder& b, const std::vector<Vec2>& p, double z,
                                  const std::array<double, 4>& bounds, bool mirrorU) {
    std::vector<uint32_t> v;
    // Width and height are kept at least 1e-30 so a zero span cannot divide by zero.
    const double w = std::max(bounds[2] - bounds[0], 1e-30);
    const double hgt = std::max(bounds[3] - bounds[1], 1e-30);
    for (const Vec2& q : p) {
        const double u = (q[0] - bounds[0]) / w;
        // u and v run from 0 at the bounds' minimum to 1 at their maximum: bounds (0, 0, 4, 2) map
        // the point (1, 2) to u = 0.25 (0.75 when mirrored) and v = 1.
        v.push_back(b.vertex({q[0], q[1], z}, mirrorU ? 1 - u : u, (q[1] - bounds[1]) / hgt));
    }
    return v;
}

void checkFinite(std::initializer_list<double> values, const char* who) {
    // Each public shape calls this first, so NaN or infinite parameters fail with a message naming
    // the shape.
    for (double v : values) {
        if (!std::isfinite(v)) {
            throw std::invalid_argument(std::string(who) + ": a parameter is not finite");
        }
    }
}

} // namespace

// ---- shapes -----------------------------------------------------------------------------------

MeshBuild sphere(float radius, int rings, int segments) {
    checkFinite({radius}, "sphere");
    if (!(radius > 0) || rings < 2 || segments < 3) {
        throw std::invalid_argument("sphere: needs radius > 0, rings >= 2, segments >= 3");
    }
    Builder b;
    // rings + 1 latitude rings run from the top pole (i = 0, z = radius) to the bottom pole, and
    // both poles are apexes.
    std::vector<Ring> ring(rings + 1);
    for (int i = 0; i <= rings; ++i) {
        const double theta = kPi * i / rings;
        // The poles take exactly plus or minus radius and zero rho rather than cos and sin of 0
        // and pi, since sin(pi) is not exactly 0 in floating point.
        const double z = i == 0 ? radius : (i == rings ? -radius : radius * std::cos(theta));
        const double rho = (i == 0 || i == rings) ? 0 : radius * std::sin(theta);
        // v runs from 1 at the top pole to 0 at the bottom.
        const double v = 1.0 - double(i) / rings;
        ring[i].apex = i == 0 || i == rings;
        for (int j = 0; j < (ring[i].apex ? segments : segments + 1); ++j) {
            const double u = ring[i].apex ? (j + 0.5) / segments : double(j) / segments;
            // j % segments returns a full ring's last entry to phi = 0, doubling the seam vertex
            // with u = 1 instead of 0.
            const double phi = 2 * kPi * (j % segments) / segments;
            ring[i].v.push_back(b.vertex({rho * std::cos(phi), rho * std::sin(phi), z}, u, v));
        }
    }
    for (int i = 0; i < rings; ++i) {
        // Flipped because the unflipped front points inward: at (radius, 0, 0) the ring direction
        // (0, 1, 0) crossed with the downward step (0, 0, -1) is (-1, 0, 0). All bands share
        // region 0, so the whole sphere is one smooth region.
        band(b, ring[i], ring[i + 1], 0, true);
    }
    return b.finish();
}

MeshBuild box(const Vec3& size) {
    checkFinite({size[0], size[1], size[2]}, "box");
    // makeCube's object is converted and stretched per axis; scale reverses the winding when an
    // odd number of the sizes are negative.
    MeshBuild m = fromObject(makeCube("", 1.0f, false));
    scale(m, size);
    return m;
}

MeshBuild extrude(const std::vector<Vec2>& outline, float depth, float creaseDegrees) {
    checkFinite({depth, creaseDegrees}, "extrude");
    if (!(depth > 0)) {
        throw std::invalid_argument("extrude: needs depth > 0");
    }
    const std::vector<Vec2> p = cleanOutline(outline, "extrude");
    const auto triangles = triangulate(p);
    // Bounds start at plus and minus 1e300 so the first point sets them.
    std::array<double, 4> bounds{1e300, 1e300, -1e300, -1e300};
    for (const Vec2& q : p) {
        bounds = {std::min(bounds[0], double(q[0])), std::min(bounds[1], double(q[1])),
                  std::max(bounds[2], double(q[0])), std::max(bounds[3], double(q[1]))};
    }
    // The solid is centred on z = 0, running from -depth/2 to +depth/2.
    const double h = 0.5 * depth;
    Builder b;
    const std::vector<uint32_t> front = capVertices(b, p, h, bounds, false);
    // Region labels: 0 for the front cap, 1 for the back cap and 2 onward for the wall sections,
    // so caps and wall are separate regions.
    const Wall wall = makeWall(b, p, h, creaseDegrees, 2);
    const std::vector<uint32_t> back = capVertices(b, p, -h, bounds, true);
    for (const auto& t : triangles) {
        b.face(front[t[0]], front[t[1]], front[t[2]], 0);
    }
    for (size_t i = 0; i < p.size(); ++i) {
        wall.edgeFace(b, i, 0);
        wall.edgeFace(b, i, 1);
    }
    for (const auto& t : triangles) {
        // Back-cap triangles use corners (t0, t2, t1) so they face -z.
        b.face(back[t[0]], back[t[2]], back[t[1]], 1);
    }
    return b.finish();
}

MeshBuild lathe(const std::vector<Vec2>& profile, int segments, float creaseDegrees,
                float startRadians, float sweepRadians) {
    // Each profile point is (radius, height) and is swept round the z axis; a repeated
    // neighbouring point is dropped.
    checkFinite({creaseDegrees, startRadians, sweepRadians}, "lathe");
    std::vector<Vec2> p;
    for (const Vec2& q : profile) {
        checkFinite({q[0], q[1]}, "lathe");
        if (q[0] < 0) {
            throw std::invalid_argument("lathe: profile radii must not be negative");
        }
        if (p.empty() || q != p.back()) {
            p.push_back(q);
        }
    }
    // round is a sweep within 1e-6 of a full turn either way; it closes the surface and needs at
    // least 3 segments, while a part sweep may have 1.
    const bool round = std::fabs(std::fabs(sweepRadians) - 2 * kPi) < 1e-6;
    if (p.size() < 2 || segments < (round ? 3 : 1) || sweepRadians == 0 ||
        std::fabs(sweepRadians) > 2 * kPi + 1e-6) {
        throw std::invalid_argument("lathe: needs two distinct profile points, segments >= 3 "
                                    "(1 for a part sweep) and a sweep of at most one turn");
    }
    const size_t n = p.size();
    std::vector<double> along(n, 0.0);
    for (size_t k = 1; k < n; ++k) {
        along[k] = along[k - 1] + distance2(p[k - 1], p[k]);
    }
    // Band k lies between profile points k and k + 1; bands split at sharp profile corners. A
    // profile that closes on itself (a torus) joins its last band to its first.
    std::vector<uint32_t> region(n - 1, 0);
    // region[k] grows by one after each profile corner turning more than creaseDegrees: the
    // profile (0,0), (1,0), (1,2), (0,2) turns 90 degrees at both inner corners, giving regions 0,
    // 1 and 2 for bottom, side and top.
    for (size_t k = 1; k + 1 < n; ++k) {
        region[k] = region[k - 1] + (turnDegrees(p[k - 1], p[k], p[k + 1]) > creaseDegrees);
    }
    // A profile that ends where it starts and is smooth at point 0 merges the last band's region
    // into region 0, so the loop has no crease at its start; with no creases at all, last is 0 and
    // nothing changes.
    if (n > 3 && p.front() == p.back() && turnDegrees(p[n - 2], p[0], p[1]) <= creaseDegrees) {
        const uint32_t last = region[n - 2];
        for (uint32_t& r : region) {
            r = r == last ? 0 : r;
        }
    }
    Builder b;
    std::vector<Ring> rings(n);
    for (size_t k = 0; k < n; ++k) {
        Ring& r = rings[k];
        // A point on the axis (radius 0) becomes an apex, since its whole sweep collapses to one
        // spot.
        r.apex = p[k][0] == 0;
        // v is the share of profile length walked: 0 at the first point and 1 at the last.
        const double v = along[k] / along[n - 1];
        for (int j = 0; j < (r.apex ? segments : segments + 1); ++j) {
            const double u = r.apex ? (j + 0.5) / segments : double(j) / segments;
            // For a full turn the last entry repeats step 0's angle, a seam with u = 1; for a part
            // sweep it is the far end at startRadians + sweepRadians.
            const int step = round ? j % segments : j;
            const double phi = startRadians + double(sweepRadians) * step / segments;
            r.v.push_back(
                b.vertex({p[k][0] * std::cos(phi), p[k][0] * std::sin(phi), p[k][1]}, u, v));
        }
    }
    for (size_t k = 0; k + 1 < n; ++k) {
        // A negative sweep runs each ring the other way round, so faces are flipped to keep the
        // same side in front as a positive sweep.
        band(b, rings[k], rings[k + 1], region[k], sweepRadians < 0);
    }
    return b.finish();
}

MeshBuild tube(const std::vector<Vec3>& path, int sides, float startRadius, float endRadius,
               bool caps) {
    checkFinite({startRadius, endRadius}, "tube");
    std::vector<D3> p;
    for (const Vec3& q : path) {
        checkFinite({q[0], q[1], q[2]}, "tube");
        // Points equal to the previous one are dropped, so every segment has a direction.
        if (p.empty() || length(d3(q) - p.back()) > 0) {
            p.push_back(d3(q));
        }
    }
    // A zero radius is allowed at one end, whose ring then becomes an apex, the tip of a cone.
    if (p.size() < 2 || sides < 3 || startRadius < 0 || endRadius < 0 ||
        (startRadius == 0 && endRadius == 0)) {
        throw std::invalid_argument("tube: needs two distinct path points, sides >= 3 and a "
                                    "radius above 0 at one end at least");
    }
    const size_t n = p.size();
    std::vector<double> along(n, 0.0);
    for (size_t i = 1; i < n; ++i) {
        along[i] = along[i - 1] + length(p[i] - p[i - 1]);
    }
    // Tangents halve the turn at each joint; normals are carried along without twisting.
    std::vector<D3> tangent(n), normal(n);
    for (size_t i = 0; i < n; ++i) {
        // in is the segment before point i and out the one after, the end points reusing their
        // only segment; the tangent is their normalised sum, the bisector, and falls back to out
        // when the path reverses and the sum vanishes.
        const D3 in = normalised(p[std::max<size_t>(i, 1)] - p[std::max<size_t>(i, 1) - 1]);
        const D3 out = normalised(p[std::min(i + 1, n - 1)] - p[std::min(i + 1, n - 1) - 1]);
        const D3 sum = in + out;
        tangent[i] = length(sum) > 1e-9 ? normalised(sum) : out;
    }
    const D3 t0 = tangent[0];
    // The world axis least aligned with the first tangent gives the first normal once projected
    // off the tangent: tangent (0, 0, 1) picks (1, 0, 0), and the normal comes out as (1, 0, 0).
    const D3 least = std::fabs(t0.x) <= std::fabs(t0.y) && std::fabs(t0.x) <= std::fabs(t0.z)
                         ? D3{1, 0, 0}
                         : (std::fabs(t0.y) <= std::fabs(t0.z) ? D3{0, 1, 0} : D3{0, 0, 1});
    normal[0] = normalised(cross(cross(t0, least), t0));
    for (size_t i = 1; i < n; ++i) {
        // Each normal is the previous one rotated by the angle between successive tangents about
        // their cross product, then projected off the new tangent; a straight run copies it
        // unchanged.
        const D3 axis = cross(tangent[i - 1], tangent[i]);
        D3 next = normal[i - 1];
        if (length(axis) > 1e-12) {
            next = rotated(next, normalised(axis),
                           std::atan2(length(axis), dot(tangent[i - 1], tangent[i])));
        }
        normal[i] = normalised(next - tangent[i] * dot(tangent[i], next));
    }

    Builder b;
    auto radiusAt = [&](size_t i) {
        // The radius varies linearly with distance along the path, not with point index.
        return startRadius + (double(endRadius) - startRadius) * along[i] / along[n - 1];
    };
    auto ringPoint = [&](size_t i, int k) {
        // k % sides makes entry sides of a full ring coincide in position with entry 0.
        const double theta = 2 * kPi * (k % sides) / sides;
        const D3 binormal = cross(tangent[i], normal[i]);
        return p[i] + (normal[i] * std::cos(theta) + binormal * std::sin(theta)) * radiusAt(i);
    };
    auto cap = [&](size_t i, bool atStart) {
        // A cap is a fan from a centre vertex at the path end, with texture coordinates on a
        // circle of radius 0.5 centred at (0.5, 0.5).
        const uint32_t centre = b.vertex(p[i], 0.5, 0.5);
        std::vector<uint32_t> rim;
        for (int k = 0; k < sides; ++k) {
            const double theta = 2 * kPi * k / sides;
            // The start cap's v is mirrored because it is seen from the opposite side to the end
            // cap.
            const double mirror = atStart ? -1 : 1;
            rim.push_back(b.vertex(ringPoint(i, k), 0.5 + 0.5 * std::cos(theta),
                                   0.5 + 0.5 * mirror * std::sin(theta)));
        }
        for (int k = 0; k < sides; ++k) {
            const uint32_t r0 = rim[k], r1 = rim[(k + 1) % sides];
            // The start cap is wound opposite to the end cap; regions 1 and 2 keep both caps apart
            // from the side, region 0.
            if (atStart) {
                b.face(centre, r1, r0, 1);
            } else {
                b.face(centre, r0, r1, 2);
            }
        }
    };
    if (caps && startRadius > 0) {
        cap(0, true);
    }
    std::vector<Ring> rings(n);
    for (size_t i = 0; i < n; ++i) {
        Ring& r = rings[i];
        // Only an end whose radius is zero gives a zero radius here, and that ring becomes an
        // apex.
        r.apex = radiusAt(i) == 0;
        const double v = along[i] / along[n - 1];
        for (int k = 0; k < (r.apex ? sides : sides + 1); ++k) {
            const double u = r.apex ? (k + 0.5) / sides : double(k) / sides;
            r.v.push_back(b.vertex(ringPoint(i, k), u, v));
        }
    }
    for (size_t i = 0; i + 1 < n; ++i) {
        band(b, rings[i], rings[i + 1], 0, false);
    }
    if (caps && endRadius > 0) {
        cap(n - 1, false);
    }
    return b.finish();
}

MeshBuild disc(float radius, int segments, int rings, const Vec3& normal) {
    checkFinite({radius, normal[0], normal[1], normal[2]}, "disc");
    // The normal is normalised before the checks, so a zero normal shows up as length 0.
    const D3 n = normalised(d3(normal));
    if (!(radius > 0) || segments < 3 || rings < 1 || length(n) == 0) {
        throw std::invalid_argument("disc: needs radius > 0, segments >= 3, rings >= 1 and a "
                                    "normal that is not zero");
    }
    Builder b;
    // The disc is built flat in the xy plane facing +z, with texture coordinates covering a
    // centred circle, and then turned to face normal.
    const uint32_t centre = b.vertex({0, 0, 0}, 0.5, 0.5);
    std::vector<std::vector<uint32_t>> ring(rings + 1);
    for (int i = 1; i <= rings; ++i) {
        // The rings are equally spaced circles: radius 2 with 4 rings places them at 0.5, 1, 1.5
        // and 2.
        const double rho = radius * double(i) / rings;
        for (int j = 0; j < segments; ++j) {
            const double phi = 2 * kPi * j / segments;
            const double x = rho * std::cos(phi), y = rho * std::sin(phi);
            ring[i].push_back(b.vertex({x, y, 0}, 0.5 + 0.5 * x / radius, 0.5 + 0.5 * y / radius));
        }
    }
    for (int j = 0; j < segments; ++j) {
        // The innermost ring is a fan round the centre vertex.
        b.face(centre, ring[1][j], ring[1][(j + 1) % segments], 0);
    }
    for (int i = 1; i < rings; ++i) {
        for (int j = 0; j < segments; ++j) {
            const int k = (j + 1) % segments;
            // Each quad between rings i and i+1 is split into two triangles wound the same way as
            // the fan.
            b.face(ring[i][j], ring[i + 1][j], ring[i + 1][k], 0);
            b.face(ring[i][j], ring[i + 1][k], ring[i][k], 0);
        }
    }
    MeshBuild m = b.finish();
    const D3 z{0, 0, 1};
    // Rotating about z x n by atan2(|z x n|, z . n) carries +z onto n: for n = (1, 0, 0) the axis
    // is (0, 1, 0) and the angle 90 degrees.
    const D3 axis = cross(z, n);
    if (length(axis) > 1e-12) {
        rotate(m, f3(normalised(axis)), float(std::atan2(length(axis), dot(z, n))));
    } else if (n.z < 0) {
        // For n along -z the cross product vanishes; negating y and z is a half turn, and with a
        // factor product of +1 scale keeps the winding.
        scale(m, {1, -1, -1}); // half a turn about x, exactly
    }
    return m;
}

MeshBuild toothedDisc(float innerRadius, float outerRadius, int teeth, float thickness,
                      const ToothShape& shape, float creaseDegrees) {
    checkFinite(
        {innerRadius, outerRadius, thickness, shape.rise, shape.top, shape.fall, creaseDegrees},
        "toothedDisc");
    // used is the share of each tooth pitch taken by rise, top and fall; the rest is root arc.
    const double used = double(shape.rise) + shape.top + shape.fall;
    if (!(innerRadius > 0) || !(outerRadius > innerRadius) || teeth < 3 || thickness < 0 ||
        shape.rise < 0 || shape.top < 0 || shape.fall < 0 || used > 1 + 1e-6 ||
        shape.rise + shape.fall <= 0) {
        throw std::invalid_argument("toothedDisc: needs 0 < innerRadius < outerRadius, teeth >= 3, "
                                    "thickness >= 0, tooth fractions >= 0 summing to <= 1 and a "
                                    "flank (rise or fall above 0)");
    }
    // Outline in increasing angle; arcs at the root and tip circles get a point every 7.5
    // degrees at most, so a disc with few teeth stays round.
    const double pitch = 2 * kPi / teeth, maxStep = 2 * kPi / 48;
    std::vector<Vec2> p;
    auto point = [&](double r, double angle) {
        p.push_back({float(r * std::cos(angle)), float(r * std::sin(angle))});
    };
    auto arc = [&](double r, double from, double to) { // points after `from`, before `to`
        // steps counts intervals, so an arc gains steps - 1 inner points, and the 1e-9 keeps an
        // exact multiple of maxStep from gaining a step. With 12 teeth the pitch is 30 degrees;
        // rise 0.2, top 0.3, fall 0.2 put the tip at 6 to 15 degrees, 9 / 7.5 gives 2 steps and
        // one point at 10.5 degrees.
        const int steps = int(std::ceil((to - from) / maxStep - 1e-9));
        for (int s = 1; s < steps; ++s) {
            point(r, from + (to - from) * s / steps);
        }
    };
    for (int t = 0; t < teeth; ++t) {
        const double a0 = pitch * t;
        const double tipStart = a0 + pitch * shape.rise, tipEnd = tipStart + pitch * shape.top;
        const double rootStart = a0 + pitch * used;
        // Per tooth: the root point at its start angle, the tip start, tip arc and tip end when
        // top > 0, then the root start and root arc up to the next tooth when used < 1.
        point(innerRadius, a0);
        point(outerRadius, tipStart);
        if (shape.top > 0) {
            arc(outerRadius, tipStart, tipEnd);
            point(outerRadius, tipEnd);
        }
        if (used < 1 - 1e-6) {
            point(innerRadius, rootStart);
            arc(innerRadius, rootStart, a0 + pitch);
        }
    }
    const size_t n = p.size();
    const double h = 0.5 * thickness;
    // Caps are mapped over the outer circle's square, so texture coordinates are centred on the
    // axis.
    const std::array<double, 4> bounds{-outerRadius, -outerRadius, outerRadius, outerRadius};
    Builder b;
    // The outline's points run in increasing angle round the origin, so a fan from a centre vertex
    // covers each cap without ear clipping.
    const uint32_t frontCentre = b.vertex({0, 0, h}, 0.5, 0.5);
    const std::vector<uint32_t> front = capVertices(b, p, h, bounds, false);
    // Thickness 0 gives only the front face, with no wall or back.
    const bool solid = thickness > 0;
    uint32_t backCentre = 0;
    std::vector<uint32_t> back;
    Wall wall;
    if (solid) {
        wall = makeWall(b, p, h, creaseDegrees, 2);
        backCentre = b.vertex({0, 0, -h}, 0.5, 0.5);
        back = capVertices(b, p, -h, bounds, true);
    }
    // Centres of the four faces of an edge lie a third, a half, a half and two thirds along
    // it, so this order keeps them advancing round the axis.
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        if (solid) {
            wall.edgeFace(b, i, 0);
        }
        b.face(frontCentre, front[i], front[j], 0);
        if (solid) {
            // Back triangles run j to i so they face -z; region 1 keeps them apart from the front,
            // region 0.
            b.face(backCentre, back[j], back[i], 1);
            wall.edgeFace(b, i, 1);
        }
    }
    return b.finish();
}

// ---- changes ----------------------------------------------------------------------------------

void translate(MeshBuild& mesh, const Vec3& offset) {
    for (Vec3& p : mesh.positions) {
        p = {p[0] + offset[0], p[1] + offset[1], p[2] + offset[2]};
    }
}

void scale(MeshBuild& mesh, const Vec3& factors) {
    for (Vec3& p : mesh.positions) {
        p = {p[0] * factors[0], p[1] * factors[1], p[2] * factors[2]};
    }
    // A negative product mirrors the mesh and turns its faces inside out, so the winding is
    // reversed: (-1, 1, 1) reverses, (1, -1, -1) does not.
    if (double(factors[0]) * factors[1] * factors[2] < 0) {
        reverseWinding(mesh);
    }
}

void rotate(MeshBuild& mesh, const Vec3& axis, float radians) {
    const D3 a = normalised(d3(axis));
    // normalised turns a zero axis into zero, so the check follows it.
    if (length(a) == 0) {
        throw std::invalid_argument("rotate: the axis is zero");
    }
    for (Vec3& p : mesh.positions) {
        p = f3(rotated(d3(p), a, radians));
    }
}

void transform(MeshBuild& mesh, const Vec3& xAxis, const Vec3& yAxis, const Vec3& zAxis,
               const Vec3& origin) {
    const D3 x = d3(xAxis), y = d3(yAxis), z = d3(zAxis), o = d3(origin);
    for (Vec3& p : mesh.positions) {
        // Local coordinates map onto the given axes plus origin; the axes need not be unit length
        // or at right angles.
        p = f3(o + x * p[0] + y * p[1] + z * p[2]);
    }
    // A negative triple product means a left-handed frame, which mirrors the mesh and so needs the
    // winding reversed.
    if (dot(cross(x, y), z) < 0) {
        reverseWinding(mesh);
    }
}

void reverseWinding(MeshBuild& mesh) {
    for (auto& f : mesh.faces) {
        // Swapping two corners reverses the orientation while corner 0 stays in place.
        std::swap(f[1], f[2]);
    }
}

void mapTexCoords(MeshBuild& mesh, float scaleU, float scaleV, float offsetU, float offsetV) {
    for (Vec2& t : mesh.texCoords) {
        // Scale applies before offset: u = 0.5 with scale 2 and offset 0.1 gives 1.1.
        t = {t[0] * scaleU + offsetU, t[1] * scaleV + offsetV};
    }
}

void append(MeshBuild& mesh, const MeshBuild& part) {
    // Part's corners are shifted by this vertex count: appended to a mesh of 8 vertices, its
    // corner 0 becomes 8.
    const uint32_t base = uint32_t(mesh.positions.size());
    // Records built by hand may leave words or materials out: fill them in before appending.
    mesh.smoothing.resize(mesh.faces.size(), 1);
    mesh.materials.resize(mesh.faces.size());
    // Padding texCoords first lines the part's coordinates up with its own vertices; padded
    // smoothing words are 1.
    mesh.texCoords.resize(mesh.positions.size());
    mesh.positions.insert(mesh.positions.end(), part.positions.begin(), part.positions.end());
    mesh.texCoords.insert(mesh.texCoords.end(), part.texCoords.begin(), part.texCoords.end());
    // Pads again in case the part has fewer texture coordinates than vertices.
    mesh.texCoords.resize(mesh.positions.size());
    for (const auto& f : part.faces) {
        mesh.faces.push_back({f[0] + base, f[1] + base, f[2] + base});
    }
    mesh.smoothing.insert(mesh.smoothing.end(), part.smoothing.begin(), part.smoothing.end());
    mesh.smoothing.resize(mesh.faces.size(), 1);
    mesh.materials.insert(mesh.materials.end(), part.materials.begin(), part.materials.end());
    mesh.materials.resize(mesh.faces.size());
}

MeshBuild merge(const std::vector<MeshBuild>& parts) {
    MeshBuild m;
    for (const MeshBuild& part : parts) {
        // Parts are appended in order, and each keeps its face order.
        append(m, part);
    }
    return m;
}

void setMaterial(MeshBuild& mesh, const std::string& material) {
    // Replaces every face's material, whatever was there before.
    mesh.materials.assign(mesh.faces.size(), material);
}

namespace {

// Applies a new face order: order[k] is the old index of the face that goes to place k.
void permuteFaces(MeshBuild& mesh, const std::vector<size_t>& order) {
    MeshBuild out;
    // Smoothing and materials are padded to one per face first, so indexing them by k stays in
    // range.
    mesh.smoothing.resize(mesh.faces.size(), 1);
    mesh.materials.resize(mesh.faces.size());
    for (size_t k : order) {
        out.faces.push_back(mesh.faces[k]);
        out.smoothing.push_back(mesh.smoothing[k]);
        out.materials.push_back(mesh.materials[k]);
    }
    mesh.faces = std::move(out.faces);
    mesh.smoothing = std::move(out.smoothing);
    mesh.materials = std::move(out.materials);
}

} // namespace

void orderFacesBy(MeshBuild& mesh, const std::function<float(const Vec3& centre)>& key) {
    std::vector<float> keys;
    for (const auto& f : mesh.faces) {
        // The key is evaluated once per face, at the centroid of its three corners.
        const D3 c =
            (d3(mesh.positions[f[0]]) + d3(mesh.positions[f[1]]) + d3(mesh.positions[f[2]])) *
            (1.0 / 3);
        keys.push_back(key(f3(c)));
    }
    std::vector<size_t> order(mesh.faces.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // stable_sort keeps faces with equal keys in their current order.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return keys[a] < keys[b]; });
    permuteFaces(mesh, order);
}

void reverseFaceOrder(MeshBuild& mesh) {
    std::vector<size_t> order(mesh.faces.size());
    // Filling from the back gives order[0] = n - 1, so the last face comes first.
    std::iota(order.rbegin(), order.rend(), size_t(0));
    permuteFaces(mesh, order);
}

void smoothAll(MeshBuild& mesh) {
    // Word 1 on every face puts the whole mesh into one smoothing group.
    mesh.smoothing.assign(mesh.faces.size(), 1);
}

namespace {

// Position numbers: vertices at exactly the same place share one.
std::vector<uint32_t> positionIds(const MeshBuild& mesh) {
    std::map<Vec3, uint32_t> ids;
    std::vector<uint32_t> out;
    for (const Vec3& p : mesh.positions) {
        // emplace keeps the id of a position already seen, so ids are numbered in order of first
        // appearance.
        out.push_back(ids.emplace(p, uint32_t(ids.size())).first->second);
    }
    return out;
}

struct UnionFind {
    std::vector<uint32_t> parent;
    explicit UnionFind(size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0u); }
    uint32_t find(uint32_t x) {
        while (parent[x] != x) {
            // Path halving: each step links x to its grandparent, shortening later searches.
            x = parent[x] = parent[parent[x]];
        }
        return x;
    }
    // Roots are linked directly; joining two faces already in one set changes nothing.
    void join(uint32_t a, uint32_t b) { parent[find(a)] = find(b); }
};

// For every key (a vertex or a position), the regions of the faces touching it, without repeats.
std::vector<std::vector<uint32_t>> regionsAt(const MeshBuild& mesh,
                                             const std::vector<uint32_t>& keyOfVertex, size_t keys,
                                             const std::vector<uint32_t>& region) {
    std::vector<std::vector<uint32_t>> at(keys);
    for (size_t f = 0; f < mesh.faces.size(); ++f) {
        for (uint32_t v : mesh.faces[f]) {
            std::vector<uint32_t>& list = at[keyOfVertex[v]];
            // Each region is listed once per key, however many of its faces touch it.
            if (std::find(list.begin(), list.end(), region[f]) == list.end()) {
                list.push_back(region[f]);
            }
        }
    }
    return at;
}

std::vector<std::set<uint32_t>> neighbours(const std::vector<std::vector<uint32_t>>& at,
                                           size_t regions) {
    // Two regions are neighbours when both appear at any one key.
    std::vector<std::set<uint32_t>> near(regions);
    for (const auto& list : at) {
        for (uint32_t a : list) {
            for (uint32_t b : list) {
                if (a != b) {
                    near[a].insert(b);
                }
            }
        }
    }
    return near;
}

} // namespace

void smoothByAngle(MeshBuild& mesh, float creaseDegrees) {
    const size_t faces = mesh.faces.size();
    std::vector<D3> normals(faces);
    for (size_t f = 0; f < faces; ++f) {
        const D3 a = d3(mesh.positions[mesh.faces[f][0]]);
        // The normal comes from the two edges at corner 0; a degenerate face gets zero length,
        // joins nothing below and so keeps a region of its own.
        normals[f] = normalised(cross(d3(mesh.positions[mesh.faces[f][1]]) - a,
                                      d3(mesh.positions[mesh.faces[f][2]]) - a));
    }
    // Coplanar faces join even at 0 degrees, despite rounding.
    const double joinCosine = std::cos((double(creaseDegrees) + 0.01) * kPi / 180.0);
    const std::vector<uint32_t> pos = positionIds(mesh);
    std::map<std::pair<uint32_t, uint32_t>, std::vector<uint32_t>> edges;
    // Edges are keyed by position ids rather than vertex indices, so faces split at a texture seam
    // still share an edge.
    for (uint32_t f = 0; f < faces; ++f) {
        for (int k = 0; k < 3; ++k) {
            const uint32_t a = pos[mesh.faces[f][k]], b = pos[mesh.faces[f][(k + 1) % 3]];
            edges[{std::min(a, b), std::max(a, b)}].push_back(f);
        }
    }
    UnionFind regions(faces);
    for (const auto& [edge, list] : edges) {
        for (size_t i = 0; i < list.size(); ++i) {
            for (size_t j = i + 1; j < list.size(); ++j) {
                const D3 &n1 = normals[list[i]], &n2 = normals[list[j]];
                // Faces join when their normals differ by at most creaseDegrees, e.g. 30 gives a
                // cosine limit of cos(30.01 degrees); joins chain through union-find, so a region
                // can bend further than the limit across many edges.
                if (length(n1) > 0 && length(n2) > 0 && dot(n1, n2) >= joinCosine) {
                    regions.join(list[i], list[j]);
                }
            }
        }
    }
    std::vector<uint32_t> label(faces);
    for (uint32_t f = 0; f < faces; ++f) {
        label[f] = regions.find(f);
    }
    assignSmoothing(mesh, label);
}

void assignSmoothing(MeshBuild& mesh, const std::vector<uint32_t>& regionOfFace) {
    if (regionOfFace.size() != mesh.faces.size()) {
        throw std::invalid_argument("assignSmoothing: one region per face is needed");
    }
    // Regions numbered in order of first face.
    std::map<uint32_t, uint32_t> dense;
    std::vector<uint32_t> region(regionOfFace.size());
    for (size_t f = 0; f < regionOfFace.size(); ++f) {
        region[f] = dense.emplace(regionOfFace[f], uint32_t(dense.size())).first->second;
    }
    const size_t count = dense.size();
    const std::vector<uint32_t> pos = positionIds(mesh);
    const size_t positions = pos.empty() ? 0 : *std::max_element(pos.begin(), pos.end()) + 1;
    // Regions meeting at a position, even through split vertices, count as neighbours.
    const auto nearByPosition = neighbours(regionsAt(mesh, pos, positions, region), count);
    std::vector<uint32_t> identity(mesh.positions.size());
    std::iota(identity.begin(), identity.end(), 0u);
    std::vector<std::set<uint32_t>> nearByIndex; // built only when 32 bits run out
    std::vector<uint32_t> word(count, 0);
    for (uint32_t r = 0; r < count; ++r) {
        // OR of the words already given to neighbours; regions not yet visited still hold 0 and
        // add nothing.
        uint32_t taken = 0;
        for (uint32_t other : nearByPosition[r]) {
            taken |= word[other];
        }
        if (taken != 0xFFFFFFFFu) {
            // Lowest free bit: neighbours holding 1 and 4 give taken = 5, so bit 2 is chosen.
            uint32_t bit = 1;
            while (taken & bit) {
                bit <<= 1;
            }
            word[r] = bit;
            continue;
        }
        // Reached only when all 32 bits are taken: neighbours are then worked out by vertex index
        // instead of position, built once and reused for later regions.
        if (nearByIndex.empty()) {
            nearByIndex = neighbours(regionsAt(mesh, identity, identity.size(), region), count);
        }
        std::set<uint32_t> used;
        for (uint32_t other : nearByIndex[r]) {
            used.insert(word[other]);
        }
        // The word is the smallest positive value not held by any such neighbour, counting up from
        // 1.
        uint32_t w = 1;
        while (used.count(w)) {
            ++w;
        }
        word[r] = w;
    }
    mesh.smoothing.resize(mesh.faces.size());
    for (size_t f = 0; f < region.size(); ++f) {
        mesh.smoothing[f] = word[region[f]];
    }
}

// ---- 3DS objects and files ----------------------------------------------------------------

Model3dsObject toObject(const MeshBuild& mesh, const std::string& name) {
    // Counts are checked before anything is narrowed to 16 bits.
    if (mesh.positions.size() > kMaxObjectCount || mesh.faces.size() > kMaxObjectCount) {
        throw std::length_error("object " + name + ": " + std::to_string(mesh.positions.size()) +
                                " vertices, " + std::to_string(mesh.faces.size()) +
                                " faces; a 3DS object holds at most 65535 of each");
    }
    // Smoothing words and materials may be empty or one per face; texture coordinates must be one
    // per vertex.
    const bool wordsOk = mesh.smoothing.empty() || mesh.smoothing.size() == mesh.faces.size();
    const bool materialsOk = mesh.materials.empty() || mesh.materials.size() == mesh.faces.size();
    if (mesh.texCoords.size() != mesh.positions.size() || !wordsOk || !materialsOk) {
        throw std::invalid_argument("object " + name +
                                    ": texture coordinates, words or "
                                    "materials do not match the vertices and "
                                    "faces");
    }
    Model3dsObject o;
    o.name = name;
    o.vertices = mesh.positions;
    o.texCoords = mesh.texCoords;
    for (const auto& f : mesh.faces) {
        for (uint32_t v : f) {
            // Each corner is range-checked before it is narrowed to uint16_t.
            if (v >= mesh.positions.size()) {
                throw std::invalid_argument("object " + name + ": a face corner is out of range");
            }
        }
        o.faces.push_back({uint16_t(f[0]), uint16_t(f[1]), uint16_t(f[2])});
    }
    o.smoothing = mesh.smoothing;
    // Faces without a smoothing word default to 1.
    o.smoothing.resize(mesh.faces.size(), 1);
    for (size_t f = 0; f < mesh.materials.size(); ++f) {
        const std::string& m = mesh.materials[f];
        // Faces with no material go in no group.
        if (m.empty()) {
            continue;
        }
        // Groups appear in the order of their material's first face, and each lists its faces in
        // increasing order.
        auto g = std::find_if(o.groups.begin(), o.groups.end(),
                              [&](const Model3dsGroup& x) { return x.material == m; });
        if (g == o.groups.end()) {
            o.groups.push_back({m, {}});
            g = o.groups.end() - 1;
        }
        g->faces.push_back(uint16_t(f));
    }
    return o;
}

MeshBuild fromObject(const Model3dsObject& object) {
    MeshBuild m;
    m.positions = object.vertices;
    m.texCoords = object.texCoords;
    // Missing texture coordinates are filled with (0, 0).
    m.texCoords.resize(m.positions.size(), Vec2{0, 0});
    for (const auto& f : object.faces) {
        m.faces.push_back({f[0], f[1], f[2]});
    }
    m.smoothing = object.smoothing;
    m.smoothing.resize(m.faces.size(), 1);
    m.materials.assign(m.faces.size(), "");
    for (const Model3dsGroup& g : object.groups) {
        for (uint16_t f : g.faces) {
            // Group face indices beyond the face count are ignored.
            if (f < m.materials.size()) {
                m.materials[f] = g.material;
            }
        }
    }
    return m;
}

Model3dsMaterial colourMaterial(const std::string& name, const Vec3& rgb, float shininess,
                                const std::string& textureMap) {
    Model3dsMaterial m;
    m.name = name;
    // Ambient is a fifth of the colour, specular a fixed light grey of 0.9, and shininess strength
    // half the shininess.
    m.ambient = {rgb[0] * 0.2f, rgb[1] * 0.2f, rgb[2] * 0.2f};
    m.diffuse = rgb;
    m.specular = {0.9f, 0.9f, 0.9f};
    m.shininess = shininess;
    m.shininessStrength = shininess * 0.5f;
    m.textureMap.fileName = textureMap;
    return m;
}

std::vector<Model3dsObject> morphFrames(const std::string& namePrefix, int count,
                                        const std::function<MeshBuild(int frame)>& makeFrame) {
    std::vector<Model3dsObject> frames;
    MeshBuild first;
    for (int f = 0; f < count; ++f) {
        MeshBuild m = makeFrame(f);
        // Materials are padded to one per face before frames are compared.
        m.materials.resize(m.faces.size());
        if (f == 0) {
            first = m;
        } else if (m.positions.size() != first.positions.size() || m.faces != first.faces ||
                   m.materials != first.materials) {
            throw std::invalid_argument("morph frame " + std::to_string(f) + " of " + namePrefix +
                                        " has other vertices, faces or materials than frame 0");
        }
        // Every frame takes frame 0's texture coordinates and smoothing, so frames built here
        // agree on everything sameTopology compares.
        m.texCoords = first.texCoords;
        m.smoothing = first.smoothing;
        char number[16];
        // Numbers are zero-padded to two digits: prefix P with frame 3 gives P03, and from 100 on
        // the number has three digits.
        std::snprintf(number, sizeof number, "%02d", f);
        frames.push_back(toObject(m, namePrefix + number));
    }
    return frames;
}

bool sameTopology(const Model3dsObject& a, const Model3dsObject& b, std::string* why) {
    // Only the first difference is reported, checked in the order vertex count, faces, texture
    // coordinates, smoothing words and groups; vertex positions are never compared.
    const char* difference = nullptr;
    if (a.vertices.size() != b.vertices.size()) {
        difference = "vertex count";
    } else if (a.faces != b.faces) {
        difference = "faces";
    } else if (a.texCoords != b.texCoords) {
        difference = "texture coordinates";
    } else if (a.smoothing != b.smoothing) {
        difference = "smoothing words";
    } else if (a.groups.size() != b.groups.size() ||
               !std::equal(a.groups.begin(), a.groups.end(), b.groups.begin(),
                           [](const Model3dsGroup& x, const Model3dsGroup& y) {
                               return x.material == y.material && x.faces == y.faces;
                           })) {
        difference = "material groups";
    }
    // why is optional and is written only when the objects differ.
    if (difference && why) {
        *why = std::string(b.name) + " differs from " + a.name + " in its " + difference;
    }
    return difference == nullptr;
}

std::vector<std::string> modelProblems(const Model3dsFile& model) {
    // Every problem is collected rather than stopping at the first, so write3dsChecked can list
    // them all.
    std::vector<std::string> problems;
    auto problem = [&](const std::string& text) { problems.push_back(text); };
    bool textured = false;
    std::set<std::string> materialNames;
    for (const Model3dsMaterial& m : model.materials) {
        // Material and map names are limited to 19 characters, object names below to 18.
        if (m.name.size() > 19) {
            problem("material name " + m.name + " is over 19 characters");
        }
        if (!materialNames.insert(m.name).second) {
            problem("material " + m.name + " is defined twice");
        }
        for (const Model3dsMap* map :
             {&m.textureMap, &m.textureMap2, &m.opacityMap, &m.bumpMap, &m.specularMap}) {
            if (map->fileName.size() > 19) {
                problem("map name " + map->fileName + " is over 19 characters");
            }
        }
        const std::string& colourMap = m.textureMap.fileName;
        if (!colourMap.empty()) {
            textured = true;
            // A case-sensitive substring search anywhere in the map name.
            if (colourMap.find("JPG") == std::string::npos) {
                problem("texture map " + colourMap + " lacks \"JPG\" in capitals: never loaded");
            }
        }
    }
    std::set<std::string> objectNames;
    for (const Model3dsObject& o : model.objects) {
        const std::string who = "object " + o.name;
        if (o.name.size() > 18) {
            problem(who + ": name over 18 characters");
        }
        if (!objectNames.insert(o.name).second) {
            problem(who + ": name used twice");
        }
        if (o.vertices.size() > kMaxObjectCount || o.faces.size() > kMaxObjectCount) {
            problem(who + ": over 65535 vertices or faces");
        }
        if (!o.texCoords.empty() && o.texCoords.size() != o.vertices.size()) {
            problem(who + ": texture coordinates do not match the vertices");
        }
        if (!o.smoothing.empty() && o.smoothing.size() != o.faces.size()) {
            problem(who + ": smoothing words do not match the faces");
        }
        for (const auto& f : o.faces) {
            if (f[0] >= o.vertices.size() || f[1] >= o.vertices.size() ||
                f[2] >= o.vertices.size()) {
                problem(who + ": a face corner is out of range");
                break;
            }
        }
        for (const Model3dsGroup& g : o.groups) {
            // Materials are gathered in the first loop, so a group may name a material defined in
            // any order.
            if (!materialNames.count(g.material)) {
                problem(who + ": material " + g.material + " is not defined");
            }
        }
        // Once any material has a colour map, every object needs exactly one group, including
        // objects with none.
        if (textured && o.groups.size() != 1) {
            problem(who + ": " + std::to_string(o.groups.size()) +
                    " material groups in a textured model (the drawing takes texture entry j "
                    "for object j)");
        }
    }
    return problems;
}

std::vector<uint8_t> write3dsChecked(const Model3dsFile& model) {
    // The model is written only when modelProblems finds nothing; otherwise every problem goes
    // into one exception message.
    const std::vector<std::string> problems = modelProblems(model);
    if (!problems.empty()) {
        std::string text = "unsound model:";
        for (const std::string& p : problems) {
            text += "\n  " + p;
        }
        throw std::invalid_argument(text);
    }
    return write3ds(model);
}
