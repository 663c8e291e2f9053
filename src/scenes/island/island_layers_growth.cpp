// The island's growth layers, drawn additively after the flashes: the creeping paths and their
// spirals, the flowers at the anchors, the anchor glints, sparks and dust as points, the light
// running along the vines, and the closing overlay.
#include "scenes/island/island_layers.h"

#include "math/constants.h"
#include "math/random.h"
#include "render/particles.h"
#include "render/primitives.h"
#include "render/render_target.h"
#include "scenes/common/scene_helpers.h"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int32_t kPathSpectrumBin = 46;

int32_t glTextureOf(DemoContext& ctx, int32_t slot) {
    return static_cast<int32_t>(textureNameOf(ctx, slot));
}

// A camera-facing strip along `spline` from parameter `start` to `end`, when they differ.
void tube(DemoContext& ctx, Spline& spline, int32_t segments, double start, double end,
          double halfWidth, int32_t glTexture) {
    if (!(std::fabs(end - start) > 0.01)) {
        return;
    }
    SplineRibbon r;
    r.eye = ctx.cameraEye;
    r.spline = &spline;
    r.segments = segments;
    r.start = &start;
    r.end = &end;
    r.halfWidth = &halfWidth;
    r.glTexture = glTexture;
    drawSplineTube(r);
}

// Two unit vectors across `f`.
void acrossFrame(const Vector3& f, Vector3& u, Vector3& v) {
    u = cross(f, Vector3(0.0f, 0.0f, 1.0f));
    if (length(u) < 1e-4f) {
        u = cross(f, Vector3(1.0f, 0.0f, 0.0f));
    }
    u = unit(u);
    v = unit(cross(f, u));
}

} // namespace

// Layer 12: until 27 s the paths breathe and grow over the island, each as a thin coloured line
// with a bright head and a second, slower head behind it.
void drawIslandPaths(IslandFrame& f) {
    const double t = f.t;
    if (!(t < 27.0)) {
        return;
    }
    IslandScene& scene = f.scene;
    seedRandom(5000);
    const int32_t count = static_cast<int32_t>(scene.paths.size());
    const double moving = 0.9 * count;
    const double swell = 0.08 * (2.0 - clamp01(0.1 * t));
    for (int32_t p = 0; p < moving; ++p) {
        const std::vector<Vector3>& base = scene.pathBases[p].points;
        std::vector<Vector3>& points = scene.paths[p].points;
        for (size_t i = 0; i < base.size() && i < points.size(); ++i) {
            const double r = randomUnit();
            const double factor = 1.0 + swell * std::sin((0.1 * r + 0.7) * t + base[i].y);
            points[i] = scale(base[i], narrow(factor));
        }
    }
    const int32_t gradient = glTextureOf(f.ctx, kIslandGradient);
    const double b = scene.inputs.spectrum[kPathSpectrumBin];
    const double grown = std::pow(std::max(0.0, t - 1.0), 1.35);
    const double w = 4.0 - 3.0 * clamp01((t - 4.0) * 0.3);
    // Each path's growth from its random draw, in path order.
    std::vector<double> q;
    for (int32_t p = 0; p < moving; ++p) {
        q.push_back(0.7 * (2.0 * randomUnit() + 4.0));
    }
    auto widthFactor = [&](int32_t p) {
        return 1.0 + 32.9 * (4.5 * b) * (4.5 * b) * std::sin(0.05 * p + 4.0 * t);
    };
    // The lines of every path, then their heads: the strips add onto the picture and write no
    // depth, so drawing all untextured ones first gives the same picture with one texturing
    // change instead of two a path.
    glDisable(GL_TEXTURE_2D);
    for (int32_t p = 0; p < moving; ++p) {
        const double g = grown * q[p] - p;
        if (p % 2 == 1) {
            colour3(0.05 * w, 0.47 * w, 0.46 * w);
        } else {
            colour3(0.85 * w, 0.17 * w, 0.06 * w);
        }
        tube(f.ctx, scene.paths[p], 120, clampTo(g - 100.0, 0.0, 80.0), clampTo(g, 0.0, 80.0),
             0.016 * widthFactor(p), gradient);
    }
    glEnable(GL_TEXTURE_2D);
    for (int32_t p = 0; p < moving; ++p) {
        Spline& path = scene.paths[p];
        const double g1 = clampTo(grown * q[p] - p, 0.0, 80.0);
        colour3(1.0, 1.0, 0.9);
        tube(f.ctx, path, 15, 0.8 * clampTo(g1 - 0.25, 0.0, 75.0), 0.8 * clampTo(g1, 0.0, 75.0),
             0.06 * widthFactor(p), gradient);
        colour3(1.0, 1.0, 1.1);
        const double g2 = clampTo(0.3 * grown * q[p] - 0.4 * p, 0.0, 80.0);
        tube(f.ctx, path, 10, 0.8 * clampTo(g2 - 0.15, 0.0, 75.0), 0.8 * clampTo(g2, 0.0, 75.0),
             0.015, gradient);
    }
}

// Layer 13: every third spiral unrolls from its path, one after another from 9 s.
void drawIslandSpirals(IslandFrame& f) {
    IslandScene& scene = f.scene;
    const double grown = std::pow(std::max(0.0, f.t - 9.0), 1.15);
    const int32_t gradient = glTextureOf(f.ctx, kIslandGradient);
    for (size_t j = 2; j < scene.spirals.size(); j += 3) {
        const double r = randomUnit();
        const double q = 1.7 * (2.0 * r + 4.0);
        const double g = grown * q - 0.25 * static_cast<double>(j);
        colour3(0.65, 1.0, 1.0);
        tube(f.ctx, scene.spirals[j], 30, clampTo(g - 20.0, 0.0, 20.0), clampTo(g, 0.0, 20.0),
             0.047, gradient);
    }
}

// Layer 14: from 25 s a glowing cone opens from the island's centre to a ring beyond each
// anchor, beats with the music's bar from 34 s and closes by 43.5 s.
void drawIslandFlowers(IslandFrame& f) {
    const double t = f.t;
    if (!(t > 25.0 && t < 43.5)) {
        return;
    }
    glShadeModel(GL_SMOOTH);
    glDisable(GL_TEXTURE_2D);
    for (int32_t j = 0; j < kIslandAnchorCount; ++j) {
        const Vector3& anchor = kIslandAnchors[j];
        double open = 0.0;
        if (t > 26.0) {
            const double l = clamp01(t - 26.0 - 0.23 * j);
            const double c = std::cos(kPi / 2.0 * l);
            open = l + 0.5 * std::min(1.0, 10.0 * l) * c * c;
        }
        const double a =
            open - std::max(0.0, -0.75 * std::sin(1.6 * kPi * std::max(0.0, t - 34.0 - 0.12 * j)));
        const double rim = (1.0 - clamp01((t - 37.0) * 0.15)) * a;
        if (!(rim > 0.01)) {
            continue; // a fan of one vertex draws nothing
        }
        Vector3 u, v;
        acrossFrame(anchor, u, v);
        glBegin(GL_TRIANGLE_FAN);
        colour3(0.24 * a, 0.12 * a, 0.02 * a);
        glVertex3f(0.0f, 0.0f, 0.0f);
        colour3(0.0, 0.0, 0.0);
        for (int32_t i = 0; i <= 20; ++i) {
            const double angle = kPi * i / 10.0;
            const Vector3 ring = add(scale(u, narrow(0.4 * std::cos(angle))),
                                     scale(v, narrow(0.4 * std::sin(angle))));
            const Vector3 p = add(anchor, scale(add(scale(anchor, 2.2f), ring), narrow(rim)));
            glVertex3f(p.x, p.y, p.z);
        }
        glEnd();
    }
}

// Layer 15: from 26 s each anchor sprays glints outward from the island, the spray widening
// from 39 s; every anchor draws the same 300 from seed 100.
void drawAnchorGlints(IslandFrame& f) {
    const double t = f.t;
    if (!(t > 26.0 && t < 56.0)) {
        return;
    }
    DemoContext& ctx = f.ctx;
    glEnable(GL_TEXTURE_2D);
    loadIdentityTextureMatrix();
    const double attenuation = 0.0121;
    for (const Vector3& anchor : kIslandAnchors) {
        const double v = clamp01((t - 26.0) * 0.2) - clamp01((t - 53.0) * 0.5);
        colour3(v, 0.7 * v, 0.4 * v);
        seedRandom(100);
        const double spread = 5.0 * clamp01((t - 39.0) * 0.2) + 1.0;
        setPointAttenuation(&attenuation);
        bindTexture(ctx, kIslandBlob);
        if (!(v > 0.01)) {
            continue;
        }
        enablePointSprites();
        const Vector3 out = unit(anchor);
        Vector3 u, w;
        acrossFrame(anchor, u, w);
        glBegin(GL_POINTS);
        for (int32_t i = 0; i < 300; ++i) {
            const double angle = 2.0 * kPi * randomUnit();
            const double across = randomUnit();
            const double along = randomUnit();
            const double phase = frac(0.4 * (randomUnit() + 1.0) * t);
            // Each glint leaves the anchor along its direction from the island and drifts
            // sideways as it goes; the phase runs it out and starts it again.
            const double side = 0.3 * spread * across * phase;
            const Vector3 p = add(add(anchor, scale(out, narrow(1.2 * spread * along * phase))),
                                  add(scale(u, narrow(side * std::cos(angle))),
                                      scale(w, narrow(side * std::sin(angle)))));
            glVertex3f(p.x, p.y, p.z);
        }
        glEnd();
        disablePointSprites();
    }
}

namespace {

// One of the dust points: a lane at y -1, 0 or 1, rising along x and fading at both ends.
void dustPoint(int32_t i, double t, bool bright) {
    const double lane = i % 3 == 0 ? 0.0 : (i % 3 == 1 ? -1.0 : 1.0);
    const double r1 = randomUnit(), r2 = randomUnit(), r3 = randomUnit();
    const double r4 = randomUnit(), r5 = randomUnit(), r6 = randomUnit();
    double z = 4.0 * r1 - 2.0;
    double y = lane + 0.3 * (r2 - 0.5);
    if (r3 < 0.1) {
        z = 5.0 * r4 - 2.5;
        y = lane + 0.5 * (r5 - 0.5);
    }
    const double q = r6 + 0.15 * t;
    const double phi = q - std::trunc(q);
    const double e = clamp01(3.0 * std::sin(kPi * phi));
    if (bright) {
        colour3(0.1 * e, 0.9 * e, e);
        glVertex3f(narrow(12.0 * phi * phi * phi), narrow(y), narrow(z));
    } else {
        colour3(0.1 * e, 0.4 * e, 0.8 * e);
        glVertex3f(narrow(9.0 * phi * phi), narrow(y), narrow(z));
    }
}

} // namespace

// Layer 16: the sparks as points (46 to 51.81 s) and, from 48.8 s, dust rising in three lanes.
void drawIslandPoints(IslandFrame& f) {
    const double t = f.t;
    IslandScene& scene = f.scene;
    glDisable(GL_TEXTURE_2D);
    // Point sprites only around the point batches: on llvmpipe a textured quad drawn while they
    // are on adds nothing.
    enablePointSprites();
    const double sparkSize = 0.0021;
    setPointAttenuation(&sparkSize);
    if (t > 46.0 && t < kIslandWaterTime) {
        glBegin(GL_POINTS);
        drawSparkPoints(scene.sparksA, f.step);
        drawSparkPoints(scene.sparksB, f.step);
        glEnd();
    }
    const double dustSize = 0.0081;
    setPointAttenuation(&dustSize);
    seedRandom(10000);
    if (t > 48.8) {
        glBegin(GL_POINTS);
        for (int32_t i = 0; i < 2700; ++i) {
            dustPoint(i, t, false);
        }
        glEnd();
    }
    const double brightSize = 0.0017;
    setPointAttenuation(&brightSize);
    if (t > 48.8) {
        glBegin(GL_POINTS);
        for (int32_t i = 0; i < 800; ++i) {
            dustPoint(i, t, true);
        }
        glEnd();
    }
    disablePointSprites();
}

// Layer 17: from 24 to 45 s pulses of light run along the vines, five to a vine, each a white
// head on a green tail.
void drawAnchorVines(IslandFrame& f) {
    const double t = f.t;
    if (!(t > 24.0 && t < 45.0)) {
        return;
    }
    IslandScene& scene = f.scene;
    seedRandom(10000);
    const int32_t vines = static_cast<int32_t>(scene.vines.size());
    for (int32_t v = 0; v < vines; ++v) {
        for (int32_t k = 0; k < 5; ++k) {
            const double r = randomUnit();
            const double p = std::max(0.0, 0.09 * (r + 1.0) * (t - 28.0) + 0.3 * v + 0.1 * k);
            const double phi = p - std::trunc(p);
            const double a =
                clamp01((0.1 * k + t - 27.0) * 0.2) * (1.0 - clamp01((t - 0.15 * k - 39.0) * 0.27));
            const double l = 80.0 * clampTo(a * phi, 0.02, 0.8);
            if (std::fabs(0.23 * a) > 0.01) {
                colour3(1.0, 1.0, 1.0);
                tube(f.ctx, scene.vines[v], 3, std::max(0.0, l), std::max(0.0, l + 0.13 * a), 0.03,
                     0);
            }
            if (std::fabs(4.0 * a) > 0.01) {
                colour3(0.4, 0.9, 0.2);
                tube(f.ctx, scene.vines[v], 20, std::max(0.0, l), std::max(0.0, l + 2.0 * a), 0.009,
                     0);
            }
        }
    }
}

// Layer 18: from 55 s a veil of light and, from 58.5 s, the fade to black.
void drawIslandOverlay(IslandFrame& f) {
    const double t = f.t;
    if (!(t > 55.0)) {
        return;
    }
    DemoContext& ctx = f.ctx;
    glDisable(GL_TEXTURE_2D);
    glLoadIdentity();
    gluLookAt(0.0, 0.0, 3.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
    glDisable(GL_DEPTH_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (t > 58.0) {
        glColor4f(0.0f, 0.0f, 0.0f, narrow(clamp01((t - 58.5) * 0.75)));
        const double angle = 0.0, size = 15.0;
        glPushMatrix();
        drawBillboard(&angle, &size, &size);
        glPopMatrix();
    }
    seedRandom(seedFromValue(10000.0 * t + 20000.0));
    const double g = 0.1 * std::max(0.0, t - 60.0);
    if (g > 0.001) {
        randomUnit();
    }
    const double s = 0.8 * (6.0 * g * g + clamp01((t - 55.0) * 0.1)) + 2.3;
    glColor4f(1.0f, 1.0f, 1.0f, narrow(0.23 * clamp01((t - 54.3) * 0.23)));
    bindTexture(ctx, kIslandOverlay);
    const double angle = 44.0 * g * g;
    glPushMatrix();
    drawBillboard(&angle, &s, &s);
    glPopMatrix();
    glBlendFunc(GL_ONE, GL_ONE);
}
