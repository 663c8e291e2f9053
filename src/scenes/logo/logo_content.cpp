// The logo scene's 3D content, drawn into the offscreen buffer every active frame: planes, beams
// with their highlights, head dots, sparks and curtains, clouds, the lamp, a darkening quad, arcs
// and the logo strip. Everything is rebuilt each frame from the scene clock, the beams, the
// spectrum and fixed random seeds.
#include "scenes/logo/logo_scene.h"

#include "math/constants.h"
#include "math/random.h"
#include "math/spline.h"
#include "render/camera.h"
#include "render/effects.h"
#include "render/pipeline_savings.h"
#include "render/primitives.h"
#include "render/render_target.h"
#include "render/texture_coverage.h"
#include "scenes/common/scene_helpers.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

namespace {

Vector3 offset(const Vector3& v, float x, float y, float z) {
    return add(v, Vector3(x, y, z));
}

// What the beam loops share: the beams, how many of them are visited, the spectrum and the time.
struct ContentFrame {
    const std::vector<Beam>& beams;
    double visited; // beams k with k < visited are drawn
    double t;
    double g5; // fade of the dots, sparks and curtains
    const float* spectrum;
    int32_t slotBase;
};

void clearWithSpectrum(const ContentFrame& f) {
    const double t = f.t;
    const double b = (1.0 - clamp01((t - 45.0) * 0.5)) *
                     (1.3 * clamp01(1.2 * std::sin(kPi * clamp01((t - 33.3) * 0.4))) + 0.22) *
                     f.spectrum[3];
    glClearColor(static_cast<float>(0.2 * b), static_cast<float>(0.1 * b), 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | depthClearBits());
}

void setContentState(DemoContext& ctx) {
    disableProfiles(ctx);
    glPushMatrix();
    loadIdentityTextureMatrix();
    resetFixedState();
    glFogi(GL_FOG_MODE, GL_EXP);
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glFogfv(GL_FOG_COLOR, black);
    glFogf(GL_FOG_DENSITY, 0.143f);
    glHint(GL_FOG_HINT, GL_DONT_CARE);
    glEnable(GL_FOG);
    glPushMatrix();
    disableProfiles(ctx);
    glLoadIdentity();
}

double climbWeight(double t) {
    return easePulse(clamp01((t - 17.0) * 0.032), 3.0);
}

// The camera of setLogoContentCamera, applied, and the turn of the whole content about z.
void placeCamera(DemoContext& ctx, double t) {
    setLogoContentCamera(ctx, t);
    applyCamera(ctx);
    const double w = climbWeight(t);
    const double m = std::max(t - 38.0, 0.0);
    const double turn = 70.0 * easePulse(clamp01((t - 32.0) * 0.13), 1.0) + m * m + (t - 18.0) -
                        4.0 * (1.0 - w) * t;
    glRotatef(static_cast<float>(turn), 0.0f, 0.0f, 1.0f);
}

} // namespace

void setLogoContentCamera(DemoContext& ctx, double t) {
    const double a = (3.5 * easePulse(clamp01((t - 7.0) * 0.08), 1.0) - 2.5) * (0.06 * t - 1.0);
    const double b = (1.2 * easePulse(clamp01((t - 10.0) * 0.07), 1.0) - 0.25) * (0.06 * t - 3.0);
    const double rise = 0.04 * std::max(t - 23.0, 0.0);
    const double z = 0.5 * (easePulse(clamp01((t - 2.0) * 0.05), 1.0) + 1.0) *
                     (5.0 - 5.0 / (0.09 * t + 1.0) + 0.1 + rise * rise);
    const double u = easePulse(clamp01(0.06 * t), 1.0);
    const double eyeX = a + 0.04 * std::sin(0.13 * t);
    const double targetY = b + 0.25;
    const double targetZ = 0.04 * std::sin(0.16 * t);
    const double upX = 0.2 - 0.2 * u;
    const double zero = 0.0;
    const double one = 1.0;
    setCamera(ctx, &eyeX, &b, &z, &a, &targetY, &targetZ, &upX, &zero, &one);

    const double d = t - 18.0;
    const double lift = 0.01 * std::max(t - 39.0, 0.0);
    const Vector3 climb[3] = {Vector3(0.0f, static_cast<float>(0.2 * d - 7.4 - lift),
                                      static_cast<float>(1.0 / (0.3 * d + 1.0) + 1.04)),
                              Vector3(0.0f, static_cast<float>(0.2 * d - 1.4 - lift), -0.4f),
                              Vector3(0.0f, 0.0f, 1.0f)};
    const double w = climbWeight(t);
    // With weight 0 the blend is the travelling camera exactly; skipping it also keeps the
    // climb camera's pole (near t = 14.67, where its eye height is infinite) out of the result.
    if (w > 0.0) {
        const Vector3 from[3] = {ctx.cameraEye, ctx.cameraTarget, ctx.cameraUp};
        Vector3 blended[3];
        lerpTriangle(blended, w, from, climb);
        ctx.cameraEye = blended[0];
        ctx.cameraTarget = blended[1];
        ctx.cameraUp = blended[2];
    }
}

double logoFovAdjust(double t) {
    return 30.0 - 30.0 * easePulse(clamp01(0.031 * t), 1.0);
}

namespace {

void texturedUnitQuad() {
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(-1.0f, -1.0f, 0.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(1.0f, -1.0f, 0.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(1.0f, 1.0f, 0.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(-1.0f, 1.0f, 0.0f);
    glEnd();
}

// Two large faint planes turning in opposite directions, sliding towards -x after 36 s. Black
// before 1 s, when they are not drawn: they would only write depth, and nothing after them tests
// depth (the beams turn the test off).
void drawPlanes(DemoContext& ctx, const ContentFrame& f) {
    const double t = f.t;
    glDisable(GL_CULL_FACE);
    bindTexture(ctx, f.slotBase + kLogoPlanes);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_TEXTURE_2D);
    const double offsets[2] = {-5.0, -3.0};
    for (int k = 0; k < 2; ++k) {
        const double c = 0.03 * clamp01((t - 1.0) * 0.2);
        if (skipBlankDraw(c)) {
            continue;
        }
        colour3(c, c, c);
        glPushMatrix();
        glTranslatef(static_cast<float>(offsets[k] - std::max(0.2 * (t - 36.0), 0.0)), 0.0f, 0.0f);
        glRotatef(static_cast<float>((8.0 - 12.0 * k) * t + 100.0 * k + 12.0), 0.0f, 0.0f, 1.0f);
        const double size = 3.0 + 0.02 * k;
        glScalef(static_cast<float>(2.5 * size), static_cast<float>(1.3 * size), 2.0f);
        // Not cut to the texture's coverage: the planes lie in one plane and write depth, so the
        // first one's depth decides, fragment by fragment, where the second one shows.
        texturedUnitQuad();
        glPopMatrix();
    }
}

// Beams with their highlights and echoes; from 33 s they fly apart in depth. Four draws per beam
// after a fixed seed, so every beam keeps its colour and echoes from frame to frame.
void drawBeams(DemoContext& ctx, const ContentFrame& f) {
    const double t = f.t;
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    bindTexture(ctx, f.slotBase + kLogoGradient);
    seedRandom(60000);
    const double spread = std::pow(0.86 * std::max(t - 33.0, 0.0), 4.0);
    const double beat5 = 3.5 * f.spectrum[5];
    const double beat3 = 3.5 * f.spectrum[3];
    for (size_t k = 0; static_cast<double>(k) < f.visited; ++k) {
        const Beam& beam = f.beams[k];
        Vector3 a = beam.origin;
        Vector3 b = headOf(beam);
        double r = 2.0 * randomUnit() - 1.0;
        if (std::fabs(r) < 0.1) {
            r = 0.1;
        }
        beamScatter = spread;
        a.z += static_cast<float>(r * spread);
        b.z += static_cast<float>(r * spread);

        if (randomUnit() < 0.5) {
            colour3(0.2, 0.35, 0.54);
        } else {
            colour3(0.2, 0.75, 0.34);
        }
        BeamQuad quad;
        quad.eye = ctx.cameraEye;
        quad.a = a;
        quad.b = b;
        quad.halfWidth = 0.01 * (1.0 + 3.0 * std::sin(5.0 * (t + 0.14 * k)) * beat5 * beat5);
        drawBeamQuad(quad);

        double red = 0.056;
        double blue = 0.33;
        const double e = clamp01((t - 16.0 - 0.09 * k) * 0.25);
        if (e > 0.1) {
            const double s = clamp01(std::sin((e - 0.1) * 4.999999925494195 * kPi)) *
                             (1.0 + 0.4 * std::sin(36.0 * t + 0.3 * k)) * beat3 * beat3;
            red += 0.9 * s;
            blue += 0.2 * s;
        }
        colour3(red, 0.11, blue);
        quad.halfWidth = 0.07;
        drawBeamQuad(quad);

        quad.halfWidth = 0.03;
        if (randomUnit() < 0.5) {
            quad.a = offset(a, 0.1f, 0.1f, -1.0f);
            quad.b = offset(b, 0.1f, 0.1f, -1.0f);
            drawBeamQuad(quad);
        }
        if (randomUnit() < 0.5) {
            quad.a = offset(a, -0.1f, -0.1f, -2.0f);
            quad.b = offset(b, -0.1f, -0.1f, -2.0f);
            drawBeamQuad(quad);
        }
    }
}

// Many small view-facing dots of one size, as drawBillboardUnrotated draws each (the quad at
// the point's eye position, unrotated and unscaled by the view), but placed on the processor and
// sent as one batch: a matrix change per dot would make every dot a separate draw, and there are
// thousands of them. The modelview is a camera and a rotation, so its last row is (0, 0, 0, 1).
// A batch whose dots are all black (additive, so they add nothing) sends nothing.
class DotBatch {
public:
    DotBatch(double size, double gain)
        : half(static_cast<float>(size)), visible(!skipBlankDraw(gain)) {
        if (!visible) {
            return;
        }
        glGetFloatv(GL_MODELVIEW_MATRIX, view);
        glPushMatrix();
        glLoadIdentity();
        glBegin(GL_QUADS);
    }
    ~DotBatch() {
        if (!visible) {
            return;
        }
        glEnd();
        glPopMatrix();
    }
    DotBatch(const DotBatch&) = delete;
    DotBatch& operator=(const DotBatch&) = delete;

    void add(const Vector3& p) const {
        if (!visible) {
            return;
        }
        const float x = view[0] * p.x + view[4] * p.y + view[8] * p.z + view[12];
        const float y = view[1] * p.x + view[5] * p.y + view[9] * p.z + view[13];
        const float z = view[2] * p.x + view[6] * p.y + view[10] * p.z + view[14];
        glTexCoord2f(0.0f, 0.0f);
        glVertex3f(x - half, y - half, z);
        glTexCoord2f(1.0f, 0.0f);
        glVertex3f(x + half, y - half, z);
        glTexCoord2f(1.0f, 1.0f);
        glVertex3f(x + half, y + half, z);
        glTexCoord2f(0.0f, 1.0f);
        glVertex3f(x - half, y + half, z);
    }

private:
    float view[16] = {};
    float half;
    bool visible;
};

// A round dot on every head: white while the beam grows, blue once it has stopped.
void drawHeadDots(DemoContext& ctx, const ContentFrame& f) {
    bindTexture(ctx, f.slotBase + kLogoBlob);
    const double g5 = f.g5;
    const DotBatch dots(0.06, g5);
    for (size_t k = 0; static_cast<double>(k) < f.visited; ++k) {
        const Beam& beam = f.beams[k];
        if (beam.active) {
            colour3(g5, g5, g5);
        } else {
            colour3(0.1 * g5, 0.5 * g5, 0.7 * g5);
        }
        dots.add(headOf(beam));
    }
}

// Six sparks running along every stopped beam, evenly spaced by 1/7, odd ones the other way.
void drawSparks(const ContentFrame& f) {
    const double t = f.t;
    const double g5 = f.g5;
    const DotBatch sparks(0.05, g5);
    for (size_t k = 0; static_cast<double>(k) < f.visited; ++k) {
        const Beam& beam = f.beams[k];
        if (beam.active) {
            colour3(g5, g5, g5);
        } else {
            colour3(0.1 * g5, 0.3 * g5, 0.4 * g5);
        }
        seedRandom(static_cast<uint32_t>(k + 30000));
        if (beam.active) {
            continue;
        }
        for (int j = 0; j < 6; ++j) {
            const double v = (randomUnit() + 1.0) * 0.1;
            const double p = v * t;
            const double phase = (p - std::trunc(p)) + j / 7.0;
            int32_t m = static_cast<int32_t>(phase * 1000.0) % 1000;
            if (j % 2 == 1) {
                m = 1000 - m;
            }
            const float along = static_cast<float>(beam.length * m * 0.001);
            sparks.add(add(beam.origin, scale(beam.direction, along)));
        }
    }
}

// A faint vertical sheet of light above every eleventh beam.
void drawCurtains(const ContentFrame& f) {
    glDisable(GL_TEXTURE_2D);
    seedRandom(0);
    double c = f.g5;
    const double raise = clamp01((f.t - 32.0) * 0.13);
    for (size_t k = 0; static_cast<double>(k) < f.visited; ++k) {
        const float h = static_cast<float>(randomUnit() + 0.8);
        if (k % 11 != 0) {
            continue;
        }
        c = c * (1.0 + raise * raise);
        if (skipBlankDraw(c)) {
            continue;
        }
        const Beam& beam = f.beams[k];
        const Vector3 a = beam.origin;
        const Vector3 b = headOf(beam);
        glBegin(GL_QUADS);
        colour3(0.02 * c, 0.09 * c, 0.137 * c);
        glVertex3f(a.x, a.y, a.z);
        colour3(0.0, 0.0, 0.0);
        glVertex3f(a.x, a.y, a.z + h);
        glVertex3f(b.x, b.y, b.z + h);
        colour3(0.02 * c, 0.06 * c, 0.25 * c);
        glVertex3f(b.x, b.y, b.z);
        glEnd();
    }
}

// 48 clouds drifting towards +x from 17 s, fading out one after another from 41.5 s. Six draws
// per cloud whether it is drawn or not.
void drawClouds(DemoContext& ctx, const ContentFrame& f) {
    const double t = f.t;
    glEnable(GL_TEXTURE_2D);
    bindTexture(ctx, f.slotBase + kLogoClouds);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    const TextureCoverage* coverage = textureCoverage(ctx, f.slotBase + kLogoClouds);
    seedRandom(4000);
    const double c35 = clamp01((t - 35.0) * 0.3);
    for (int i = 0; i < 48; ++i) {
        Vector3 p;
        randomVector(p);
        const double drift = 0.02 * t * (randomUnit() + 1.0);
        p = Vector3(static_cast<float>(3.0 * p.x + drift + 0.2),
                    static_cast<float>(3.0 * p.y + 1.0), static_cast<float>(p.z + 1.0));
        const double w = clamp01((t - 17.0) * 0.2) * (1.0 + 0.2 * c35) *
                         (1.0 - clamp01((t - 41.5 - 0.07 * i) * 0.5)) * kCloudGain;
        const double r1 = 0.7 * randomUnit();
        const double angle = 80.0 * randomUnit() - 40.0;
        if (w > 0.01) {
            colour3(0.11 * w * (1.0 + 0.1 * c35), 0.05 * w * w, 0.03 * w * w);
            glPushMatrix();
            glTranslatef(p.x, p.y, p.z);
            const double sx = 2.0 * r1 + 0.5;
            const double sy = r1 + 0.5;
            drawCoveredBillboard(coverage, &angle, &sx, &sy);
            glPopMatrix();
        }
    }
}

// A warm glow high above the network, fading out between 30 s and 40 s.
void drawLamp(DemoContext& ctx, double t) {
    glDisable(GL_FOG);
    bindTexture(ctx, activeLogoScene->slot(kLogoBlob));
    const TextureCoverage* coverage = textureCoverage(ctx, activeLogoScene->slot(kLogoBlob));
    const double h = easePulse(1.0 - clamp01((t - 30.0) * 0.1), 1.0);
    const double angle = 0.0;
    glPushMatrix();
    colour3(h, 0.6 * h, 0.3 * h);
    glTranslatef(0.0f, 17.2f, 4.0f);
    const double coreX = 2.4;
    const double coreY = 2.0;
    drawCoveredBillboard(coverage, &angle, &coreX, &coreY);
    glPopMatrix();
    glPushMatrix();
    colour3(0.4 * h, 0.4 * h, 0.4 * h);
    glTranslatef(0.0f, 16.2f, 4.0f);
    const double halo = 4.0;
    drawCoveredBillboard(coverage, &angle, &halo, &halo);
    glPopMatrix();
}

// Multiplies the frame by one minus the tinted plane texture, from 20 s until about 35 s.
void drawDarkening(DemoContext& ctx, double t) {
    bindTexture(ctx, activeLogoScene->slot(kLogoPlanes));
    glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
    const double d = clamp01((t - 20.0) * 0.2) - clamp01((t - 34.2) * 1.3);
    colour3(d, d, d);
    if (skipBlankDraw(d)) {
        return;
    }
    glPushMatrix();
    glTranslatef(0.6f, 0.5f, static_cast<float>(0.2 - 0.3 * beamScatter));
    glRotatef(80.0f, 0.0f, 0.0f, 1.0f);
    glScalef(static_cast<float>(2.5 * 1.31), static_cast<float>(1.3 * 1.31), 2.0f);
    drawCoveredUnitQuad(textureCoverage(ctx, activeLogoScene->slot(kLogoPlanes)));
    glPopMatrix();
}

// Twelve thin reddish arcs of radius 3.4 stacked along z, flashing up after 33.8 s.
void drawArcs(double t) {
    glDisable(GL_TEXTURE_2D);
    glBlendFunc(GL_ONE, GL_ONE);
    glPushMatrix();
    seedRandom(60000);
    const double e = clamp01((t - 33.8) * 0.6);
    if (e > 0.001) {
        const double spread = 6.0 * e + 1.0;
        const double m = (1.0 - clamp01((t - 34.2) * 0.6)) * e;
        for (int j = 0; j < 12; ++j) {
            const double r = 0.4 * randomUnit();
            if (skipBlankDraw(m)) {
                continue;
            }
            glBegin(GL_QUAD_STRIP);
            colour3(0.38 * m, 0.11 * m, 0.08 * m);
            const float z0 = static_cast<float>((j - 5) * spread * 0.13 - 0.5);
            const float z1 = z0 + 0.09f;
            for (int n = 0; n < 40; ++n) {
                const double phi = n * 0.0375 + 1.6 * (2.0 + r) * t;
                const float x = static_cast<float>(3.4 * std::sin(phi));
                const float y = static_cast<float>(3.4 * std::cos(phi));
                glVertex3f(x, y, z0);
                glVertex3f(x, y, z1);
            }
            glEnd();
        }
    }
    glPopMatrix();
}

// The logo as a strip in front of the content, from 33.8 s to about 45.5 s. Leaves its matrix
// pushed; the caller pops it with the others.
void drawLogoStrip(DemoContext& ctx, const ContentFrame& f) {
    const double t = f.t;
    glEnable(GL_TEXTURE_2D);
    glBlendFunc(GL_ONE, GL_ONE);
    glPushMatrix();
    glLoadIdentity();
    const double c = -0.25 - 0.031 * (t - 33.5);
    gluLookAt(c + 1.695, 0.0066633, 0.0, c, 0.0066633, 0.0, 0.0, 1.0, 0.0);
    bindTexture(ctx, f.slotBase + kLogoTexture);
    const double la = clamp01((t - 33.8) * 0.5) - clamp01((t - 43.0) * 0.4);
    glColor4f(static_cast<float>(la), static_cast<float>(la), static_cast<float>(la), 1.0f);
    const double shake = easePulse(1.0 - 0.97 * clamp01((t - 33.6) * 1.3), 1.0);
    if (la > 0.01) {
        const double sx = 0.75;
        const double sy = 0.9;
        const double amplitude = 7.5 * shake;
        drawCoveredWavyScreenStrip(textureCoverage(ctx, f.slotBase + kLogoTexture), 512, &sx, &sy,
                                   f.spectrum, 50, 150, &amplitude, 3000);
    }
}

} // namespace

void drawLogoScene(DemoContext& ctx) {
    if (activeLogoScene == nullptr) {
        return;
    }
    LogoScene& scene = *activeLogoScene;
    const double t = scene.localTime;
    const double bf = 1.0 - clamp01((t - 37.0) * 0.5);
    const ContentFrame f{scene.network.beams,
                         static_cast<double>(scene.network.beams.size()) * bf,
                         t,
                         1.0 - clamp01(t - 33.0),
                         scene.inputs.spectrum,
                         scene.slotBase};

    clearWithSpectrum(f);
    setContentState(ctx);
    placeCamera(ctx, t);
    itemEnded("clear");
    drawPlanes(ctx, f);
    itemEnded("planes");
    drawBeams(ctx, f);
    itemEnded("beams");
    drawHeadDots(ctx, f);
    itemEnded("dots");
    drawSparks(f);
    itemEnded("sparks");
    drawCurtains(f);
    itemEnded("curtains");
    drawClouds(ctx, f);
    itemEnded("clouds");
    drawLamp(ctx, t);
    itemEnded("lamp");
    drawDarkening(ctx, t);
    itemEnded("darkening");
    drawArcs(t);
    itemEnded("arcs");
    drawLogoStrip(ctx, f);
    itemEnded("logo strip");
    glPopMatrix();
    glPopMatrix();
    glPopMatrix();
}
