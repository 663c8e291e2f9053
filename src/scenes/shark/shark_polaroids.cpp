// The shark scene's falling polaroids: each arrives in a puff, shows the captured intro
// developing under one of ten prints, glows at its borders and tumbles down and away.
#include "scenes/shark/shark_layers_a_parts.h"

#include "math/matrix4.h"
#include "math/random.h"
#include "render/primitives.h"
#include "render/render_target.h"
#include "scenes/common/quad_batch.h"
#include "scenes/common/scene_helpers.h"
#include "scenes/shark/shark_scene.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

struct Polaroid {
    Vector3 centre;
    Vector3 x, y, z; // the tumbling frame
    double size = 0.0;
};

// Corner k (0..3, counter-clockwise from the lower left) of a rectangle in the photo's plane:
// horizontal extent a0..a1 and vertical b0..b1 in units of its half-size, `lift` along its
// normal.
Vector3 photoCorner(const Polaroid& p, double a, double b, double lift) {
    return plus(p.centre,
                plus(times(p.x, a * p.size), plus(times(p.y, b * p.size), times(p.z, lift))));
}

void emitRect(const Polaroid& p, double a0, double b0, double a1, double b1, double lift,
              float s0 = 0.0f, float t0 = 0.0f, float s1 = 1.0f, float t1 = 1.0f) {
    glBegin(GL_QUADS);
    glTexCoord2f(s0, t0);
    const Vector3 c0 = photoCorner(p, a0, b0, lift);
    glVertex3f(c0.x, c0.y, c0.z);
    glTexCoord2f(s1, t0);
    const Vector3 c1 = photoCorner(p, a1, b0, lift);
    glVertex3f(c1.x, c1.y, c1.z);
    glTexCoord2f(s1, t1);
    const Vector3 c2 = photoCorner(p, a1, b1, lift);
    glVertex3f(c2.x, c2.y, c2.z);
    glTexCoord2f(s0, t1);
    const Vector3 c3 = photoCorner(p, a0, b1, lift);
    glVertex3f(c3.x, c3.y, c3.z);
    glEnd();
}

// The photo window of the polaroid picture: u 0.08 .. 0.92, v 0.21 .. 0.93 of the frame.
constexpr double kWindowLeft = -0.84;
constexpr double kWindowRight = 0.84;
constexpr double kWindowBottom = -0.58;
constexpr double kWindowTop = 0.86;

// Glowing outlines round the frame at 0.9, 1.2 and 1.5 times its size: strips from a coloured
// inner edge to a black outer one.
void drawPhotoBorders(const Polaroid& p, double t) {
    const double fade = clamp01(t - 5.0) - clamp01(t - 17.0);
    if (fade <= 0.0) {
        return;
    }
    glBegin(GL_QUADS);
    const double scales[3] = {0.9, 1.2, 1.5};
    for (int32_t ring = 0; ring < 3; ++ring) {
        const double in = scales[ring];
        const double out = in + 0.06;
        const float g = static_cast<float>(fade * (0.5 - 0.13 * ring));
        const double corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int32_t k = 0; k < 4; ++k) {
            const double* a = corners[k];
            const double* b = corners[(k + 1) % 4];
            const Vector3 ia = photoCorner(p, a[0] * in, a[1] * in, 0.01);
            const Vector3 ib = photoCorner(p, b[0] * in, b[1] * in, 0.01);
            const Vector3 ob = photoCorner(p, b[0] * out, b[1] * out, 0.01);
            const Vector3 oa = photoCorner(p, a[0] * out, a[1] * out, 0.01);
            glColor3f(0.45f * g, 0.7f * g, 0.8f * g);
            glVertex3f(ia.x, ia.y, ia.z);
            glVertex3f(ib.x, ib.y, ib.z);
            glColor3f(0.0f, 0.0f, 0.0f);
            glVertex3f(ob.x, ob.y, ob.z);
            glVertex3f(oa.x, oa.y, oa.z);
        }
    }
    glEnd();
}

// A polaroid's size once it has arrived: its corners are (+-1, +-1) times the size.
constexpr double kPolaroidSize = 0.9;

// One polaroid: shadow, frame, glow, picture (the captured intro), the puff it arrives in, the
// print that darkens the picture like a negative, the glowing borders, then two faint clouds.
void drawPolaroid(SharkScene& scene, DemoContext& ctx, int32_t i, double t) {
    const double r1 = randomUnit();
    const double r2 = randomUnit();
    const double rFall = randomUnit();
    const double rDrift = randomUnit();
    const double rTiltA = randomUnit();
    const double rTiltB = randomUnit();
    const double rWobble = randomUnit();
    const int32_t print = randomInt() % 10;

    const double along = 38.0 * r2;
    const double d = 0.04 * i;
    const double arrive = ease(0.3 * (t - 2.5 - d), 3.0);
    if (arrive <= 0.0) {
        return;
    }
    const double fall =
        std::pow(std::max(0.0, (t - 9.0 - 0.28 * along) * (0.8 * rFall + 0.3)), 2.0);
    const double drift =
        std::pow(std::max(0.0, (t - 11.0 - 0.24 * along) * (rDrift + 1.0) * 0.2), 2.0);
    Polaroid p;
    p.centre = vec(along + drift, 6.0 * r1 - 2.5 - fall, 0.09 * i);
    p.size = kPolaroidSize * arrive;
    const double age = t - 0.2 * i;
    const double wobble = 0.16 * std::sin((2.0 * rWobble + 1.0) * t);
    const double a = 0.6 * (2.0 * rTiltA - 1.0) + 0.02 * age + 0.12 * std::sqrt(fall) + wobble;
    const double b = 0.6 * (2.0 * rTiltB - 1.0) + 0.015 * age + 0.2 * std::sqrt(fall);
    const double c = 0.05 * std::sqrt(fall) + 0.5 * wobble;
    p.x = Vector3(1.0f, 0.0f, 0.0f);
    p.y = Vector3(0.0f, 1.0f, 0.0f);
    p.z = Vector3(0.0f, 0.0f, 1.0f);
    rotateByAngles(p.x, a, b, c);
    rotateByAngles(p.y, a, b, c);
    rotateByAngles(p.z, a, b, c);

    // Shadow: a soft dark ellipse behind the frame, a little below it.
    bindTexture(ctx, scene.slot(kSharkShadowDisc));
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
    colour3(1.0, 1.0, 0.8);
    {
        Polaroid shadow = p;
        shadow.centre = plus(p.centre, plus(times(p.y, -0.12 * p.size), times(p.z, -0.08)));
        // 2.3 x 1.7 once the photograph has arrived (corners are scaled by its size, 0.9 then).
        const double across = 1.15 / kPolaroidSize;
        const double down = 0.85 / kPolaroidSize;
        emitRect(shadow, -across, -down, across, down, 0.0);
    }
    // Frame.
    bindTexture(ctx, scene.slot(kSharkPolaroid));
    glDisable(GL_BLEND);
    colour3(1.0, 1.0, 1.0);
    emitRect(p, -1.0, -1.0, 1.0, 1.0, 0.0);
    // A faint light over the frame from 1 to 20 s.
    const double glow = 0.19 * (clamp01(t - 1.0) - clamp01(0.5 * (t - 18.0)));
    if (glow > 0.0) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        colour3(glow, glow, glow);
        emitRect(p, -1.0, -1.0, 1.0, 1.0, 0.002);
    }
    // Picture: the captured intro, developing as the photo ages.
    glDisable(GL_BLEND);
    bindTexture(ctx, scene.slot(kSharkCapture));
    const double develop = clamp01(0.2 + 0.4 * (t - 2.5 - d));
    colour3(develop, develop, develop);
    emitRect(p, kWindowLeft, kWindowBottom, kWindowRight, kWindowTop, 0.004, 0.0f, 0.0f,
             kScreenCopyU, kScreenCopyV);
    // Puff: white through yellow and red to nothing while its alpha mask erodes.
    const double threshold = clamp01(0.37 * (t - 2.6 - d));
    if (threshold < 1.0) {
        bindTexture(ctx, scene.slot(kSharkPuff));
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR);
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, static_cast<GLfloat>(threshold));
        colour3(1.0 - clamp01(0.68 * (t - 3.1 - d)), 1.0 - clamp01(0.93 * (t - 3.1 - d)),
                1.0 - clamp01(1.1 * (t - 2.5 - d)));
        emitRect(p, -1.4, -1.4, 1.4, 1.4, 0.012);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        emitRect(p, -1.4, -1.4, 1.4, 1.4, 0.012);
        glDisable(GL_ALPHA_TEST);
    }
    // Print: one of the ten photographs, darkening the picture like a negative.
    bindTexture(ctx, scene.slot(kSharkPhotos + print));
    glEnable(GL_BLEND);
    glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
    colour3(1.0, 1.0, 1.0);
    emitRect(p, kWindowLeft, kWindowBottom, kWindowRight, kWindowTop, 0.006, 0.05f, 0.05f, 0.95f,
             0.95f);
    // Borders.
    glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_TEXTURE_2D);
    drawPhotoBorders(p, t);
    // Two faint warm clouds above the photo.
    const double haze = 1.0 - clamp01(0.13 * (t - 16.0));
    if (haze > 0.01) {
        glEnable(GL_TEXTURE_2D);
        bindTexture(ctx, scene.slot(kSharkClouds));
        const ViewMatrix view = ViewMatrix::current();
        VertexBatch clouds;
        const float rgba[4] = {static_cast<float>(0.099 * haze), static_cast<float>(0.07 * haze),
                               static_cast<float>(0.05 * haze), 1.0f};
        for (int32_t k = 0; k < 2; ++k) {
            const Vector3& v = scene.scatterVectors[(10 * i + k) % kSharkScatterCount];
            const Vector3 at = plus(p.centre, vec(v.x + 0.03, 15.0 * (v.y + 1.0) + 2.0, 5.0 * v.z));
            addBillboard(clouds, view, at, 40.0 * v.z, 2.5, 3.0, rgba);
        }
        clouds.drawInEyeSpace(GL_QUADS);
    }
}

} // namespace

void drawPolaroids(SharkScene& scene, DemoContext& ctx, double t, double w) {
    for (int32_t i = 0; i < 58.0 * w + 1.0; ++i) {
        if (i == 0) {
            drawBranchTreeA(ctx, scene.branchTreeA, t);
            glDepthMask(GL_TRUE);
            glEnable(GL_DEPTH_TEST);
        }
        drawPolaroid(scene, ctx, i, t);
    }
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_2D);
}
