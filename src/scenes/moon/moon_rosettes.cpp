// The moon scene's rosettes: 64 dark red ragged discs hanging on barbed-wire stems in a
// 4 x 4 x 4 lattice round the house, growing in from 20 s and bursting outwards from 29.5 s, one
// cell after another.
#include "framework/demo_context.h"
#include "math/constants.h"
#include "math/matrix4.h"
#include "math/random.h"
#include "math/spline.h"
#include "render/primitives.h"
#include "render/render_target.h"
#include "scenes/common/scene_helpers.h"
#include "scenes/moon/moon_layers.h"
#include "scenes/moon/moon_scene.h"

#include <GL/gl.h>

#include <cmath>

namespace {

// The rosettes and their stems lay the lattice out from the same seed, so each stem ends at its
// rosette.
constexpr uint32_t kRosetteSeed = 3000;
constexpr int32_t kRosetteRimPoints = 70;
// How far above its rosette a stem is tied, and how far it sways sideways at its middle.
constexpr float kStemLength = 0.55f;
constexpr float kStemSway = 0.06f;

Vector3 along(const Vector3& a, float s) {
    return scale(a, s);
}

// The direction from the lattice centre, as a fresh unit vector.
Vector3 outwards(const Vector3& v) {
    Vector3 d(v.x, v.y, v.z);
    normalize(d);
    return d;
}

// The burst's push: nothing until the cell's start, then growing with the square of the time.
float burstDistance(double t, int32_t i, double spread) {
    const double since = t - 29.5 - 0.07 * i;
    if (since <= 0.0) {
        return 0.0f;
    }
    const double d = 10.0 * 0.2 * since;
    return static_cast<float>(d * d * (1.3 + spread));
}

} // namespace

void layOutRosettes(double t, RosetteCell cells[kRosetteCount]) {
    seedRandom(kRosetteSeed);
    for (int32_t i = 0; i < kRosetteCount; ++i) {
        RosetteCell& cell = cells[i];
        Vector3 jitter;
        randomVector(jitter);
        const double spread = 0.4 * randomUnit() - 0.2;
        const Vector3 lattice(static_cast<float>((i & 3) - 1.5),
                              static_cast<float>(((i >> 2) & 3) - 1.5),
                              static_cast<float>((i >> 4) - 1.5));
        cell.rest = add(lattice, scale(jitter, 0.2f));
        cell.place = add(cell.rest, scale(outwards(lattice), burstDistance(t, i, spread)));
        // Discs face down (towards the camera under the house) with a tilt of their own, all
        // turning slowly together.
        const Vector3 base[3] = {Vector3(1.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f),
                                 Vector3(0.0f, -1.0f, 0.0f)};
        const double spin = 0.2 * t;
        for (int a = 0; a < 3; ++a) {
            cell.axes[a] = base[a];
            rotateByAngles(cell.axes[a], 2.0 * jitter.x + spin, 2.0 * jitter.y, 2.0 * jitter.z);
        }
        cell.growth = clamp01((t - 20.0 - 0.07 * i) * 0.15);
    }
}

void drawRosette(double growth, const Vector3& centre, const Vector3 axes[3]) {
    const float w = static_cast<float>(easePulse(clamp01(growth), 4.0));
    // A ragged fan spiralling out round the centre: 70 rim points, an eighth of a turn apart.
    glBegin(GL_TRIANGLE_FAN);
    glColor3f(0.0f, 0.0f, 0.0f);
    vertex(centre);
    for (int32_t m = 0; m < kRosetteRimPoints; ++m) {
        const double angle = m * kPi / 8.0;
        const double radius = 0.1 * (m / 30.0 + 0.2) + 0.05 * randomUnit();
        const float grey = static_cast<float>(0.3 * randomUnit());
        const float r = static_cast<float>(0.5 * radius) * w;
        const Vector3 rim =
            add(add(centre, along(axes[0], r * static_cast<float>(std::cos(angle)))),
                along(axes[1], r * static_cast<float>(std::sin(angle))));
        glColor3f(grey, grey, grey);
        vertex(rim);
    }
    glEnd();
    // A dark red petal wall on the same spiral, rising out of the disc along the third axis.
    glColor3f(0.3f, 0.1f, 0.1f);
    glBegin(GL_QUAD_STRIP);
    for (int32_t m = 0; m < kRosetteRimPoints; ++m) {
        const double angle = m * kPi / 8.0;
        const float r = static_cast<float>(0.05 * (m / 30.0 + 0.2)) * w;
        const Vector3 round = add(along(axes[0], static_cast<float>(std::cos(angle))),
                                  along(axes[1], static_cast<float>(std::sin(angle))));
        const float rise = static_cast<float>(0.8 + m / 350.0);
        const Vector3 foot = add(centre, along(round, r));
        const Vector3 lip =
            add(add(centre, along(round, r * rise * 1.15f)), along(axes[2], 0.35f * r * rise));
        vertex(foot);
        vertex(lip);
    }
    glEnd();
}

void drawRosettes(double t) {
    if (!(t > 20.0 && t < 38.0)) {
        return;
    }
    RosetteCell cells[kRosetteCount];
    layOutRosettes(t, cells);
    for (const RosetteCell& cell : cells) {
        drawRosette(cell.growth, cell.place, cell.axes);
    }
}

void drawRosetteStems(DemoContext& ctx, double t) {
    if (!(t > 7.0 && t < 37.0)) {
        return;
    }
    RosetteCell cells[kRosetteCount];
    layOutRosettes(t, cells);
    const float alpha = static_cast<float>(0.9 * clamp01((t - 8.0) * 0.3));
    glColor4f(0.8f, 0.75f, 0.75f, alpha);
    if (alpha <= 0.0f) {
        return;
    }
    const double halfWidth = 0.015;
    const double repeat = 3.0;
    const int32_t texture = static_cast<int32_t>(textureNameOf(ctx, kMoonBarbWire));
    for (int32_t i = 0; i < kRosetteCount; ++i) {
        const RosetteCell& cell = cells[i];
        // Tied above its lattice point (the burst carries the tie along) and hanging down to the
        // rosette with a slight sideways sway; the end points are extended by one more point so
        // that the drawn range runs from tie to rosette.
        const Vector3 push = subtract(cell.place, cell.rest);
        const Vector3 lattice(static_cast<float>((i & 3) - 1.5),
                              static_cast<float>(((i >> 2) & 3) - 1.5),
                              static_cast<float>((i >> 4) - 1.5));
        const Vector3 tie = add(add(lattice, push), Vector3(0.0f, kStemLength, 0.0f));
        const float sway = kStemSway * static_cast<float>(std::sin(0.7 * t + i));
        const Vector3 middle =
            add(scale(add(tie, cell.place), 0.5f), Vector3(sway, -0.05f, 0.5f * sway));
        Spline stem;
        stem.append(add(tie, Vector3(0.0f, 0.2f, 0.0f)));
        stem.append(tie);
        stem.append(middle);
        stem.append(cell.place);
        stem.append(add(cell.place, Vector3(0.0f, -0.2f, 0.0f)));
        SplineTubeC tube;
        tube.eye = ctx.cameraEye;
        tube.spline = &stem;
        tube.segments = 12;
        tube.halfWidth = &halfWidth;
        tube.repeat = &repeat;
        tube.glTexture = texture;
        drawSplineTubeC(tube);
    }
}
