// The twirl scene's shadowed pass: the layers in drawing order, each gated by its own window of
// the scene's time. This file holds the pass itself and the mesh layers (shells, fan, box), the
// rope, the sky, the star-burst and the frozen frame; the sprite, line and trail layers live in
// twirl_sprites.cpp, twirl_lines.cpp and twirl_trails.cpp.
#include "scenes/twirl/twirl_layers.h"

#include "assets/textures.h"
#include "framework/demo_context.h"
#include "math/random.h"
#include "render/camera.h"
#include "render/effects.h"
#include "render/mesh_slots.h"
#include "render/passes.h"
#include "render/pipeline_savings.h"
#include "render/primitives.h"
#include "render/render_target.h"
#include "render/texture_coverage.h"
#include "scenes/common/quad_batch.h"
#include "scenes/common/scene_helpers.h"
#include "scenes/twirl/twirl_scene.h"

#include <GL/gl.h>

#include <cmath>

namespace {

// The pass has cleared colour and depth just before calling the layers, with the masks they
// still have; when it cleared to black as well, clearing again would change no pixel.
void clearToBlackUnlessJustCleared() {
    GLfloat clearColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    if (clearColour[0] == 0.0f && clearColour[1] == 0.0f && clearColour[2] == 0.0f &&
        clearColour[3] == 0.0f) {
        return;
    }
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | depthClearBits());
}

// Whether a receiver draw of the mesh at the draw fraction draws a triangle of any object.
bool drawsAnyTriangle(const DemoContext& ctx, int32_t meshSlotIndex, float fraction) {
    const Mesh& mesh = slotMesh(ctx, meshSlotIndex);
    for (int32_t j = 0; j < objectCount(mesh); ++j) {
        if (drawnIndexCount(faceCount(object(mesh, j)), fraction) > 0) {
            return true;
        }
    }
    return false;
}

// Three nested copies of the shell, spinning about their own random axes, textured with the
// previous frame's glow. The innermost fades first; all dissolve in face order from 21 s.
void drawShells(DemoContext& ctx, double t) {
    static const double kAlpha2[3] = {0.5, 1.6, 0.8};
    const CameraRecord camera = sceneCamera(ctx);
    bool drawnAny = false;
    for (int i = 0; i < 3; ++i) {
        glPushMatrix();
        const double size = 1.9 - 0.5 * i;
        const double late = std::fmax(0.0, t - (19.0 - 1.6 * i));
        const double fade = 1.0 - std::fmin(1.0, late * late * 0.1);
        const float s = static_cast<float>(fade * size);
        const Vector3 savedOffset = ctx.objectOffset;
        ctx.objectScale = Vector3(s, s, s);
        ctx.objectAngle = (3.0 + 0.5 * randomUnit()) * t * 7.0;
        setNamedParameter1(ctx, kTwirlShellProgram + 1, "alpha2", kAlpha2[i]);
        ctx.drawFraction = static_cast<float>(1.0 - clamp01(t - 21.0));
        const double axisX = randomUnit();
        const double axisY = 0.3 - randomUnit();
        ctx.objectAxis = vec(axisX, axisY, -0.4);
        // A shell scaled to nothing or with no triangles left changes no pixel.
        if (s > 0.0f && drawsAnyTriangle(ctx, kTwirlShellMesh, ctx.drawFraction)) {
            drawShadowReceiver(ctx, kTwirlShellMesh, kTwirlGlowA, kTwirlGlowA, kTwirlShellProgram,
                               camera, ctx.lightCamera, ctx.meshAnimationTime);
            drawnAny = true;
        }
        ctx.objectAngle = 0.0;
        ctx.objectScale = Vector3(1.0f, 1.0f, 1.0f);
        ctx.objectOffset = savedOffset;
        ctx.drawFraction = 1.0f;
        glPopMatrix();
    }
    if (!drawnAny) {
        // What the receiver draws leave behind: no programs, and the texture matrix (the light
        // projection during the pass) back at identity for the fixed-function layers.
        disableProfiles(ctx);
        loadIdentityTextureMatrix();
    }
    // The shells' texture stays the current one for the rope.
    glEnable(GL_TEXTURE_2D);
    bindTexture(ctx, kTwirlGlowA);
}

// The rope between its two moving anchors, stepped with the scene's step, and its path.
void stepRope(TwirlScene& scene, TwirlFrame& f) {
    const double t = f.t;
    const double c = clamp01((t - 38.0) * 0.4);
    const double b = 1.0 - 0.8 * c;
    SpringChain& rope = scene.rope;
    if (t > 30.5) {
        rope.setNode(0, 1.0, vec(50.0 * b, 0.0, 0.0));
        rope.setNode(kTwirlRopeNodes - 1, 1.0,
                     vec(-40.0 * b, 4.0 * b * std::cos(5.3 * t), 4.0 * b * std::sin(4.4 * t)));
    } else {
        rope.setNode(0, 1.0, vec(50.0, 14.0 * std::cos(t), 14.0 * std::sin(t)));
        rope.setNode(kTwirlRopeNodes - 1, 1.0,
                     vec(-40.0, 19.0 * std::cos(3.3 * t), 19.0 * std::sin(3.4 * t)));
    }
    rope.setForce(vec(-7.0 * b, 0.0, 0.0));
    // A paused frame leaves the rope where it is (a step of 0 would still run one substep).
    if (t < 80.0 && f.step > 0.0) {
        rope.step(f.step);
    }
    f.ropePath.clear();
    f.ropePath.closed = false;
    const float shrink = static_cast<float>(1.0 - 0.4 * c);
    for (const ChainNode& node : rope.nodes) {
        f.ropePath.append(scale(node.position, shrink));
    }
}

void drawRopeTube(const TwirlFrame& f) {
    const double t = f.t;
    if (!(t < 43.0)) {
        return;
    }
    glColor3f(1.0f, 1.0f, 1.0f);
    const double uRepeat = (9.0 - 5.0 * easePulse(clamp01((t - 29.0) * 0.3), 4.0)) * 2.0 / 9.0;
    drawTubeAlongPath(f.ropePath, Vector3(0.0f, 1.0f, 0.0f), 50.0 * clamp01((t - 35.0) * 0.17),
                      17.0, 50, 20, uRepeat, 2.0, clamp01((t - 18.0) * 0.5));
}

// The fan flies along -x spinning about its axis, passing the origin near 38 s.
void drawFan(DemoContext& ctx, double t) {
    if (!(t > 21.0 && t < 41.0)) {
        return;
    }
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    // Flat blades are seen from both sides as the fan turns.
    glDisable(GL_CULL_FACE);
    const Vector3 direction(-1.0f, 0.0f, 0.0f);
    Vector3 up = vec(0.0, std::sin(-4.0 * t), std::cos(-4.0 * t));
    Vector3 side;
    orthonormalize(direction, up, side);
    ctx.objectBasisX = direction;
    ctx.objectBasisY = up;
    ctx.objectBasisZ = side;
    ctx.useObjectBasis = true;
    ctx.objectOffset = vec(42.8 - 7.0 * (t - 32.0), 0.0, 0.0);
    ctx.objectScale = Vector3(0.1f, 11.0f, 11.0f);
    glColor3f(0.0f, 0.0f, 0.0f);
    ctx.drawFraction = 1.0f;
    drawShadowReceiver(ctx, kTwirlFanMesh, kTwirlHoles, kTwirlHoles, kTwirlFanProgram,
                       sceneCamera(ctx), ctx.lightCamera, ctx.meshAnimationTime);
    ctx.objectScale = Vector3(1.0f, 1.0f, 1.0f);
    ctx.objectOffset = Vector3(0.0f, 0.0f, 0.0f);
    ctx.useObjectBasis = false;
}

// From here on the layers draw sprites, quads and strips that face the camera either way round
// (beam quads, tumbling leaves and flakes, the sky box from inside): no face culling.
void resetLayerState(DemoContext& ctx) {
    glDisable(GL_CULL_FACE);
    glDisable(GL_ALPHA_TEST);
    resetFixedState();
    glDisable(GL_LIGHTING);
    disableProfiles(ctx);
    glEnable(GL_DEPTH_TEST);
    glColor3f(1.0f, 1.0f, 1.0f);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
}

void drawNightSky(DemoContext& ctx, double t) {
    const double v = 0.8 * clamp01((t - 16.0) * 0.3);
    glPushMatrix();
    if (t > 38.0) {
        const double d = clamp01((t - 72.0) * 0.3);
        colour3((0.2 + 0.12 * d) * v, (0.21 - 0.03 * d) * v, 0.2 * v);
    } else {
        colour3(0.2 * v, 0.21 * v, 0.2 * v);
    }
    glRotatef(-90.0f, 0.0f, 0.0f, 1.0f);
    if (v > 0.001) {
        const double size = 70.0;
        drawSkyBox(static_cast<int32_t>(textureNameOf(ctx, kTwirlSky)), &size);
    }
    glPopMatrix();
}

// Two counter-rotating bursts at the origin, flickering warm while the scene opens.
void drawStarBurst(DemoContext& ctx, double t) {
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_TEXTURE_2D);
    bindTexture(ctx, kTwirlStarBurst);
    const double d = 1.0 - clamp01((t - 20.0) * 0.5);
    double r = 0.2 * d;
    double g = 0.3 * d;
    double b = 0.4 * d;
    seedRandom(seedFromValue(t * 100000000.0));
    const double c = clamp01((t - 1.0) * 0.3);
    if (t >= 0.7 && randomUnit() >= c) {
        r = 0.2 * c;
        g = 0.1 * c;
        b = 0.0;
    }
    colour3(r, g, b);
    if (d > 0.001) {
        const double angleA = 15.0 * t;
        const double angleB = -15.0 * t;
        const double sizeA = 11.0;
        const double sizeB = 9.0;
        const TextureCoverage* coverage = textureCoverage(ctx, kTwirlStarBurst);
        glPushMatrix();
        drawCoveredBillboard(coverage, &angleA, &sizeA, &sizeA);
        glPopMatrix();
        glPushMatrix();
        drawCoveredBillboard(coverage, &angleB, &sizeB, &sizeB);
        glPopMatrix();
    }
    glDepthMask(GL_TRUE);
}

// The frozen frame lifted in front of the camera like a photograph, on a black backing card.
void drawPhotograph(DemoContext& ctx, double t) {
    if (!(t > 79.0)) {
        itemEnded("photograph");
        return;
    }
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    bindTexture(ctx, kTwirlFrozen);
    // The picture hides the card behind it: depth writes, off since the drifting clouds, are on
    // for the picture alone (the card would otherwise cover it once opaque, from 81.5 s).
    glDepthMask(GL_TRUE);
    glPushMatrix();
    glTranslatef(14.0f, 0.0f, 0.0f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glTranslatef(0.0f, -0.5f, 0.0f);
    glRotatef(static_cast<float>(90.0 * clamp01((t - 80.0) * 0.4)), 1.0f, 0.0f, 0.0f);
    const double alpha = 0.5 * clamp01((t - 79.0) * 0.4);
    // A 480 x 160 band of the 800 x 600 copy (the quad's 3 : 1), panning to the right. It is
    // taken from the lower left, where the camera sees the lit ribbons and the curl at this
    // time; the middle of the copy is the dark sky behind the card itself.
    const float pan = static_cast<float>((t - 80.0) * 0.004);
    const float u0 = (0.05f + pan) * kScreenCopyU;
    const float u1 = (0.65f + pan) * kScreenCopyU;
    const float v0 = 0.06f * kScreenCopyV;
    const float v1 = (0.06f + 0.8f / 3.0f) * kScreenCopyV;
    if (alpha > 0.0) {
        colour4(1.0, 1.0, 1.0, alpha);
        glBegin(GL_QUADS);
        glTexCoord2f(u0, v0);
        glVertex3f(-1.0f, 0.0f, 0.0f);
        glTexCoord2f(u1, v0);
        glVertex3f(2.0f, 0.0f, 0.0f);
        glTexCoord2f(u1, v1);
        glVertex3f(2.0f, 1.0f, 0.0f);
        glTexCoord2f(u0, v1);
        glVertex3f(-1.0f, 1.0f, 0.0f);
        glEnd();
    }
    glPopMatrix();
    glDepthMask(GL_FALSE);
    itemEnded("photograph");

    glDisable(GL_TEXTURE_2D);
    const double card = clamp01((t - 79.0) * 0.4);
    const Vector3 corners[4] = {Vector3(13.0f, -0.5f, -0.05f), Vector3(16.0f, -0.5f, -0.05f),
                                Vector3(16.0f, 0.5f, -0.05f), Vector3(13.0f, 0.5f, -0.05f)};
    colour4(0.0, 0.0, 0.0, card);
    glBegin(GL_QUADS);
    for (const Vector3& c : corners) {
        glVertex3f(c.x, c.y, c.z);
    }
    glEnd();
    const double edge = 0.1 * clamp01((t - 80.0) * 0.4);
    if (edge > 0.01) {
        colour4(edge, edge, edge, 1.0);
        glBegin(GL_QUADS);
        for (int k = 0; k < 4; ++k) {
            BeamQuad line;
            line.ownBatch = false;
            line.eye = ctx.cameraEye;
            line.a = corners[k];
            line.b = corners[(k + 1) % 4];
            line.halfWidth = 0.01;
            drawBeamQuad(line);
        }
        glEnd();
    }
}

// The box shows this frame's picture behind it through the copy in slot 203; it builds up in
// face order in its first second and dissolves from 82 s. Depth writes stay off, as since the
// drifting clouds: the box is the last layer, and its faces all show the same projected copy.
void drawFrozenBox(DemoContext& ctx, double t) {
    if (!(t > 38.0)) {
        return;
    }
    glDisable(GL_BLEND);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    resetFixedState();
    enableProfiles(ctx);
    ctx.drawFraction = static_cast<float>(clamp01(t - 38.0) - clamp01((t - 82.0) * 0.22));
    ctx.objectAxis = Vector3(0.0f, 1.0f, 0.0f);
    ctx.objectAngle = 0.0;
    setNamedParameter1(ctx, kTwirlBoxProgram + 1, "alpha2", 0.14 * clamp01((t - 77.0) * 0.3));
    const CameraRecord camera = sceneCamera(ctx);
    drawShadowReceiver(ctx, kTwirlBoxMesh, kTwirlFrozen, kTwirlFrozen, kTwirlBoxProgram, camera,
                       camera, ctx.meshAnimationTime);
}

} // namespace

void drawTwirlLayers(TwirlScene& scene, DemoContext& ctx) {
    TwirlFrame f;
    f.t = scene.localTime;
    f.step = scene.scaledStep;
    const double t = f.t;

    glPushMatrix();
    glLoadIdentity();
    applyCamera(ctx);
    clearToBlackUnlessJustCleared();
    colour3(1.0 - clamp01((t - 13.0) * 0.2), 1.0, 1.0);
    seedRandom(1000);
    itemEnded("clear");

    drawShells(ctx, t);
    itemEnded("shells");
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.03f);
    glDisable(GL_LIGHTING);
    stepRope(scene, f);
    drawRopeTube(f);
    itemEnded("rope tube");
    drawFan(ctx, t);
    itemEnded("fan");
    resetLayerState(ctx);
    drawNightSky(ctx, t);
    itemEnded("sky");
    drawStarBurst(ctx, t);
    itemEnded("star-burst");
    drawRisingClouds(ctx, f);
    itemEnded("clouds A");
    drawDustPoints(ctx, f);
    itemEnded("dust");
    drawHelixFilaments(scene, ctx, f);
    itemEnded("filaments");
    drawDriftingClouds(ctx, f);
    itemEnded("clouds B");
    drawRopeBlobs(ctx, f);
    itemEnded("blobs");
    drawLeaves(ctx, f);
    itemEnded("leaves");
    drawHelixRibbons(scene, ctx, f);
    itemEnded("ribbons");
    drawTrails(scene, ctx, f);
    itemEnded("trails");
    drawCurl(scene, ctx, f);
    itemEnded("curl");
    if (t > 38.0) {
        copyFramebufferToTexture(textureNameOf(ctx, kTwirlFrozen), 800, 600);
    }
    drawPhotograph(ctx, t);
    itemEnded("photograph card");
    drawFrozenBox(ctx, t);
    itemEnded("box");

    glDepthMask(GL_TRUE);
    ctx.objectScale = Vector3(1.0f, 1.0f, 1.0f);
    ctx.drawFraction = 1.0f;
    glPopMatrix();
}
