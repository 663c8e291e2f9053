// The finale's layers, in the order they are drawn every frame from second 79: the strands'
// simulation, the big face, the morphing face, the surround, the apes, the sharks, the credit
// cards, the fins, the sharks' shadows and the strand tubes. Three seeds make a frame repeatable:
// 10000 for the strands, the apes and the fins (so each ape walks under its strand and carries
// its fin), 30004 for the sharks and their shadows.
#include "scenes/shark/shark_finale.h"

#include "framework/demo_context.h"
#include "math/constants.h"
#include "math/random.h"
#include "math/spline.h"
#include "render/effects.h"
#include "render/mesh_slots.h"
#include "render/passes.h"
#include "render/pipeline_savings.h"
#include "render/primitives.h"
#include "render/render_target.h"
#include "scenes/common/quad_batch.h"
#include "scenes/common/scene_helpers.h"
#include "scenes/shark/shark_morph.h"
#include "scenes/shark/shark_scene.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kFinaleStart = 79.0;
constexpr uint32_t kProcessionSeed = 10000; // strands, apes, fins
constexpr uint32_t kSchoolSeed = 30004;     // sharks and their shadows
constexpr int32_t kSharkCount = 6;
// Parameter slot of the finale sharks' "alpha" (three floats on the vertex program).
constexpr int32_t kParamSharkAlpha = 3;

// The light of every receiver in the finale: it circles the origin once every 2 pi seconds,
// 8 units up, bobbing.
CameraRecord faceLight(double t) {
    return CameraRecord{vec(std::sin(t), 8.0 + 0.3 * std::sin(6.0 * t), std::cos(t)),
                        vec(0.0, 0.0, 0.0), vec(0.0, 1.0, 0.0)};
}

// ---- strands ----------------------------------------------------------------------------------

// The two pinned ends of strand j from its three draws: A hangs from above and moves along +y
// from 88.5 s, B swings near the floor.
struct StrandEnds {
    Vector3 a;
    Vector3 b;
};

StrandEnds strandEnds(double t, int32_t j, double r1, double r2, double r3) {
    const double d = std::max(0.0, t - 88.5);
    const double s = 0.1 * r1 + 0.2;
    const double u = s * d;
    const double ax = 12.0 * r3 - 6.0;
    const double ay = 1.45 * u + 8.0 * r2 + 11.6;
    StrandEnds e;
    e.a = vec(ax, ay, -3.8);
    e.b = vec(1.5 * s * ax + 0.1 * std::sin(11.5 * s * t + 0.2 * j), 2.0,
              5.0 - s * e.a.y + 0.13 * std::sin(19.0 * s * t + 0.3 * j) + 0.8);
    return e;
}

// Places the strands once, pins their ends, sets this frame's pull and steps them until 84 s.
void driveStrands(SharkScene& scene, double t) {
    seedRandom(kProcessionSeed);
    for (int32_t j = 0; j < kSharkChainCount; ++j) {
        const double r1 = randomUnit();
        const double r2 = randomUnit();
        const double r3 = randomUnit();
        const StrandEnds e = strandEnds(t, j, r1, r2, r3);
        SpringChain& chain = scene.chains[j];
        if (!scene.chainsPlaced) {
            const Vector3 span = subtract(e.b, e.a);
            for (int32_t i = 0; i < kSharkChainNodes; ++i) {
                chain.setNode(i, 0.1, add(e.a, scale(span, 0.1f * static_cast<float>(i))));
            }
        }
        chain.setNode(0, 0.1, e.a);
        if (t < 100.0) {
            chain.setNode(kSharkChainNodes - 1, 0.1, e.b);
        }
    }
    scene.chainsPlaced = true;
    // A strong pull along -z with short upward kicks.
    for (SpringChain& chain : scene.chains) {
        const double x = 1.2 * std::sin((randomUnit() + 1.0) * 15.0 * t);
        chain.setForce(vec(0.0, 0.0, 0.8 * std::pow(x, 8.0) - 26.5));
    }
    if (t < 84.0) {
        for (SpringChain& chain : scene.chains) {
            chain.step(scene.scaledStep);
        }
    }
}

// ---- meshes -----------------------------------------------------------------------------------

void setBasis(DemoContext& ctx, const Vector3& x, const Vector3& z, const Vector3& y) {
    ctx.objectBasisX = x;
    ctx.objectBasisZ = z;
    ctx.objectBasisY = y;
}

void drawFinaleReceiver(SharkScene& scene, DemoContext& ctx, int32_t mesh, int32_t program,
                        const CameraRecord& light) {
    const int32_t ripple = scene.slot(kSharkRipple);
    drawShadowReceiver(ctx, mesh, ripple, ripple, scene.slot(program), sceneCamera(ctx), light,
                       ctx.meshAnimationTime);
}

// The big face (object 1 of its mesh) dissolves triangle by triangle during second 99. The other
// finale objects keep to their own windows (the morphing face, the surround with its programs
// of seconds 100 and 107, the apes until 111), so the face's fraction is not left to them.
void drawBigFace(SharkScene& scene, DemoContext& ctx, double t, const CameraRecord& light) {
    ctx.objectOffset = vec(0.0, 2.8, -5.32);
    setBasis(ctx, vec(-1.0, 0.0, 0.0), vec(0.0, 0.0, 1.0), vec(0.0, -1.0, 0.0));
    ctx.useObjectBasis = true;
    ctx.onlyObject = 0;
    ctx.drawFraction = static_cast<float>(1.0 - clamp01(t - 99.0));
    colour3(0.7, 0.6, 0.6);
    ctx.onlyObject = 1;
    if (t > 81.0) {
        drawFinaleReceiver(scene, ctx, kSharkFaceMesh, kSharkFaceProgram, light);
    }
    ctx.drawFraction = 1.0f;
    colour3(0.5, 1.8, 1.0);
    colour3(0.2, 0.6, 0.72);
    setBasis(ctx, vec(-1.0, 0.0, 0.0), vec(0.0, 1.0, 0.0), vec(0.0, 0.0, 1.0));
}

// Object 0 of a morph mesh as the blend of objects a and b, when the load found the mesh fit
// for objects up to `lastObject` and b is one of them.
void morphMesh(DemoContext& ctx, int32_t mesh, int32_t lastObject, int32_t a, int32_t b, double f) {
    if (sharkMorphUsable(mesh) && a <= lastObject && b <= lastObject) {
        morphIntoBaseObject(meshSlot(ctx, mesh).mesh, a, b, static_cast<float>(f));
    }
}

// The second face runs through its expressions between 82.6 and 97 s, then keeps the last.
void drawMorphingFace(SharkScene& scene, DemoContext& ctx, double t, const CameraRecord& light) {
    if (t > 82.6 && t < 97.0) {
        const double p = (t + 5.0) * 0.0935;
        const int32_t n = static_cast<int32_t>(p);
        morphMesh(ctx, kSharkMorphFaceMesh, kFaceMorphLastObject, n + 1, n + 2, p - n);
    }
    ctx.onlyObject = 0;
    if (t > 81.0) {
        drawFinaleReceiver(scene, ctx, kSharkMorphFaceMesh, kSharkFaceProgram, light);
    }
}

// The surround rises by 1.4 between 85.7 and 89 s; its effect changes at 100 and 107 s.
void drawSurround(SharkScene& scene, DemoContext& ctx, double t, const CameraRecord& light) {
    ctx.objectOffset = vec(0.0, 2.8, 1.4 * ease(0.3 * (t - 85.7), 1.0) - 1.4 - 5.32);
    ctx.objectAngle = 180.0;
    ctx.objectAxis = vec(0.0, 0.0, 1.0);
    setNamedParameter1(ctx, scene.slot(kSharkFace2Program) + 1, "alpha2",
                       ease(0.13 * (t - 100.0), 1.0));
    colour3(0.7, 0.8, 1.0);
    const int32_t program =
        t < 100.0 ? kSharkFaceProgram : (t < 107.0 ? kSharkFace2Program : kSharkFace3Program);
    drawFinaleReceiver(scene, ctx, kSharkSurroundMesh, program, light);
    ctx.objectAngle = 0.0;
}

// Where an ape stands and how far through its walk it is, from the three draws of its strand.
struct ApeStep {
    Vector3 offset;
    int32_t n = 0;  // walk step: the ape blends objects n + 1 and n + 2
    double f = 0.0; // how far between them
    double y = 0.0; // the unstepped distance along y, where its strand's anchor is
};

ApeStep apeStep(double t, double r, double r1, double r2) {
    const double s = (0.1 * r + 0.2) * std::max(0.0, t - 88.5);
    ApeStep a;
    a.n = static_cast<int32_t>(s);
    a.f = s - a.n;
    a.offset = vec(12.0 * r2 - 6.0, 1.45 * a.n + 8.0 * r1 + 11.0, -5.0);
    a.y = 1.45 * s + 8.0 * r1 + 11.0;
    return a;
}

// The procession: each ape walks under one strand, a step of 1.45 per walk frame.
void drawApes(SharkScene& scene, DemoContext& ctx, const CameraRecord& light, double t) {
    seedRandom(kProcessionSeed);
    colour3(0.2, 0.15, 0.15);
    for (int32_t k = 0; k < kSharkChainCount; ++k) {
        const double r = randomUnit();
        const double r1 = randomUnit();
        const double r2 = randomUnit();
        const ApeStep step = apeStep(t, r, r1, r2);
        ctx.objectOffset = step.offset;
        setBasis(ctx, vec(1.0, 0.0, 0.0), vec(0.0, 1.0, 0.0), vec(0.0, 0.0, 1.0));
        ctx.useObjectBasis = true;
        const int32_t a = step.n + 1;
        const int32_t b = std::min(step.n + 2, 110);
        morphMesh(ctx, kSharkApesMesh, kApeMorphLastObject, a, b, step.f);
        ctx.onlyObject = 0;
        drawFinaleReceiver(scene, ctx, kSharkApesMesh, kSharkApesProgram, light);
        ctx.onlyObject = -1;
        ctx.useObjectBasis = false;
    }
}

// One shark of the school, from its five draws.
struct SharkPlace {
    Vector3 offset;
    double angle = 0.0; // degrees about (-1, 0, 0.2)
    double sway = 0.0;  // the vertex program's "alpha"
};

SharkPlace sharkPlace(double t, int32_t k, const double r[5]) {
    const double s = 0.4 * r[4] + 1.0;
    SharkPlace p;
    p.offset = vec(14.0 * r[3] - 5.0, (t - 100.0) * (0.4 * r[1] + 1.0) + 5.0 * r[0] - 8.0 * k + 2.0,
                   3.0 * r[2] - 4.42 + 0.5 * std::cos(s * t) + (k == 5 ? 1.5 : 0.0));
    p.angle = 5.0 * std::sin(s * t);
    p.sway = 0.47 * std::sin(4.0 * s * t);
    return p;
}

SharkPlace drawnSharkPlace(double t, int32_t k) {
    double r[5];
    for (double& draw : r) {
        draw = randomUnit();
    }
    return sharkPlace(t, k, r);
}

// Six sharks materialise head first from 99 s (the first) and 104 s (the others) and swim
// along +y. They are placed by offset and angle alone: the face basis that stays set after the
// procession has ended (from 111 s) would otherwise turn them on their tails.
void drawSharks(SharkScene& scene, DemoContext& ctx, double t, const CameraRecord& light) {
    seedRandom(kSchoolSeed);
    ctx.useObjectBasis = false;
    const int32_t program = scene.slot(kSharkShark2Program);
    lookUpParameter(ctx, program, kParamSharkAlpha, "alpha");
    for (int32_t k = 0; k < kSharkCount; ++k) {
        const SharkPlace p = drawnSharkPlace(t, k);
        ctx.objectOffset = p.offset;
        ctx.objectScale = vec(11.2, 6.4, 11.2);
        ctx.objectAxis = vec(-1.0, 0.0, 0.2);
        ctx.objectAngle = p.angle;
        colour3(1.0, 1.0, 1.0);
        setParameter3(ctx, program, kParamSharkAlpha, static_cast<float>(p.sway), 0.0f, 0.0f);
        ctx.onlyObject = 1;
        ctx.drawFraction =
            static_cast<float>(k == 0 ? clamp01(t - 99.0) : clamp01(0.5 * (t - 104.0)));
        drawFinaleReceiver(scene, ctx, kSharkSharksMesh, kSharkShark2Program, light);
    }
    ctx.objectAngle = 0.0;
    ctx.objectScale = vec(1.0, 1.0, 1.0);
    ctx.objectOffset = vec(0.0, 0.0, 0.0);
    ctx.drawFraction = 1.0f;
    ctx.onlyObject = -1;
}

// ---- fixed-function layers ---------------------------------------------------------------------

// The camera's right and up directions in world space, for quads that face the viewer.
void viewAxes(Vector3& right, Vector3& up) {
    const ViewMatrix view = ViewMatrix::current();
    right = vec(view.m[0], view.m[4], view.m[8]);
    up = vec(view.m[1], view.m[5], view.m[9]);
}

void addQuad(VertexBatch& batch, const Vector3& centre, const Vector3& across,
             const Vector3& upward, const float rgba[4]) {
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : corners) {
        const Vector3 p = add(centre, add(scale(across, c[0]), scale(upward, c[1])));
        batch.add(p, 0.5f * (c[0] + 1.0f), 0.5f * (c[1] + 1.0f), rgba[0], rgba[1], rgba[2],
                  rgba[3]);
    }
}

// Four credit cards rise and fade one after another from 106 s; the last, from 126.5 s, stays
// until the picture has faded out. Each faces the viewer.
void drawCredits(SharkScene& scene, DemoContext& ctx, double t) {
    Vector3 right;
    Vector3 up;
    viewAxes(right, up);
    for (int32_t k = 0; k < 4; ++k) {
        bindTexture(ctx, scene.slot(kSharkCredits + k));
        const bool last = k == 3;
        const double v = last ? clamp01(0.07 * (t - 126.5)) : clamp01(0.1 * (t - 106.0 - 5.49 * k));
        const double b = std::min(1.0, 1.2 * std::sin(kPi * v));
        if (skipBlankDraw(b)) {
            continue;
        }
        const double y = last ? 6.5 * v - 1.0 : 7.5 * v - 4.0;
        const double x = last ? 5.2 : 11.2 - 3.8 * k;
        const float half = static_cast<float>(0.5 * (3.4 + 0.2 * k));
        const float grey = static_cast<float>(0.85 * b);
        const float rgba[4] = {grey, grey, grey, 1.0f};
        VertexBatch card;
        addQuad(card, vec(x, y, -5.2), scale(right, half), scale(up, half), rgba);
        card.draw(GL_QUADS);
    }
}

// Dark fins gliding with the procession: an upright fin along the direction of travel and its
// fainter reflection below the line the apes walk on.
void drawFins(SharkScene& scene, DemoContext& ctx, double t) {
    bindTexture(ctx, scene.slot(kSharkFin));
    VertexBatch fins;
    for (int32_t pass = 0; pass < 2; ++pass) {
        seedRandom(kProcessionSeed);
        glDepthMask(GL_FALSE);
        const float grey = pass == 0 ? 0.85f : 0.35f;
        const float rgba[4] = {grey, grey, grey, 1.0f};
        const float height = pass == 0 ? 0.45f : -0.45f;
        for (int32_t k = 0; k < kSharkChainCount; ++k) {
            const double r = randomUnit();
            const double r1 = randomUnit();
            const double r2 = randomUnit();
            const ApeStep step = apeStep(t, r, r1, r2);
            const Vector3 base = vec(step.offset.x, step.y - 0.9, -5.0 + height);
            addQuad(fins, base, vec(0.0, 0.5, 0.0), vec(0.0, 0.0, height), rgba);
        }
    }
    fins.draw(GL_QUADS);
}

// A shadow under each shark on the floor of the finale, following it as it swims.
void drawSharkShadows(SharkScene& scene, DemoContext& ctx, double t) {
    bindTexture(ctx, scene.slot(kSharkSharkShadow));
    seedRandom(kSchoolSeed);
    glDepthMask(GL_FALSE);
    const float rgba[4] = {0.9f, 0.9f, 0.9f, 1.0f};
    VertexBatch shadows;
    for (int32_t k = 0; k < kSharkCount; ++k) {
        const SharkPlace p = drawnSharkPlace(t, k);
        // Higher sharks cast wider, softer shadows.
        const float spread = 1.0f + 0.12f * (p.offset.z + 4.42f);
        addQuad(shadows, vec(p.offset.x, p.offset.y, -5.3), vec(1.3 * spread, 0.0, 0.0),
                vec(0.0, 2.1 * spread, 0.0), rgba);
    }
    shadows.draw(GL_QUADS);
}

// The strands as glowing tubes through their chains, fading one after another from 108 s.
void drawStrandTubes(SharkScene& scene, DemoContext& ctx, double t) {
    const uint32_t line = textureNameOf(ctx, scene.slot(kSharkLine));
    const double halfWidth = 0.019;
    const double repeat = 1.0;
    for (int32_t j = 0; j < kSharkChainCount; ++j) {
        const double g = 1.0 - clamp01(0.2 * (t - 108.0 + 0.2 * j));
        colour3(0.2 * g, 0.5 * g, 0.6 * g);
        if (skipBlankDraw(g)) {
            continue;
        }
        const SpringChain& chain = scene.chains[j];
        Spline spline;
        spline.append(chain.nodes[0].position);
        for (const ChainNode& node : chain.nodes) {
            spline.append(node.position);
        }
        spline.resample(20, 3);
        SplineTubeC tube;
        tube.eye = ctx.cameraEye;
        tube.spline = &spline;
        tube.segments = 80;
        tube.halfWidth = &halfWidth;
        tube.repeat = &repeat;
        tube.glTexture = static_cast<int32_t>(line);
        drawSplineTubeC(tube);
    }
}

} // namespace

void drawSharkLayersB(SharkScene& scene, DemoContext& ctx) {
    const double t = scene.localTime;
    if (t < kFinaleStart) {
        scene.chainsPlaced = false;
        return;
    }
    const CameraRecord light = faceLight(t);
    driveStrands(scene, t);
    itemEnded("strand springs");

    glEnable(GL_CULL_FACE);
    resetFixedState();
    ctx.useObjectBasis = false;
    glEnable(GL_DEPTH_TEST);
    enableProfiles(ctx);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);

    drawBigFace(scene, ctx, t, light);
    itemEnded("big face");
    drawMorphingFace(scene, ctx, t, light);
    itemEnded("morphing face");
    drawSurround(scene, ctx, t, light);
    itemEnded("surround");
    if (t > 83.0 && t < 111.0) {
        drawApes(scene, ctx, light, t);
    }
    itemEnded("apes");
    if (t > 99.0) {
        drawSharks(scene, ctx, t, light);
    }
    itemEnded("sharks");

    disableProfiles(ctx);
    glPushMatrix();
    glLoadIdentity();
    const CameraRecord camera = sceneCamera(ctx);
    gluLookAt(camera.eye.x, camera.eye.y, camera.eye.z, camera.target.x, camera.target.y,
              camera.target.z, camera.up.x, camera.up.y, camera.up.z);
    resetFixedState();
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_TEXTURE_2D);
    seedRandom(kProcessionSeed);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);

    drawCredits(scene, ctx, t);
    itemEnded("credits");

    glDepthMask(GL_TRUE);
    glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
    if (t < 111.0) {
        drawFins(scene, ctx, t);
    }
    itemEnded("fins");
    if (t > 99.0) {
        drawSharkShadows(scene, ctx, t);
    }
    itemEnded("shark shadows");

    glDepthMask(GL_TRUE);
    resetFixedState();
    glFogi(GL_FOG_MODE, GL_EXP2);
    glFogf(GL_FOG_DENSITY, static_cast<float>(0.11 + clamp01(0.1 * (t - 108.0))));
    glHint(GL_FOG_HINT, GL_DONT_CARE);
    glEnable(GL_TEXTURE_2D);
    glColor3f(1.0f, 1.0f, 1.0f);
    glEnable(GL_BLEND);
    glDisable(GL_FOG);
    glBlendFunc(GL_ONE, GL_ONE);
    if (t > 84.3 && t < 113.5) {
        drawStrandTubes(scene, ctx, t);
    }
    itemEnded("strand tubes");

    glDisable(GL_FOG);
    glEnable(GL_CULL_FACE);
    glPopMatrix();
}
