/*
 * Turns a stretch of spline into vertex and normal arrays for a round tube whose radius is read
 * from the spline's second channel, and draws it. buildTaperedTube steps the parameter in equal
 * pieces. For each piece it emits a ring pair, the near and far rings interleaved side by side, so
 * each pair forms one triangle strip. drawTaperedTube rebuilds into static buffers on every call,
 * indexes each pair as a strip and sends all pairs with one glDrawElements over client arrays. Any
 * routine that later reads the same Spline sees channels set to 2.
 */
#include "scenes/water/tapered_tube.h"

#include "math/constants.h"

#include <GL/gl.h>

#include <cmath>

namespace {

// The ring's two axes across the direction d: p = normalize(d x s), q = normalize((d x s) x d)
// with s = normalize(d x up).
void ringAxes(const Vector3& from, const Vector3& to, const Vector3& up, Vector3& p, Vector3& q) {
    // p and q are unit vectors at right angles to the segment direction d and to each other.
    // Together they span the plane of the ring.
    Vector3 d = subtract(to, from);
    normalize(d);
    Vector3 s = cross(d, up);
    normalize(s);
    const Vector3 ds = cross(d, s);
    p = ds;
    normalize(p);
    q = cross(ds, d);
    normalize(q);
}

// Each vertex sits radius units out from the ring centre along its unit normal, so the normal
// doubles as the offset direction.
void pushVertex(TubeRings& out, const Vector3& centre, float radius, const Vector3& n) {
    out.normals.insert(out.normals.end(), {n.x, n.y, n.z});
    out.positions.insert(out.positions.end(), {centre.x + radius * n.x, centre.y + radius * n.y,
                                               centre.z + radius * n.z});
}

// The triangles of strip vertices first .. first + count - 1, each wound as the strip winds it.
void appendStripTriangles(std::vector<uint32_t>& indices, uint32_t first, uint32_t count) {
    // count vertices make count - 2 triangles. Odd triangles swap their first two vertices so
    // every triangle keeps the facing a GL triangle strip would give it.
    for (uint32_t i = 0; i + 2 < count; ++i) {
        const uint32_t a = first + i;
        if (i % 2 == 0) {
            indices.insert(indices.end(), {a, a + 1, a + 2});
        } else {
            indices.insert(indices.end(), {a + 1, a, a + 2});
        }
    }
}

} // namespace

void buildTaperedTube(Spline& path, const Vector3& up, const double* from, const double* to,
                      int32_t ringsPerUnit, int32_t sides, TubeRings& out) {
    out.ringCount = 0;
    out.sides = sides;
    out.positions.clear();
    out.normals.clear();
    const int32_t r = ringsPerUnit;
    if (r < 1 || sides < 1) {
        return;
    }
    // Worked example: from 0, to 8.75, R 40 gives start 0, end 8, f 0.75, h = 8 / 40 = 0.2 and
    // rings = 40 · 0.75 / 8.75 + 40 ≈ 43.4, so 43 pairs. With from 0, to 12, R 35 the fraction is
    // 0 and rings is exactly 35.
    const double start = std::trunc(*from);
    const double end = std::trunc(*to);
    const double f = *to - end;
    const double h = (end - start) / r;
    const double rings = r * f / *to + r;
    // The negated test also stops a NaN: a `to` of 0 with no fraction gives 0 / 0.
    if (!(rings >= 1.0)) {
        return;
    }
    const int32_t m = static_cast<int32_t>(rings);

    // There are sides + 1 angle samples, from 0 to -2π, so the seam vertex repeats with its own
    // position. The strip then closes the ring without wrapping its indices.
    std::vector<float> sines(sides + 1);
    std::vector<float> cosines(sides + 1);
    for (int32_t k = 0; k <= sides; ++k) {
        const double theta = -2.0 * kPi * k / sides;
        sines[k] = static_cast<float>(std::sin(theta));
        cosines[k] = static_cast<float>(std::cos(theta));
    }

    const size_t vertices = static_cast<size_t>(m) * 2 * (sides + 1);
    out.positions.reserve(3 * vertices);
    out.normals.reserve(3 * vertices);
    // Two channels make frame() fill radius0 and radius1; only their x component is used as the
    // radius.
    path.channels = 2;
    for (int32_t j = 0; j < m; ++j) {
        const double u = *from + j * h;
        Vector3 p0, p1, radius0, radius1;
        path.frame(u, &p0, &radius0, nullptr);
        // The far ring of pair j and the near ring of pair j + 1 are both at u + h and both take
        // their axes from the segment u + h to u + 2h. Neighbouring pairs therefore share
        // identical rings and leave no gap.
        path.frame(u + h, &p1, &radius1, nullptr);
        const Vector3 p2 = path.point(u + 2.0 * h);
        Vector3 a0, b0, a1, b1;
        ringAxes(p0, p1, up, a0, b0);
        ringAxes(p1, p2, up, a1, b1);
        for (int32_t k = 0; k <= sides; ++k) {
            // Near and far vertices alternate for each side k, which is the order the strip
            // indexing expects.
            const Vector3 n0 = add(scale(a0, sines[k]), scale(b0, cosines[k]));
            pushVertex(out, p0, radius0.x, n0);
            const Vector3 n1 = add(scale(a1, sines[k]), scale(b1, cosines[k]));
            pushVertex(out, p1, radius1.x, n1);
        }
    }
    out.ringCount = m;
}

void drawTaperedTube(Spline& path, const Vector3& up, const double* from, const double* to,
                     int32_t ringsPerUnit, int32_t sides) {
    // These buffers are static and reused on every call, so their contents last only until the
    // next tube is drawn.
    static TubeRings rings;
    static std::vector<uint32_t> indices;
    buildTaperedTube(path, up, from, to, ringsPerUnit, sides, rings);
    if (rings.ringCount < 1) {
        return;
    }
    // Each ring pair owns 2 (sides + 1) consecutive vertices; pair j starts at j times that.
    const uint32_t perStrip = 2u * static_cast<uint32_t>(rings.sides + 1);
    indices.clear();
    for (int32_t j = 0; j < rings.ringCount; ++j) {
        appendStripTriangles(indices, static_cast<uint32_t>(j) * perStrip, perStrip);
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, rings.positions.data());
    glNormalPointer(GL_FLOAT, 0, rings.normals.data());
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT,
                   indices.data());
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}
