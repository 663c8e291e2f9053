// The twirl scene's line layers: the helix filaments in the fog, the dashed helix ribbons wound
// round the rope, the curl with its light shafts, and the rope's tube.
#include "scenes/twirl/twirl_layers.h"

#include "framework/demo_context.h"
#include "math/constants.h"
#include "math/matrix4.h"
#include "math/random.h"
#include "render/primitives.h"
#include "scenes/common/quad_batch.h"
#include "scenes/common/scene_helpers.h"
#include "scenes/twirl/twirl_scene.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Draws a camera-facing ribbon along the trace between spline parameters start and end, with
// glTexture 0. The ribbon holds pointers to this call's own parameters, so it is built and drawn
// within the one call and must not be kept.
void strandAlong(DemoContext& ctx, Spline& trace, int32_t segments, double start, double end,
                 double halfWidth) {
    SplineRibbon ribbon;
    ribbon.eye = ctx.cameraEye;
    ribbon.spline = &trace;
    ribbon.segments = segments;
    ribbon.start = &start;
    ribbon.end = &end;
    ribbon.halfWidth = &halfWidth;
    ribbon.glTexture = 0;
    drawSplineTube(ribbon);
}

// Same as strandAlong, but a SplineTubeB over the whole spline. Its halfWidth pointer also refers
// to this call's parameter.
void tubeB(DemoContext& ctx, Spline& spline, int32_t segments, double halfWidth) {
    SplineTubeB tube;
    tube.eye = ctx.cameraEye;
    tube.spline = &spline;
    tube.segments = segments;
    tube.halfWidth = &halfWidth;
    tube.glTexture = 0;
    drawSplineTubeB(tube);
}

// Two unit vectors across the direction d (the plane of a circle around a path).
void acrossDirection(const Vector3& d, Vector3& u, Vector3& v) {
    // The y axis is the reference unless d is within about 25 degrees of it (|d.y| > 0.9), where
    // the cross product would be too short; then z is used. v is a unit vector only when d is one,
    // which helixPoint ensures.
    Vector3 reference(0.0f, 1.0f, 0.0f);
    if (std::fabs(d.y) > 0.9f) {
        reference = Vector3(0.0f, 0.0f, 1.0f);
    }
    u = cross(d, reference);
    normalize(u);
    v = cross(d, u);
}

// A point of the helix wound round the rope at rope parameter s: radius rho, phase phi.
Vector3 helixPoint(const Spline& rope, double s, double rho, double phi) {
    // The rope's direction here is the chord to the point 0.2 further on, not an exact tangent.
    const Vector3 centre = rope.point(s);
    Vector3 direction = subtract(rope.point(s + 0.2), centre);
    normalize(direction);
    Vector3 u;
    Vector3 v;
    acrossDirection(direction, u, v);
    // This is (s - 1) + 20 phi radians, so the helix turns one radian per unit of rope parameter.
    // For example, s = 1 and phi = 0 give angle 0, the point centre + rho u.
    const double angle = 20.0 * (0.05 * (s - 1.0) + phi);
    return add(centre, add(scale(u, static_cast<float>(rho * std::cos(angle))),
                           scale(v, static_cast<float>(rho * std::sin(angle)))));
}

// Only sets the fog parameters; each layer turns GL_FOG on itself. With GL_EXP and density 0.11, a
// point 10 units away keeps exp(-1.1), about a third, of its colour.
void setFog() {
    glFogi(GL_FOG_MODE, GL_EXP);
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glFogfv(GL_FOG_COLOR, black);
    glFogf(GL_FOG_DENSITY, 0.11f);
    glHint(GL_FOG_HINT, GL_DONT_CARE);
}

} // namespace

void drawHelixFilaments(TwirlScene& scene, DemoContext& ctx, const TwirlFrame& frame) {
    const double t = frame.t;
    seedRandom(50000);
    disablePointSprites();
    // The fog of this layer is also the ribbons' fog; other scenes share the offscreen context.
    setFog();
    // From 13 s nothing more is drawn, but the fog parameters above are already set.
    if (!(t < 13.0)) {
        return;
    }
    glDepthMask(GL_FALSE);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_FOG);
    // d ramps from 0 at 4 s to 1 at about 7.3 s. At t = 5.5, d = 0.45 and the dim strand reaches t
    // + 90.
    const double d = clamp01((t - 4.0) * 0.3);
    for (int k = 0; k < 15; ++k) {
        Spline& trace = scene.helixTraces[static_cast<size_t>(k)];
        colour3(0.2, 0.3, 0.1);
        strandAlong(ctx, trace, 300, t, t + 200.0 * d, 0.008);
        colour3(0.7, 1.0, 0.2);
        if (d > 0.0) {
            // The bright head sits at t + 199 to t + 201 from the first moment and widens with d.
            // The dim strand's end reaches it only as d nears 1.
            strandAlong(ctx, trace, 50, t + 199.0, t + 201.0, 0.025 * d);
        }
        colour3(0.3, 0.6, 1.0);
        // A short blue dash runs along the trace at four times the scene's pace.
        strandAlong(ctx, trace, 30, 4.0 * t, 4.0 * t + 1.0, 0.015);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_FOG);
    glDisable(GL_TEXTURE_2D);
}

void drawHelixRibbons(TwirlScene& scene, DemoContext& ctx, const TwirlFrame& frame) {
    const double t = frame.t;
    seedRandom(1000000);
    // The ribbons fade in over 15 to 20 s and out from 57 s over about 1.8 s. At t = 17.5, w =
    // 0.5; at t = 58, w = 0.44.
    const double w = clamp01((t - 15.0) * 0.2) - clamp01((t - 57.0) * 0.56);
    if (!(w > 0.001)) {
        return;
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_FOG);
    // The helix radius starts from 8 and is scaled down by up to 0.59 times the eased pulse that
    // starts at 40 s.
    const double rhoBase = (1.0 - 0.59 * easePulse(clamp01((t - 40.0) * 0.15), 3.0)) * 8.0;
    double offset = 0.8;
    if (t > 38.0) {
        // The gap between the inner and outer helix widens from 0.8 to 1.2 over 40 to 44 s and
        // closes again over 56 to 58 s.
        offset += 0.4 * (clamp01((t - 40.0) * 0.25) - clamp01((t - 56.0) * 0.5));
    }
    const double sparkFade = 1.0 - clamp01((t - 45.0) * 0.24);
    const bool late = t > 38.0;
    const double bass = scene.inputs.spectrum[28];
    // Before 38 s the width is a fixed 0.06. Later it follows spectrum bin 28: bass 0 gives 0.07,
    // and bass 0.25 gives (10 x 1.05^1.5 + 1) x 0.07, about 0.82.
    const double sparkWidth = late ? (10.0 * std::pow(4.2 * bass, 1.5) + 1.0) * 0.07 : 0.06;
    const Spline& rope = frame.ropePath;
    Spline inner;
    Spline outer;
    Spline spark;
    for (int i = 0; i < 10; ++i) {
        const double phi = 3.0 * std::sin(0.015 * t + 0.5 * i) + 2.0 * kPi * randomUnit();
        const double rho = rhoBase + 3.0 * std::sin(0.6 * t + 0.5 * i);
        inner.clear();
        outer.clear();
        inner.closed = false;
        outer.closed = false;
        // Twelve samples at rope parameters 1 to 12, on the inner radius rho and the outer radius
        // rho + offset, with the same phase.
        for (int j = 0; j < 12; ++j) {
            inner.append(helixPoint(rope, j + 1.0, rho, phi));
            outer.append(helixPoint(rope, j + 1.0, rho + offset, phi));
        }
        colour3(0.1 * w, 0.35 * w, 0.35 * w);
        tubeB(ctx, inner, 250, 0.025);
        tubeB(ctx, outer, 250, 0.025);

        // A band joins the two helices, sampled at parameters 0 to about 9.93. Six of every 60
        // samples are bright, and these dashes slide along as t grows.
        glBegin(GL_TRIANGLE_STRIP);
        for (int k = 0; k < 150; ++k) {
            if (frac(0.8 * t + k / 60.0) < 0.1) {
                colour3(0.3 * w, w, 0.8 * w);
            } else {
                colour3(0.0, 0.1 * w, 0.22 * w);
            }
            const Vector3 a = inner.point(k / 15.0);
            const Vector3 b = outer.point(k / 15.0);
            glVertex3f(a.x, a.y, a.z);
            glVertex3f(b.x, b.y, b.z);
        }
        glEnd();

        if (sparkFade > 0.01) {
            const double x = sparkFade * w;
            if (late) {
                colour3(1.4 * x, 0.3 * x, 0.2 * x);
            } else {
                colour3(1.0 * x, 0.85 * x, 0.5 * x);
            }
            // Each of the five runs keeps those of its ten samples whose q lies strictly between
            // 0.1 and 0.9. That maps to rope parameters 1.6 to 14.4. Consecutive samples are 0.005
            // apart in q.
            for (int run = 0; run < 5; ++run) {
                const double r = randomUnit();
                spark.clear();
                for (int m = 0; m < 10; ++m) {
                    const double q = frac((0.05 * m + (1.2 - 0.2 * r) * t * 1.4 + run + phi) * 0.1);
                    if (q > 0.1 && q < 0.9) {
                        spark.append(helixPoint(rope, 16.0 * q, rho + 0.5 * offset, phi));
                    }
                }
                // A run is drawn only if at least four of its samples survive. Runs near q's
                // wrap-around drop out.
                if (spark.count >= 4) {
                    tubeB(ctx, spark, 20, sparkWidth);
                }
            }
        }
        // Every helix after the first starts from this seed, so its random phase term is always
        // the same first draw.
        seedRandom(4000000);
    }
}

void drawCurl(TwirlScene& scene, DemoContext& ctx, const TwirlFrame& frame) {
    const std::vector<Vector3>& points = scene.curl.points;
    if (points.empty()) {
        return;
    }
    const double t = frame.t;
    const double bend = 0.3 * easePulse(clamp01((t - 70.5) * 0.3), 3.0);
    // This buffer is static, so it is reused across frames instead of being reallocated.
    static std::vector<Vector3> bent;
    bent.resize(points.size());
    for (size_t k = 0; k < points.size(); ++k) {
        Vector3 p = points[k];
        rotateByAngles(p, 0.0, 0.0, -0.25 * t);
        const double squared = double(p.x) * p.x + double(p.y) * p.y + double(p.z) * p.z;
        // The lift is bend x (43 - 0.1 |p|^2). Points at |p|^2 = 430 (radius about 20.7) stay put,
        // nearer ones rise and farther ones sink. With bend = 0.3, the origin rises by 12.9.
        p.y = static_cast<float>(p.y + bend * 43.0 - 0.1 * bend * squared);
        bent[k] = p;
    }
    const size_t n = bent.size();
    size_t first = 0;
    // From 84 s the curl is erased from its start over 5 s. At t = 86.5, half of the points are
    // skipped.
    if (t > 84.0) {
        first = static_cast<size_t>(n * clamp01((t - 84.0) * 0.2));
    }
    glDisable(GL_TEXTURE_2D);

    // Light shafts from every eighth point out to the far side, lit and dark by turns.
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glBegin(GL_QUAD_STRIP);
    // Each shaft goes from a curl point, in its alternating colour, to a black point five times as
    // far out and 35 lower in z. The quad strip joins neighbouring shafts. Under additive
    // blending, the black end adds nothing, so each shaft fades out.
    for (size_t k = first; k < n; k += 8) {
        const Vector3& p = bent[k];
        if ((k / 8) % 2 == 0) {
            colour3(0.05, 0.065, 0.08);
        } else {
            colour3(0.0, 0.0, 0.0);
        }
        glVertex3f(p.x, p.y, p.z);
        glColor3f(0.0f, 0.0f, 0.0f);
        glVertex3f(5.0f * p.x, 5.0f * p.y, 5.0f * p.z - 35.0f);
    }
    glEnd();

    // The dark band along the curl, from 72 s.
    const double dark = clamp01((t - 72.0) * 0.09);
    if (dark > 0.01) {
        glDisable(GL_BLEND);
        // The band brightens from k = 1 at 72 s to 5.5 at about 75.3 s. Its inner edge is each
        // point pulled 8 % toward the origin.
        const double k = 1.0 + 4.5 * clamp01((t - 72.0) * 0.3);
        colour3(0.012 * k, 0.02 * k, 0.024 * k);
        glBegin(GL_QUAD_STRIP);
        for (size_t i = first; i < n; ++i) {
            const Vector3& p = bent[i];
            glVertex3f(p.x, p.y, p.z);
            glVertex3f(0.92f * p.x, 0.92f * p.y, 0.92f * p.z);
        }
        glEnd();
    }

    // The hairline: a camera-facing quad between consecutive points.
    glLineWidth(3.0f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    static QuadBatch batch;
    batch.clear();
    const float rgba[4] = {0.7f, 0.85f, 1.0f, 1.0f};
    // The loop starts at first + 1 so each quad has a previous point. That gives n - first - 1
    // segments.
    for (size_t i = first + 1; i < n; ++i) {
        Vector3 corners[4];
        beamQuadCorners(ctx.cameraEye, bent[i - 1], bent[i], 0.08, corners);
        batch.add(corners, rgba);
    }
    batch.draw();
    glLineWidth(1.0f);
}

void drawTubeAlongPath(const Spline& path, const Vector3& up, double cutOff, double length,
                       int32_t ringsPerLength, int32_t sides, double uRepeat, double vRepeat,
                       double radius) {
    // Nothing is drawn for a vanishing radius, no sides or rings, fewer than two path points, or a
    // length that is not positive.
    if (radius < 0.001 || sides < 1 || ringsPerLength < 1 || path.count < 2 || !(length > 0.0)) {
        return;
    }
    // The whole units are always split into ringsPerLength rings of step h, and the fraction adds
    // proportionally more rings at the same step. Length 17 with 50 rings per length gives 50
    // rings of 0.34 (parameters 0 to 17). Length 17.5 gives 51 rings, reaching 17.34.
    const double whole = std::trunc(length);
    const int32_t rings =
        static_cast<int32_t>(ringsPerLength / length * (length - whole) + ringsPerLength);
    const double h = whole / ringsPerLength;
    // Each table has sides + 1 entries, so the seam vertex repeats the first with u = uRepeat
    // instead of 0.
    std::vector<float> cosines(static_cast<size_t>(sides) + 1);
    std::vector<float> sines(static_cast<size_t>(sides) + 1);
    for (int32_t k = 0; k <= sides; ++k) {
        const double a = k * (-2.0 * kPi / sides);
        cosines[static_cast<size_t>(k)] = static_cast<float>(std::cos(a));
        sines[static_cast<size_t>(k)] = static_cast<float>(std::sin(a));
    }
    // Ring j: the path's position and a frame across its tangent.
    struct Ring {
        Vector3 centre;
        Vector3 side;
        Vector3 normal;
    };
    auto ringAt = [&](double s) {
        Ring ring;
        ring.centre = path.point(s);
        // The tangent is the chord to s + 0.01. The ring's frame is built from it and the fixed up
        // vector.
        Vector3 tangent = subtract(path.point(s + 0.01), ring.centre);
        normalize(tangent);
        ring.side = cross(tangent, up);
        normalize(ring.side);
        ring.normal = cross(ring.side, tangent);
        normalize(ring.normal);
        return ring;
    };
    // These buffers are static and cleared on each call, so the arrays stay valid for the draw
    // below.
    static std::vector<float> positions;
    static std::vector<float> normals;
    static std::vector<float> texCoords;
    static std::vector<GLuint> indices;
    positions.clear();
    normals.clear();
    texCoords.clear();
    indices.clear();
    const float r = static_cast<float>(radius);
    auto emitRing = [&](const Ring& ring, double arc) {
        for (int32_t k = 0; k <= sides; ++k) {
            const float c = cosines[static_cast<size_t>(k)];
            const float s = sines[static_cast<size_t>(k)];
            const Vector3 out = add(scale(ring.side, c), scale(ring.normal, s));
            positions.insert(positions.end(), {ring.centre.x + r * out.x, ring.centre.y + r * out.y,
                                               ring.centre.z + r * out.z});
            normals.insert(normals.end(), {out.x, out.y, out.z});
            texCoords.insert(texCoords.end(), {static_cast<float>(k * uRepeat / sides),
                                               static_cast<float>(arc * vRepeat)});
        }
    };
    // arc is the chord length summed ring by ring, and it keeps growing even where rings are cut.
    // It gives the v coordinate, so the texture follows distance along the path.
    double arc = 0.0;
    Ring previous = ringAt(0.0);
    for (int32_t j = 0; j < rings; ++j) {
        const Ring next = ringAt((j + 1) * h);
        const double before = arc;
        arc += ::length(subtract(next.centre, previous.centre));
        if (arc > cutOff) {
            // Both rings of a pair are emitted fresh, 2 (sides + 1) vertices per pair. base
            // indexes the first of them.
            const GLuint base = static_cast<GLuint>(positions.size() / 3);
            emitRing(previous, before);
            emitRing(next, arc);
            // The pair as one strip, written out as triangles so that all pairs go in one draw,
            // wound so that the outside faces front.
            for (int32_t k = 0; k < sides; ++k) {
                const GLuint a = base + static_cast<GLuint>(k);
                const GLuint b = a + static_cast<GLuint>(sides + 1);
                // The two triangles are (a, a + 1, b) and (a + 1, b + 1, b).
                indices.insert(indices.end(), {a, a + 1, b, a + 1, b + 1, b});
            }
        }
        previous = next;
    }
    // This return is reached when every ring pair lies within cutOff.
    if (indices.empty()) {
        return;
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions.data());
    glNormalPointer(GL_FLOAT, 0, normals.data());
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords.data());
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT,
                   indices.data());
    // The client arrays are turned off again, so later immediate-mode layers do not read these
    // pointers.
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}
