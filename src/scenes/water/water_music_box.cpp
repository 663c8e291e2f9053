// The music-box layers of the water scene, drawn from 61 s before the early layers: the hub, the
// lid that swings open, the box rising with its clockwork of 23 turning and striking parts under
// darkening plates, a rising cluster and its sparks, a second night sky, a ring of warm clouds,
// falling red points, forty light strings and the hourglass whose glass refracts the frame.
// From 82 s the clockwork is thrown up part by part.
#include "scenes/water/water_music_box.h"

#include "assets/textures.h"
#include "framework/demo_context.h"
#include "math/constants.h"
#include "math/random.h"
#include "math/spline.h"
#include "render/camera.h"
#include "render/effects.h"
#include "render/particles.h"
#include "render/passes.h"
#include "render/pipeline_savings.h"
#include "render/primitives.h"
#include "render/render_target.h"
#include "render/texture_coverage.h"
#include "scenes/common/scene_helpers.h"
#include "scenes/water/water_late_layers.h"
#include "scenes/water/water_scene.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

// clang-format off
const ClockworkRow kClockworkRows[kClockworkRowCount] = {
    // object, offset x, y, z, speed, strike, throw start, lift weight, tilt, bob
    {8, 0.0f, 0.0f, 57.0f, -13.0, false, 84.0, 0.4, false, 0.0, 0.0},
    {3, 0.0f, 0.0f, 47.4f, -13.0, false, 85.0, 0.4, false, 0.0, 0.0},
    {5, 0.0f, 0.0f, 51.2f, -13.0, false, 86.0, 0.4, false, 0.0, 0.0},
    {1, 5.343f, 1.2f, 54.0f, 104.0, false, 85.7, 0.4, false, 0.0, 0.0},
    {9, -1.89f, 7.2f, 57.6f, 26.0, false, 84.7, 0.4, false, 0.0, 0.0},
    {9, 3.616f, 9.0f, 57.6f, -26.0, false, 83.6, 0.4, true, 0.0, 0.0},
    {3, 3.616f, 9.0f, 47.2f, -26.0, false, 83.7, 0.4, true, 0.0, 0.0},
    {1, 3.616f, 9.0f, 56.5f, -26.0, false, 82.2, 0.4, true, 0.0, 0.0},
    {8, -5.88f, 7.2f, 58.1f, 7.8, false, 82.9, 0.4, false, 0.0, 0.0},
    {3, -5.88f, 7.2f, 48.1f, 7.8, false, 82.9, 0.4, false, 0.0, 0.0},
    {1, -5.88f, 7.2f, 58.7f, 0.0, true, 82.1, 0.4, false, 0.3, 2.120796326794897},
    {9, 0.35f, -7.4f, 57.6f, 19.5, false, 85.2, 0.4, false, 0.0, 0.0},
    {1, 7.53f, -5.7f, 55.0f, 104.0, false, 82.0, 0.4, false, 0.0, 0.0},
    {9, 7.53f, -5.7f, 57.2f, 104.0, false, 84.0, 0.4, false, 0.0, 0.0},
    {3, 7.53f, -5.7f, 50.2f, 104.0, false, 84.0, 0.4, false, 0.0, 0.0},
    {5, -6.866f, -9.8f, 50.4f, -11.05, false, 84.7, 0.4, false, 0.0, 0.0},
    {1, -6.866f, -9.8f, 56.2f, 0.0, true, 84.2, 0.2, false, 0.0, 0.0},
    {3, -6.866f, -9.8f, 46.8f, -11.05, false, 84.0, 0.2, false, 0.0, 0.0},
    {5, 10.92f, 3.2f, 50.4f, 13.0, false, 85.4, 0.2, false, 0.0, 0.0},
    {3, 10.92f, 3.2f, 48.8f, 13.0, false, 84.4, 0.2, false, 0.0, 0.0},
    {9, 10.92f, 3.2f, 60.2f, 13.0, false, 83.6, 0.2, false, 0.0, 0.0},
    {1, 10.92f, 3.2f, 58.0f, 0.0, true, 83.3, 0.2, false, 0.5, 1.9207963267948966},
    {1, -10.546f, -4.8f, 53.4f, 65.0, false, 83.9, 0.2, false, 0.0, 0.0},
};
// clang-format on

namespace {

// The plate drawn among the clockwork comes after this many rows.
constexpr int32_t kRowsBelowMiddlePlate = 16;
constexpr int32_t kLightStringCount = 40;
constexpr int32_t kLightStringSteps = 80;

void drawPart(DemoContext& ctx, int32_t mesh, int32_t decal, int32_t light, int32_t effect,
              const CameraRecord& lightRecord) {
    drawShadowReceiver(ctx, mesh, decal, light, effect, sceneCamera(ctx), lightRecord,
                       ctx.meshAnimationTime);
}

// The projector of the music box: 8 units from (0, 0, 6) towards the lowered camera.
void setMusicBoxLight(DemoContext& ctx) {
    CameraRecord light = sceneCamera(ctx);
    Vector3 eye(light.eye.x, light.eye.y, light.eye.z - 9.0f);
    normalize(eye);
    light.eye = add(scale(eye, 8.0f), Vector3(0.0f, 0.0f, 6.0f));
    ctx.lightCamera = light;
}

// The hub stands at 60 until it vanishes at 88 s.
void drawHub(DemoContext& ctx, double t) {
    ctx.drawFraction = static_cast<float>(1.0 - clamp01(t - 88.0));
    ctx.objectOffset = Vector3(0.0f, 0.0f, 60.0f);
    ctx.objectAngle = 0.0;
    ctx.useObjectBasis = false;
    ctx.onlyObject = 7;
    drawPart(ctx, kWaterMeshMusicBox, kWaterBlob, kWaterLightTexture, kWaterBoxEffect,
             ctx.lightCamera);
}

// The lid tips open by up to 1.4 radians about the box's edge and rises about 27 units
// between 61.3 and 64.5 s; it is away between 72.5 and 74.3 s. It is drawn with the object the
// hub left selected: the box's own object, drawn here, would stand as a 34-unit wall round the
// hourglass the camera looks at from 74 s.
void drawLid(DemoContext& ctx, double t) {
    ctx.useObjectBasis = true;
    const double x = clamp01((t - 61.3) * 0.31);
    const double alpha = 1.3 * easePulse(x, 2.0) + 0.1;
    Vector3 d = vec(0.0, -std::cos(alpha), std::sin(alpha));
    Vector3 u(0.0f, 0.0f, 1.0f);
    Vector3 s(0.0f, 0.0f, 0.0f);
    orthonormalize(d, u, s);
    ctx.objectBasisX = d;
    ctx.objectBasisZ = u;
    ctx.objectBasisY = negate(s);
    ctx.drawFraction = static_cast<float>(clamp01(2.0 * (t - 61.1)) * (1.0 - clamp01(t - 88.0)));
    const double half = std::sin(alpha / 2.0);
    ctx.objectOffset = vec(0.0, 0.56 * alpha * half, 60.0 + 46.0 * half);
    colour3(0.9, 1.0, 1.0);
    if (t > 61.2 && !(t > 72.5 && t < 74.3)) {
        drawPart(ctx, kWaterMeshMusicBox, kWaterBlob, kWaterLightTexture, kWaterBoxEffect,
                 ctx.lightCamera);
    }
    ctx.objectOffset = Vector3(0.0f, 0.0f, 0.0f);
    ctx.useObjectBasis = false;
    ctx.onlyObject = -1;
}

// The body: builds up from 63.1 s, rides on the base and sinks a little from 81 s.
void drawBoxBody(DemoContext& ctx, double t, const Vector3& base) {
    ctx.onlyObject = 0;
    ctx.useObjectBasis = false;
    ctx.drawFraction = static_cast<float>(clamp01(2.0 * (t - 63.1)) - clamp01(t - 89.0));
    ctx.objectOffset = add(base, vec(0.0, 0.0, 38.2 - std::max(0.3 * (t - 81.0), 0.0)));
    ctx.objectAngle = 0.0;
    ctx.objectAxis = Vector3(0.0f, 0.0f, 1.0f);
    ctx.objectScale = Vector3(0.9f, 0.9f, 1.0f);
    const double w = clamp01((t - 63.1) * 0.5);
    colour3(0.25 + 0.5 * w, 0.25 + 0.75 * w, 0.35 + 0.45 * w);
    if (t > 61.9) {
        drawPart(ctx, kWaterMeshMusicBox, kWaterWood, kWaterLightTexture, kWaterBox2Effect,
                 ctx.lightCamera);
    }
    ctx.objectScale = Vector3(1.0f, 1.0f, 1.0f);
    ctx.useObjectBasis = false;
    ctx.onlyObject = -1;
}

// A 30 x 30 square at height z that darkens what lies behind it by its texture times `grey`.
void beginDarkeningPlates(DemoContext& ctx, int32_t texture, double greyLevel) {
    glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
    disableProfiles(ctx);
    loadIdentityTextureMatrix();
    resetFixedState();
    glEnable(GL_TEXTURE_2D);
    bindTexture(ctx, texture);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    grey(greyLevel);
}

void drawPlateSquare(double z) {
    const float h = static_cast<float>(z);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(-15.0f, -15.0f, h);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(15.0f, -15.0f, h);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(15.0f, 15.0f, h);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(-15.0f, 15.0f, h);
    glEnd();
}

double plateGrey(double t) {
    return clamp01(t - 62.0) * (1.0 - clamp01((t - 84.0) * 0.3));
}

// Two shadow plates just above the clockwork's top.
void drawShadowPlates(DemoContext& ctx, double t, double restingBase) {
    beginDarkeningPlates(ctx, kWaterShadowBox, plateGrey(t));
    double h = restingBase + 3.4 + 0.1;
    for (int32_t pass = 0; pass < 2; ++pass) {
        drawPlateSquare(h + 57.0);
        glDepthMask(GL_TRUE);
        h += 0.1;
    }
    enableProfiles(ctx);
    glDisable(GL_BLEND);
}

// The plate between the lower and the upper rows of the clockwork.
void drawMiddlePlate(DemoContext& ctx, double t, double restingBase) {
    beginDarkeningPlates(ctx, kWaterShadowBox, plateGrey(t));
    drawPlateSquare(restingBase + 5.88 + 0.1 + 57.0);
    glDepthMask(GL_TRUE);
    enableProfiles(ctx);
    glDisable(GL_BLEND);
}

// The squared top plate turns at 18 degrees per second; from 83 s it is lifted away, growing.
void drawTopPlate(DemoContext& ctx, double t, double restingBase) {
    beginDarkeningPlates(ctx, kWaterSquared, 0.7 * plateGrey(t));
    glPushMatrix();
    glRotatef(static_cast<GLfloat>(9.0 * 2.0 * t), 0.0f, 0.0f, 1.0f);
    const double lift = 0.9 * std::pow(std::max(t - 83.0, 0.0), 2.0);
    glTranslatef(0.0f, 0.0f, static_cast<GLfloat>(lift));
    const float grow = static_cast<float>(1.1 + 0.05 * lift);
    glScalef(grow, grow, 1.0f);
    drawPlateSquare(restingBase + 7.88 + 0.1 + 57.0);
    glPopMatrix();
    glDepthMask(GL_TRUE);
    enableProfiles(ctx);
    glDisable(GL_BLEND);
}

// The 23 parts in table order, fading to black between 87.5 and 88.9 s, with the middle plate
// after the lower rows (the items "clockwork" and "clockwork plates" take turns).
void drawClockwork(DemoContext& ctx, double t, const Vector3& base, double restingBase) {
    ClockworkPose poses[kClockworkRowCount];
    clockworkPoses(t, base, poses);
    const double g = 1.0 - clamp01((t - 87.5) * 0.7);
    grey(g);
    ctx.onlyObject = -1;
    ctx.useObjectBasis = false;
    for (int32_t row = 0; row < kClockworkRowCount; ++row) {
        if (row == kRowsBelowMiddlePlate) {
            itemEnded("clockwork");
            drawMiddlePlate(ctx, t, restingBase);
            itemEnded("clockwork plates");
            grey(g);
        }
        const ClockworkPose& pose = poses[row];
        ctx.onlyObject = pose.object;
        ctx.objectOffset = pose.offset;
        ctx.objectAxis = pose.axis;
        ctx.objectAngle = pose.angle;
        if (t > 61.7) {
            drawPart(ctx, kWaterMeshMusicBox, kWaterBlob, kWaterLightTexture, kWaterMetalEffect,
                     ctx.lightCamera);
        }
        ctx.objectAngle = 0.0;
    }
    ctx.onlyObject = -1;
    itemEnded("clockwork");
    drawTopPlate(ctx, t, restingBase);
    itemEnded("clockwork plates");
}

// Twenty cloud sprites climbing from height 58 while they fade in, and from 73 s out. Returns
// their fade, which also thins the sparks.
double drawRisingCluster(DemoContext& ctx, double t) {
    seedRandom(16000);
    ctx.objectAngle = 0.0;
    ctx.objectScale = Vector3(1.0f, 1.0f, 1.0f);
    ctx.objectOffset = Vector3(0.0f, 0.0f, 0.0f);
    ctx.drawFraction = 1.0f;
    disableProfiles(ctx);
    resetFixedState();
    loadIdentityTextureMatrix();
    glDisable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    bindTexture(ctx, kWaterClouds);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    const double c = clamp01(t - 61.0) - clamp01(t - 73.0);
    colour3(0.04 * c, 0.06 * c, 0.11 * c);
    if (c > 0.001) {
        for (int32_t i = 0; i < 20; ++i) {
            const double rise = 3.6 * (1.0 + randomUnit()) * std::max(t - 61.0, 0.0);
            Vector3 v;
            randomVector(v);
            const Vector3 at = add(scale(v, 11.0f), vec(0.0, 0.0, 58.0 + rise));
            billboardAt(at, 60.0 * randomUnit() - 30.0, 10.0, 10.0,
                        textureCoverage(ctx, kWaterClouds));
        }
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    return c;
}

// A second night sky round (0, 0, 70), tipped, fading in from 61.3 s and out from 81 s.
void drawUpperSky(DemoContext& ctx, double t) {
    const double s = clamp01(t - 61.3) * (1.0 - clamp01((t - 81.0) * 0.3));
    if (s > 0.001) {
        colour3(0.0, 0.099 * s, 0.18 * s);
        glPushMatrix();
        glTranslatef(0.0f, 0.0f, 70.0f);
        glRotatef(-16.0f, 1.0f, 0.0f, 0.0f);
        glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
        const double size = 58.0;
        drawSkyBox(static_cast<int32_t>(textureNameOf(ctx, kWaterNightSky)), &size);
        glPopMatrix();
    }
}

// Warm clouds 38 units from (0, 0, 67), crowded about the plane y = 0: brighter around 72 s,
// dimmer from 76 s, drawn out vertically from 84 s.
void drawCloudRing(DemoContext& ctx, double t) {
    glEnable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    bindTexture(ctx, kWaterClouds);
    glDepthMask(GL_FALSE);
    seedRandom(5004);
    const double m = (1.0 + 1.3 * easePulse(clamp01((t - 70.0) * 0.25), 2.0) -
                      1.3 * easePulse(clamp01((t - 76.0) * 0.4), 2.0)) *
                     (1.0 - clamp01((t - 87.0) * 0.2)) * clamp01(t - 61.02);
    colour3(0.112 * m, 0.07 * m, 0.04 * m * m);
    const double stretch = std::pow(std::max((t - 84.0) * 0.2, 0.0), 2.0);
    const double spin = std::max(t - 55.0, 0.0);
    for (int32_t i = 0; i < 46; ++i) {
        randomUnit();
        Vector3 v;
        randomVector(v);
        v.y *= 0.25f;
        normalize(v);
        v.z *= static_cast<float>(1.0 + stretch);
        v = add(scale(v, 38.0f), Vector3(0.0f, 0.0f, 67.0f));
        const double a = 2.0 * randomUnit() - 1.0;
        billboardAt(v, 60.0 * randomUnit() - 30.0 + 18.0 * a * spin, 12.0, 12.0,
                    textureCoverage(ctx, kWaterClouds));
    }
    glDepthMask(GL_TRUE);
}

// Point sprites are on for the batch alone: on llvmpipe a textured quad drawn while they are on
// adds nothing.
void drawPointBatch(const std::vector<float>& xyz) {
    if (xyz.empty()) {
        return;
    }
    enablePointSprites();
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, xyz.data());
    glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(xyz.size() / 3));
    glDisableClientState(GL_VERTEX_ARRAY);
    disablePointSprites();
}

// Sparks thrown up with the cluster, thinning out with it between 73 and 74 s.
void drawSparks(double t, double clusterFade) {
    const double attenuation = 0.000291;
    setPointAttenuation(&attenuation);
    glDisable(GL_TEXTURE_2D);
    seedRandom(10000);
    const double c = clamp01(t - 62.0);
    colour3(0.24 * c, 0.2 * c, 0.2 * c);
    glEnable(GL_BLEND);
    if (c > 0.001) {
        std::vector<float> points;
        for (int32_t j = 0; j < 800.0 * clusterFade; ++j) {
            const double rise = 4.5 * (1.0 + randomUnit()) * std::max(t - 61.0, 0.0);
            Vector3 v;
            randomVector(v);
            v = scale(v, 11.0f);
            v.z *= 1.4f;
            pushPoint(points, add(v, vec(0.0, 0.0, 58.0 + rise)));
        }
        drawPointBatch(points);
    }
}

// Red points falling 6 units on small rings round the box's axis, each at its own pace.
void drawFallingRedPoints(double t, const Vector3& base) {
    const double attenuation = 0.000101;
    setPointAttenuation(&attenuation);
    glDisable(GL_BLEND);
    colour3(0.3, 0.0, 0.0);
    const double n = 110.0 * (clamp01(t - 65.0) - clamp01(t - 82.0));
    std::vector<float> points;
    for (int32_t j = 0; j < n; ++j) {
        const double phase = frac(0.27 * (1.0 + randomUnit()) * std::max(t - 61.0, 0.0));
        Vector3 ring;
        randomVector(ring);
        ring.z = 0.0f;
        normalize(ring);
        ring = scale(ring, static_cast<float>(0.4 + 0.3 * phase));
        pushPoint(points, add(add(base, vec(0.0, 0.0, 75.2 - 6.0 * phase)), ring));
    }
    drawPointBatch(points);
}

// One light string: its anchor, sway and length drawn once, its curve Q(u) for a sway factor.
struct LightString {
    Vector3 anchor;
    double f1, f2, phi1, phi2, w;

    Vector3 at(double u, double m, double lift) const {
        return add(anchor, vec(u * 4.8 * std::sin((m * f1 * lift * u * w + phi1) / 2.0),
                               u * 4.8 * std::sin((m * f2 * lift * u * w + phi2) / 2.0),
                               u * 10.8 * lift * u * w));
    }
};

// Vertices and colours of one quad strip, drawn as one array.
struct StripBatch {
    std::vector<float> xyz;
    std::vector<float> rgb;
    std::vector<float> st;

    void vertex(const Vector3& p, const float colour[3]) {
        pushPoint(xyz, p);
        rgb.insert(rgb.end(), colour, colour + 3);
    }
    void clear() {
        xyz.clear();
        rgb.clear();
        st.clear();
    }
    void draw(bool textured) {
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, xyz.data());
        glColorPointer(3, GL_FLOAT, 0, rgb.data());
        if (textured) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, 0, st.data());
        }
        glDrawArrays(GL_QUAD_STRIP, 0, static_cast<GLsizei>(xyz.size() / 3));
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        // Immediate mode leaves the last colour current; arrays leave it undefined.
        if (!rgb.empty()) {
            glColor3fv(&rgb[rgb.size() - 3]);
        }
    }
};

// Forty strings hanging from a field 39 units wide at height 75, lighting up one after another
// from 83.5 s; from 84 s they stretch upwards and curl, and from 85 s beads glow at their ends.
void drawLightStrings(DemoContext& ctx, double t) {
    const double lift = std::max(t - 84.0, 0.0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    colour3(0.2, 0.2, 0.2);
    glDepthMask(GL_FALSE);
    seedRandom(24000);
    const Vector3 side(1.0f, 0.0f, 0.0f);
    StripBatch strip;
    for (int32_t i = 0; i < kLightStringCount; ++i) {
        const double g = easePulse(clamp01((t - 84.5 + 0.025 * i) * 0.5), 1.0);
        LightString s;
        const double r1 = randomUnit();
        const double r2 = randomUnit();
        s.anchor = vec(1.4 * (28.0 * r2 - 14.0), 1.4 * (28.0 * r1 - 14.0), 75.0);
        s.f1 = 0.9 * (0.2 + 0.3 * randomUnit());
        s.f2 = 0.9 * (0.2 + 0.3 * randomUnit());
        s.phi1 = 2.0 * kPi * randomUnit() + t;
        s.phi2 = 2.0 * kPi * randomUnit() + t;
        s.w = 3.0 * (0.1 + 0.8 * randomUnit());
        if (g <= 0.001) {
            continue;
        }

        strip.clear();
        for (int32_t k = 0; k < kLightStringSteps; ++k) {
            const double u = 0.0125 * k;
            const float c[3] = {static_cast<float>(0.06 * u * g), static_cast<float>(0.09 * u * g),
                                static_cast<float>(0.12 * u * g)};
            const Vector3 q = s.at(u, 8.0, lift);
            strip.vertex(q, c);
            strip.vertex(add(q, scale(side, 0.8f)), c);
        }
        strip.draw(false);

        bindTexture(ctx, kWaterGradient);
        glEnable(GL_TEXTURE_2D);
        if (i % 4 == 0) {
            strip.clear();
            for (int32_t k = 0; k < kLightStringSteps; ++k) {
                const double u = 0.0125 * k;
                const float c[3] = {static_cast<float>(0.06 * u * g),
                                    static_cast<float>(0.17 * u * g),
                                    static_cast<float>(0.17 * u * g)};
                const Vector3 q = s.at(u, 8.0, lift);
                strip.vertex(add(q, scale(side, -2.0f)), c);
                strip.vertex(add(q, scale(side, 2.0f)), c);
                strip.st.insert(strip.st.end(),
                                {static_cast<float>(u), 0.0f, static_cast<float>(u), 1.0f});
            }
            strip.draw(true);
        }
        glDisable(GL_TEXTURE_2D);

        bindTexture(ctx, kWaterMore);
        strip.clear();
        Vector3 end;
        for (int32_t k = kLightStringSteps - 4; k < kLightStringSteps; ++k) {
            const double u = 0.0125 * k;
            const float c[3] = {static_cast<float>(0.23 * u * g), static_cast<float>(0.1 * u * g),
                                static_cast<float>(0.1 * u * g)};
            end = s.at(u, 6.0, lift);
            strip.vertex(end, c);
            strip.vertex(add(end, scale(side, 1.3f)), c);
        }
        strip.draw(false);

        const double y = clamp01((t - 87.0 + 0.05 * i) * 0.4);
        if (y > 0.01) {
            colour3(y, 0.5 * y, 0.2 * y);
            glEnable(GL_TEXTURE_2D);
            billboardAt(end, 0.0, 2.0, 1.6);
            glDisable(GL_TEXTURE_2D);
        }
    }
    glDepthMask(GL_TRUE);
}

// The hourglass rises 21 units into place between 62 and 63.7 s and turns at 18 degrees per
// second while its red sand turns the other way at 28; its glass refracts the frame so far.
void drawHourglass(DemoContext& ctx, double t, Vector3& base, double fade) {
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    enableProfiles(ctx);
    glColor3f(1.0f, 1.0f, 1.0f);
    const double c = clamp01((t - 62.0) * 0.6);
    base.z -= static_cast<float>(21.0 * easePulse(1.0 - c, 1.0));
    setNamedParameter1(ctx, kWaterBoxEffect + 1, "alpha2", 0.3 * fade);
    const CameraRecord camera = sceneCamera(ctx);
    const double masterAngle = 2.0 * t;

    ctx.onlyObject = 1;
    ctx.drawFraction = static_cast<float>(clamp01(t - 61.0) - clamp01(t - 87.0));
    ctx.useObjectBasis = false;
    ctx.objectOffset = add(base, Vector3(0.0f, 0.0f, 66.2f));
    colour3(0.1, 0.1, 0.15);
    const double lift = std::pow(std::max(t - 82.9, 0.0), 2.0) * (3.4 + 0.2 * randomUnit());
    ctx.objectOffset.z += static_cast<float>(lift);
    ctx.objectAxis = vec(0.014 * lift, 0.0, 1.0);
    ctx.objectAngle = 9.0 * masterAngle;
    drawShadowReceiver(ctx, kWaterMeshHourglass, kWaterFrameCopy, kWaterFrameCopy,
                       kWaterMetalEffect, camera, camera, ctx.meshAnimationTime);
    ctx.objectAngle = 0.0;
    ctx.onlyObject = -1;

    colour3(0.7, 0.0, 0.0);
    ctx.objectAngle = -14.0 * masterAngle;
    ctx.objectAxis = Vector3(0.0f, 0.0f, 1.0f);
    const Vector3 frameOffset = ctx.objectOffset;
    ctx.objectOffset.z += 0.2f;
    drawShadowReceiver(ctx, kWaterMeshSand, kWaterFrameCopy, kWaterFrameCopy, kWaterMetalEffect,
                       camera, camera, ctx.meshAnimationTime);
    ctx.objectOffset = frameOffset;
    ctx.objectAngle = 0.0;

    if (t > 62.0 && t < 86.0) {
        copyFramebufferToTexture(textureNameOf(ctx, kWaterFrameCopy), 800, 600);
    }

    ctx.onlyObject = 0;
    glColor3f(1.0f, 1.0f, 1.0f);
    ctx.objectAngle = 9.0 * masterAngle;
    ctx.objectAxis = Vector3(0.0f, 0.0f, 1.0f);
    drawShadowReceiver(ctx, kWaterMeshHourglass, kWaterFrameCopy, kWaterFrameCopy,
                       kWaterGlassEffect, camera, camera, ctx.meshAnimationTime);
    ctx.objectAngle = 0.0;
    ctx.onlyObject = -1;
}

} // namespace

double clockworkStrikeAngle(double t) {
    return 18.0 * kPi * std::pow(std::fabs(std::sin(kPi * t + 2.9207963267948966)), 5.0);
}

void clockworkPoses(double t, const Vector3& base, ClockworkPose poses[kClockworkRowCount]) {
    seedRandom(400);
    const double masterAngle = 2.0 * t;
    double previousLift = 0.0;
    for (int32_t row = 0; row < kClockworkRowCount; ++row) {
        const ClockworkRow& r = kClockworkRows[row];
        ClockworkPose& pose = poses[row];
        pose.object = r.object;
        pose.offset = add(base, Vector3(r.x, r.y, r.z));
        if (r.bobAmplitude != 0.0) {
            pose.offset.z +=
                static_cast<float>(r.bobAmplitude * clamp01(3.0 * std::sin(kPi * t + r.bobPhase)));
        }
        const double rise = std::max(t - r.throwStart, 0.0);
        pose.lift = rise * rise * (3.0 + r.liftWeight * randomUnit());
        pose.offset.z += static_cast<float>(pose.lift);
        const double tilt = r.tiltFromPrevious ? previousLift : pose.lift;
        pose.axis = vec(0.014 * tilt, 0.0, 1.0);
        pose.angle = r.strike ? clockworkStrikeAngle(t) : r.speed * masterAngle;
        previousLift = pose.lift;
    }
}

double musicBoxBaseHeight(double t, bool falling) {
    double b = 17.0 * easePulse(clamp01((t - 65.0) * 0.13), 2.0) -
               4.5 * easePulse(clamp01((t - 72.0) * 0.16), 2.0) + 2.4;
    if (falling) {
        b -= 10.0 * std::pow(std::max(t - 87.0, 0.0), 2.0);
    }
    return b;
}

double musicBoxFade(double t) {
    return clamp01((t - 61.0) * 1.5) - clamp01((t - 84.0) * 0.25);
}

void drawWaterLateLayers(WaterScene& scene, DemoContext& ctx) {
    const double t = scene.localTime;
    if (t < kMusicBoxStart) {
        return;
    }
    glPushMatrix();
    glLoadIdentity();
    setMusicBoxLight(ctx);
    applyCamera(ctx);
    enableProfiles(ctx);
    glEnable(GL_CULL_FACE);
    glColor3f(1.0f, 1.0f, 1.0f);

    const double fade = musicBoxFade(t);
    setNamedParameter1(ctx, kWaterBoxEffect + 1, "alpha2", fade);
    setNamedParameter1(ctx, kWaterGlassEffect + 1, "alpha2", fade);

    drawHub(ctx, t);
    itemEnded("hub");
    drawLid(ctx, t);
    itemEnded("lid");

    const double restingBase = musicBoxBaseHeight(t, false);
    Vector3 base = vec(0.0, 0.0, musicBoxBaseHeight(t, true));
    if (t > 61.1) {
        drawBoxBody(ctx, t, base);
        itemEnded("box");
        drawShadowPlates(ctx, t, restingBase);
        itemEnded("shadow plates");
        drawClockwork(ctx, t, base, restingBase);
    } else {
        for (const char* item : {"box", "shadow plates", "clockwork", "clockwork plates"}) {
            itemEnded(item);
        }
    }

    const double clusterFade = drawRisingCluster(ctx, t);
    itemEnded("rising cluster");
    drawUpperSky(ctx, t);
    itemEnded("upper sky");
    drawCloudRing(ctx, t);
    itemEnded("cloud ring");
    drawSparks(t, clusterFade);
    itemEnded("sparks");
    drawFallingRedPoints(t, base);
    itemEnded("red points");
    if (t > 61.8) {
        drawLightStrings(ctx, t);
    }
    itemEnded("light strings");
    if (t > 61.4 && t < 87.0) {
        drawHourglass(ctx, t, base, fade);
    }
    itemEnded("hourglass");

    ctx.objectOffset = Vector3(0.0f, 0.0f, 0.0f);
    ctx.drawFraction = 1.0f;
    glPopMatrix();
}
