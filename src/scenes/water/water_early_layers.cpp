// The water scene's early layers, in drawing order. Every layer is gated by its own window of the
// scene time t and reseeds the random generator at fixed points, so every random layout is the
// same in every frame and moves only through t.
#include "assets/textures.h"
#include "framework/demo_context.h"
#include "math/constants.h"
#include "math/random.h"
#include "math/spline.h"
#include "render/camera.h"
#include "render/effects.h"
#include "render/passes.h"
#include "render/pipeline_savings.h"
#include "render/primitives.h"
#include "render/render_target.h"
#include "render/texture_coverage.h"
#include "scenes/common/scene_helpers.h"
#include "scenes/water/tapered_tube.h"
#include "scenes/water/water_late_layers.h"
#include "scenes/water/water_layers.h"
#include "scenes/water/water_scene.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

// Past this scene time drawWaterEarlyLayers returns at once, drawing nothing.
constexpr double kLayersEnd = 70.5;
constexpr double kGardenEnd = 61.0; // clouds, glow blob, ground relief and ground
constexpr int32_t kCloudCount = 45;
constexpr int32_t kDrawnRods = 10; // rod 10 is advanced but never pinned or drawn
// These are the node positions copied into each stalk's path. The pinned top node is 19, or 18 for
// a thin stalk after 21 s.
constexpr int32_t kRodNodes = 20;
constexpr int32_t kStrandPathNodes = 16;

// Each call consumes one randomVector draw, so it shifts every draw after it in the sequence.
Vector3 unitRandomVector() {
    Vector3 v;
    randomVector(v);
    normalize(v);
    return v;
}

void exponentialFog(double r, double g, double b, double density) {
    const GLfloat colour[4] = {static_cast<GLfloat>(r), static_cast<GLfloat>(g),
                               static_cast<GLfloat>(b), 1.0f};
    // EXP2 fog keeps exp(-(density · distance)²) of the colour: at density 0.018, a point 50 units
    // away keeps exp(-0.81) ≈ 0.44.
    glFogi(GL_FOG_MODE, GL_EXP2);
    glFogfv(GL_FOG_COLOR, colour);
    glFogf(GL_FOG_DENSITY, static_cast<GLfloat>(density));
    glHint(GL_FOG_HINT, GL_DONT_CARE);
    glEnable(GL_FOG);
}

void drawReceiver(DemoContext& ctx, int32_t mesh, int32_t decal, int32_t light, int32_t effect,
                  const CameraRecord& lightRecord) {
    drawShadowReceiver(ctx, mesh, decal, light, effect, sceneCamera(ctx), lightRecord,
                       ctx.meshAnimationTime);
}

// Black fog over the fixed pipeline, depth test on, culling and blending off.
void beginNightFog(DemoContext& ctx) {
    disableProfiles(ctx);
    resetFixedState();
    loadIdentityTextureMatrix();
    exponentialFog(0.0, 0.0, 0.0, 0.018);
    glEnable(GL_DEPTH_TEST);
    glColor3f(1.0f, 1.0f, 1.0f);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
}

// The night sky fades in from 2 s, turns until 38 s and fades out from 50 s.
void drawNightSky(DemoContext& ctx, double t) {
    glPushMatrix();
    // s rises over 2.5 s from 2 s and falls over about 2.9 s from 50 s. At t = 3 it is 0.4; at t =
    // 51 it is 0.65.
    const double s = clamp01((t - 2.0) * 0.4) - clamp01((t - 50.0) * 0.35);
    colour3(0.5 * s, 0.3 * s, 0.3 * s);
    if (t < 38.0) {
        glRotatef(static_cast<GLfloat>(-10.0 * t), 0.0f, 0.0f, 1.0f);
    }
    glScalef(1.0f, 1.0f, -1.0f);
    glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
    glEnable(GL_TEXTURE_2D);
    // A nearly black sky is skipped, but the pushed matrix is still popped below.
    if (s > 0.001) {
        const double size = 45.0;
        drawSkyBox(static_cast<int32_t>(textureNameOf(ctx, kWaterNightSky)), &size);
    }
    glPopMatrix();
}

// A flat ring of blue clouds 10 to 24 units out, lifted 27 units at 6 s, spinning from 55 s.
void drawClouds(DemoContext& ctx, double t) {
    glEnable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_FOG);
    bindTexture(ctx, kWaterClouds);
    glDepthMask(GL_FALSE);
    glBlendFunc(GL_ONE, GL_ONE);
    // The fixed seed places every cloud the same in every frame; the lift and the spin move them
    // only through t.
    seedRandom(5004);
    double b = clamp01((t - 1.0) * 0.5);
    if (t > 53.0) {
        b *= 1.0 + 0.2 * clamp01(t - 53.0);
    }
    // Blue scales with b², so clouds start greener and bluer as b nears 1: at b = 0.5, green is
    // 0.0225 and blue 0.015.
    colour3(0.012 * b, 0.045 * b, 0.06 * b * b);
    const double spin = std::max(t - 55.0, 0.0);
    const TextureCoverage* clouds = textureCoverage(ctx, kWaterClouds);
    for (int32_t i = 0; i < kCloudCount; ++i) {
        Vector3 v;
        randomVector(v);
        // Squashing z before normalising tips the directions towards the horizontal plane, so the
        // clouds form a flat ring.
        v.z *= 0.29f;
        normalize(v);
        v = scale(v, static_cast<float>(10.0 + 14.0 * randomUnit()));
        if (t > 6.0) {
            v = add(v, Vector3(0.0f, 0.0f, 27.0f));
        }
        // a in -1..1 gives each cloud its own spin rate, up to 18 per second of spin, which starts
        // at 55 s. The draws happen every frame, so the layout stays fixed.
        const double a = 2.0 * randomUnit() - 1.0;
        billboardAt(v, 60.0 * randomUnit() - 30.0 + 18.0 * a * spin, 9.0, 9.0, clouds);
    }
}

// A warm glow far off at (-30, 0, 20.4), away while 20 < t < 28 and 39 < t < 48.
void drawGlowBlob(DemoContext& ctx, double t) {
    // m ramps in over 5 s from 0.5 s.
    double m = clamp01((t - 0.5) * 0.2);
    if (t > 20.0 && t < 28.0) {
        m = 0.0;
    }
    if ((t <= 39.0 || t >= 48.0) && m > 0.01) {
        bindTexture(ctx, kWaterBlob);
        const Vector3 at(-30.0f, 0.0f, 20.4f);
        // Two billboards at the same point: a small core tinted by m² and a larger halo tinted by
        // m, so the core fades faster.
        colour4(m * m, 0.6 * m * m, 0.3 * m * m, 1.0);
        billboardAt(at, 0.0, 6.0, 6.0, textureCoverage(ctx, kWaterBlob));
        colour4(0.3 * m, 0.2 * m, 0.1 * m, 1.0);
        billboardAt(at, 0.0, 14.0, 14.0, textureCoverage(ctx, kWaterBlob));
    }
}

// Warm fog over the ground, thinning to black and thickening from 51 s.
void beginGroundFog(double t) {
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glColor3f(1.0f, 1.0f, 1.0f);
    glDisable(GL_CULL_FACE);
    // Over 51–55 s, f turns the warm fog colour to black while its density doubles from 0.042 to
    // 0.084.
    const double f = clamp01((t - 51.0) * 0.25);
    exponentialFog((1.0 - f) * 0.03, (1.0 - f) * 0.02, (1.0 - f) * 0.01, 0.042 * (1.0 + f));
}

// Binds effect 502 with its matrices and positions set but no triangle drawn: the tubes that
// follow are drawn through it.
void bindTubeEffect(DemoContext& ctx) {
    // A draw fraction of 0 leaves the effect, its matrices and its light set up without drawing
    // the water mesh. It is put back to 1 for the tubes.
    ctx.drawFraction = 0.0f;
    drawReceiver(ctx, kWaterMeshWater, kWaterDepthTexture, kWaterLightTexture,
                 kWaterMovingLightEffect, ctx.lightCamera);
    ctx.drawFraction = 1.0f;
    enableProfiles(ctx);
}

// A closed loop over the three holder tips, rising 28 units above them and dipping to 11 units
// below the origin between them.
void buildVinePath(const WaterScene& scene, Spline& vine) {
    vine.closed = true;
    // Each of the 20 rounds adds four points: above tip i, at a random tip, below the origin and
    // at tip i + 1. The resulting 80 points are passed to resample with 70 and 3.
    for (int32_t i = 0; i < 20; ++i) {
        vine.append(add(scale(scene.tipPositions[i % 3], 1.4f), Vector3(0.0f, 0.0f, 28.0f)));
        const int q = randomInt();
        vine.append(scale(scene.tipPositions[q % 3], 1.5f));
        Vector3 v;
        randomVector(v);
        vine.append(add(scale(v, 2.0f), Vector3(0.0f, 0.0f, -11.0f)));
        vine.append(scale(scene.tipPositions[(i + 1) % 3], 1.5f));
    }
    vine.resample(70, 3);
}

// Radius of strand node k: a taper with a bud at node 11.
float strandRadius(int32_t k) {
    // With k = 0 the radius is 1.1 and with k = 1 it is about 0.56. From k = 4 the 0.3 floor holds
    // it at about 0.03, apart from the 0.4 bud at 11.
    if (k == 11) {
        return 0.4f;
    }
    const double w = std::max(1.0 - 0.2 * k, 0.3);
    return static_cast<float>(1.1 * w * w * w);
}

// Twenty strands hanging from one point that glides along the vine and from 49 s climbs away.
void drawTassel(WaterScene& scene, double t, const Spline& vine) {
    // The fixed seed gives each strand the same sideways push direction in every frame.
    seedRandom(10000);
    // e adds an upward push growing from 0 to 5 over 49–52.3 s.
    const double e = 5.0 * clamp01((t - 49.0) * 0.3);
    for (int32_t i = 0; i < kWaterStrandCount; ++i) {
        const Vector3 d = unitRandomVector();
        const double swing = 1.5 * (1.0 + 0.3 * std::sin(3.0 * t + 0.6 * i));
        scene.strands[i].setForce(add(scale(d, static_cast<float>(swing)), vec(0.0, 0.0, e)));
    }
    // n stays 20 until 62 s and reaches 0 by about 63.7 s. Because the loop compares against a
    // fraction, n = 13.3 still runs 14 strands.
    const double n = 20.0 * (1.0 - clamp01((t - 62.0) * 0.6));
    Spline strandPath;
    for (int32_t i = 0; i < n; ++i) {
        Vector3 p = vine.point(0.41 * t);
        if (t > 49.0) {
            const double climb = 2.6 * (t - 49.0) + 10.0 * approach(t - 49.0, 2.8) +
                                 17.0 * easePulse(approach(t - 54.0, 3.8), 3.0);
            p = add(p, vec(-25.0 * easePulse(approach(t - 59.0, 3.8), 3.0), 0.0, 0.8 * climb));
        }
        p = scale(p, static_cast<float>(1.0 + 0.1 * clamp01(t - 55.0)));
        p.z -= static_cast<float>(7.0 * std::max(t - 55.0, 0.0));
        // Only node 0 is moved; the other nodes of the chain stay where the chain's own state puts
        // them.
        scene.strands[i].nodes[0].position = p;

        strandPath.clear();
        strandPath.closed = false;
        for (int32_t k = 0; k < kStrandPathNodes; ++k) {
            strandPath.append(scene.strands[i].nodes[k].position);
            // The second channel's x carries the radius that the tube reads; the third channel is
            // zeroed.
            strandPath.second.push_back(Vector3(strandRadius(k), 0.0f, 0.0f));
            strandPath.third.push_back(Vector3(0.0f, 0.0f, 0.0f));
        }
        if (i == 0) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
        }
        glColor3f(0.6f, 1.0f, 1.0f);
        // Outside 38–61 s no tube is drawn, but node 0 of each strand is still moved every frame.
        if (t > 38.0 && t < 61.0) {
            const double from = 0.0;
            const double to = 12.0;
            // From 0 to 12 at 35 rings per unit, with no fraction, this gives 35 ring pairs of 6
            // sides.
            drawTaperedTube(strandPath, Vector3(1.0f, 0.0f, 0.0f), &from, &to, 35, 6);
        }
    }
}

// The constant acceleration of rod m: the stalks float up, the holder stalks are hauled 120
// units up between 29 and 39 s and sink back between 46 and 51 s, the thin stalks are flung up
// from 38 s.
Vector3 rodForce(int32_t m, double t, double phi, double psi) {
    if (m >= 3) {
        const double r1 = randomUnit();
        const double r2 = randomUnit();
        double x = 7.0 * std::cos(8.0 * r1 + t);
        double y = 7.0 * std::sin(8.0 * r2 + t);
        double z = 2.8;
        if (t > 11.0 && t <= 15.0) {
            y += 5.0;
        }
        // The sideways fling grows from 0 to 22 over 40–42.5 s.
        const double fling = clamp01(0.4 * (t - 40.0)) * 22.0;
        const double r3 = randomUnit();
        const double r4 = randomUnit();
        x += fling * std::cos(8.0 * r3 + t);
        y += fling * std::sin(8.0 * r4 + t);
        // From 38 s the stalks get +74.4, and over 40–42 s up to 50 of it is taken back. The z
        // pull is 77.2 until 40 s and 27.2 from 42 s on.
        z += (t >= 38.0 ? 74.4 : 0.0) - 50.0 * clamp01(0.5 * (t - 40.0));
        return vec(x, y, z);
    }
    double bx = 1.7 * 3.0 * std::sin(phi);
    const double by = 1.7 * 3.0 * std::cos(phi);
    const double bz = 1.7 * (9.0 * m + 3.0);
    if (t > 15.0) {
        bx += 2.0;
    }
    const double s3 = std::sin(0.68 * t + m);
    const double s4 = std::sin(0.5 * t + m);
    const double vx = 4.0 * std::sin(psi) - 6.0 * s3 * s3 * s3;
    const double vy = 4.0 * std::sin(psi) - 4.0 * s4 * s4 * s4 * s4;
    const double vz = 18.0 * m + 6.0;
    // Over 19–20 s, w swings the holder pull from its base vector to the (vx, vy, vz) one.
    const double w = clamp01(t - 19.0);
    const double haul = std::clamp(t - 29.0, 0.0, 10.0);
    // The haul peaks at 1.2 · 10² = 120 from 39 s; the last factor removes it linearly over 46–51
    // s.
    const double z = bz + w * (vz - bz) + 1.2 * haul * haul * (1.0 - clamp01((t - 46.0) * 0.2));
    return vec(bx + w * (vx - bx), by + w * (vy - by), z);
}

// Where the top of rod m is pinned, before the random jitter.
Vector3 rodTopTarget(int32_t m, double t, double phi, double psi) {
    if (m < 3) {
        const double r5 = randomUnit();
        const double r6 = randomUnit();
        const Vector3 top = vec(8.0 * std::sin((r6 + 1.4) * 0.2 * t + phi),
                                8.0 * std::cos((r5 + 1.4) * 0.2 * t + phi),
                                2.0 * std::sin(phi - 0.3 * t) + 3.0 * m + 12.0);
        const Vector3 settled = vec(8.0 * std::sin(psi) + 5.0 * std::sin(1.3 * t + m),
                                    8.0 * std::cos(psi), 2.0 * m + 14.0);
        // Over 19–22.3 s, w moves the holder tops from their circling path (radius 8) to a settled
        // point.
        const float w = static_cast<float>(clamp01((t - 19.0) * 0.3));
        return add(top, scale(subtract(settled, top), w));
    }
    const double r7 = randomUnit();
    const double r8 = randomUnit();
    double x = 1.5 * std::sin((r8 + 1.4) * 0.4 * t + phi);
    const double y = 1.5 * std::cos((r7 + 1.4) * 0.4 * t + phi);
    double z = 2.0 * std::sin(phi - 0.3 * t) + m + 3.0;
    // These steps add +5 after 11 s, -9 after 15 s and +4 after 21 s, so from 21 s the net offset
    // is 0.
    if (t > 11.0) {
        z += 5.0;
    }
    if (t > 15.0) {
        z -= 9.0;
    }
    if (t > 21.0) {
        z += 4.0;
        x -= 2.0 * std::sin(0.1 * m + t);
    }
    return vec(x, y, z);
}

void pinNode(SpringChain& chain, int32_t node, const Vector3& at) {
    chain.nodes[node].position = at;
}

// drawn gates the tube, up feeds the ring axes, factor is rings per unit before scaling by growth,
// and sides is the ring's side count.
struct RodTube {
    bool drawn;
    Vector3 up;
    double factor;
    int32_t sides;
};

RodTube rodTube(int32_t m, double t) {
    if (m < 3) {
        Vector3 up(1.0f, 0.0f, 0.3f);
        normalize(up);
        return {t < 56.3, up, 80.0, 10};
    }
    const Vector3 up(0.0f, 1.0f, 0.0f);
    if (t < 11.0) {
        return {true, up, 60.0, 11};
    }
    // From 11 s every thin stalk is drawn, except stalk 6, which disappears at 61.7 s.
    return {m != 6 || t < 61.7, up, 30.0, 9};
}

// Ten stalks growing out of the ground, three of them carrying the holders; their tips are kept
// for the next frame and for the layers after this one.
void drawRods(WaterScene& scene, double t) {
    // The fixed seed makes every rod's forces, targets and jitter repeat for the same t.
    seedRandom(50);
    for (int32_t m = 0; m < kDrawnRods; ++m) {
        SpringChain& rod = scene.rods[m];
        Spline& path = scene.rodPaths[m];
        const bool holder = m < 3;
        // psi spaces the three holders 120° apart.
        const double psi = m * 2.0 * kPi / 3.0;
        double phi = 0.2 * t + psi;
        if (t > 11.0) {
            phi -= 2.0;
        }
        if (t > 15.0) {
            phi -= 1.0;
        }
        path.clear();
        path.closed = false;

        const Vector3 force = rodForce(m, t, phi, psi);
        if (t > 21.0) {
            for (Spring& spring : rod.springs) {
                spring.friction = 0.95;
            }
        }
        rod.setForce(force);

        const Vector3 top = rodTopTarget(m, t, phi, psi);
        // Thin stalk m is freed at 41 + 0.8 m s (3 at 43.4 s, 9 at 48.2 s). After that its nodes
        // are no longer pinned and it takes no jitter draw.
        if (holder || t < 41.0 + 0.8 * m) {
            pinNode(rod, 0, Vector3(0.0f, 0.0f, -20.0f));
            pinNode(rod, 1, Vector3(0.0f, 0.0f, -18.0f));
            Vector3 jitter;
            randomVector(jitter);
            const int32_t topNode = holder || t < 21.0 ? 19 : 18;
            pinNode(rod, topNode, add(top, scale(jitter, 5.0f)));
        }
        // From 38 s the generator is reseeded after each rod, so the next rod's draws do not
        // depend on how many the freed rods skipped.
        if (t > 38.0) {
            seedRandom(static_cast<uint32_t>(10000 + 100 * m));
        }

        for (int32_t k = 0; k < kRodNodes; ++k) {
            path.append(rod.nodes[k].position);
        }
        path.resample(20, 4);
        path.closed = true;
        for (int32_t k = 0; k < 20; ++k) {
            // The radius starts at 0 at k = 0 and peaks near the base (about 2.3 at k = 2). It
            // narrows to about 0.12 at k = 10 and widens again towards k = 19, before thin stalks
            // halve it.
            const double bulge = 1.4 - std::sin(0.05 * kPi * k);
            double r = 1.8 * clamp01(0.5 * k) * bulge * bulge * bulge;
            if (!holder) {
                r *= 0.5;
            }
            path.second[k].x = static_cast<float>(r);
        }

        // Holder m starts growing at 6 + 1.7 m s and thin stalk m at 3 + 0.3 m s; each takes about
        // 1.9 s and 2.3 s to reach g = 1. The 0.05 floor keeps a small stub.
        double g = holder ? (t - 1.7 * m - 6.0) * 0.53 : (t - 0.3 * m - 3.0) * 0.43;
        g = std::clamp(g, 0.05, 1.0);
        const double grown = easePulse(g, 3.0);

        if (holder) {
            glEnable(GL_CULL_FACE);
            colour3(0.3, 0.4, 0.7 + 0.2 * clamp01(t - 30.0));
        } else {
            glDisable(GL_CULL_FACE);
            if (m % 2 == 1) {
                colour3(0.8, 0.6, 0.3);
            } else {
                colour3(0.7, 0.9, 0.3);
            }
        }
        const RodTube tube = rodTube(m, t);
        if (tube.drawn) {
            const double from = 0.0;
            const double to = 17.5 * grown;
            drawTaperedTube(path, tube.up, &from, &to, static_cast<int32_t>(tube.factor * grown),
                            tube.sides);
        }

        // The tip and its direction are sampled whether or not the tube was drawn; the layers that
        // follow stand holders and surfaces on them.
        const Vector3 tip = path.point(17.9);
        Vector3 direction = subtract(tip, path.point(17.8));
        normalize(direction);
        scene.tipPositions[m] = tip;
        scene.tipDirections[m] = direction;
    }
    // Culling is left on for the layers that follow, whichever branch the last rod took.
    glEnable(GL_CULL_FACE);
}

// The object axes that stand a holder or a water surface on tip k: x across, z along the tip.
// The water surfaces take the side axis negated.
void standOnTip(DemoContext& ctx, const WaterScene& scene, int32_t k, bool negatedSide) {
    ctx.useObjectBasis = true;
    ctx.objectOffset = scene.tipPositions[k];
    Vector3 up(0.0f, 1.0f, 0.0f);
    Vector3 side(0.0f, 0.0f, 0.0f);
    // orthonormalize works from the tip direction and fills up and side, which become the object's
    // x and y axes; the tip direction is z.
    orthonormalize(scene.tipDirections[k], up, side);
    ctx.objectBasisX = up;
    ctx.objectBasisY = negatedSide ? negate(side) : side;
    ctx.objectBasisZ = scene.tipDirections[k];
}

// Each holder builds up in about 3 s from 14 + 2k s and vanishes between 54.9 and 55.9 s.
void drawHolders(WaterScene& scene, DemoContext& ctx, double t) {
    enableProfiles(ctx);
    for (int32_t k = 0; k < 3; ++k) {
        standOnTip(ctx, scene, k, false);
        glColor3f(0.2f, 0.2f, 0.3f);
        // Holder k builds over about 3 s from 14 + 2k s (holder 1 at t = 17.5 has 0.495). It is
        // removed over 54.9–55.9 s.
        const double fraction = clamp01((t - 2.0 * k - 14.0) * 0.33) - clamp01(t - 54.9);
        ctx.drawFraction = static_cast<float>(fraction);
        if (fraction > 0.0) {
            drawReceiver(ctx, kWaterMeshHolder, kWaterDepthTexture, kWaterLightTexture,
                         kWaterMovingLight2Effect, ctx.lightCamera);
        }
        ctx.drawFraction = 1.0f;
    }
}

// The water in the holders refracts the picture drawn so far (the frame copy).
void drawWaterSurfaces(WaterScene& scene, DemoContext& ctx, double t) {
    enableProfiles(ctx);
    // Before 11 s only the first holder carries water.
    const int32_t surfaces = t < 11.0 ? 1 : 3;
    for (int32_t k = 0; k < surfaces; ++k) {
        standOnTip(ctx, scene, k, true);
        setNamedParameter1(ctx, kWaterSurfaceEffect + 1, "alpha2", 0.06 * t);
        // Surface k builds over about 3.3 s from 11 + 2k s and is removed over 55–56 s.
        const double fraction = clamp01((t - 2.0 * k - 11.0) * 0.3) - clamp01(t - 55.0);
        ctx.drawFraction = static_cast<float>(fraction);
        ctx.objectAngle = 0.0;
        if (fraction > 0.0) {
            const CameraRecord camera = sceneCamera(ctx);
            // The same scene camera is passed as both the view and the light record.
            drawShadowReceiver(ctx, kWaterMeshWater, kWaterFrameCopy, kWaterCloudNormals,
                               kWaterSurfaceEffect, camera, camera, ctx.meshAnimationTime);
        }
        // The offset, fraction and basis are reset after each surface, so later layers draw in
        // world axes.
        ctx.objectOffset = Vector3(0.0f, 0.0f, 0.0f);
        ctx.drawFraction = 1.0f;
        ctx.useObjectBasis = false;
    }
}

} // namespace

void setMaterialColours(DemoContext& ctx, const double* ambientRed, const double* ambientGreen,
                        const double* ambientBlue, const double* diffuseRed,
                        const double* diffuseGreen, const double* diffuseBlue) {
    ctx.ambientColour[0] = *ambientRed;
    ctx.ambientColour[1] = *ambientGreen;
    ctx.ambientColour[2] = *ambientBlue;
    ctx.diffuseColour[0] = *diffuseRed;
    ctx.diffuseColour[1] = *diffuseGreen;
    ctx.diffuseColour[2] = *diffuseBlue;
}

void drawWaterEarlyLayers(WaterScene& scene, DemoContext& ctx) {
    const double t = scene.localTime;
    if (t > kLayersEnd) {
        return;
    }
    glPushMatrix();
    glLoadIdentity();
    applyCamera(ctx);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    // Before 0.43 s the frame is only cleared to black. The depth buffer is not cleared here.
    if (t < 0.43) {
        glClear(GL_COLOR_BUFFER_BIT);
        glPopMatrix();
        return;
    }

    beginNightFog(ctx);
    drawNightSky(ctx, t);
    // Every item name is reported even when its layer is skipped, so each frame reports the same
    // sequence.
    itemEnded("sky");
    if (t < kGardenEnd) {
        drawClouds(ctx, t);
        itemEnded("clouds");
        drawGlowBlob(ctx, t);
        // Restores the depth writes and fog that drawClouds switched off.
        glDepthMask(GL_TRUE);
        glEnable(GL_FOG);
    } else {
        itemEnded("clouds");
    }
    itemEnded("glow blob");

    beginGroundFog(t);
    if (t < kGardenEnd) {
        raiseGroundRelief(scene);
    }
    drawGround(scene, ctx, t);
    itemEnded("ground");
    drawGroundEdges(scene, ctx, t);
    itemEnded("ground edges");
    // The tassel and the stalks that follow are drawn through the effect bound here.
    bindTubeEffect(ctx);

    Spline vine;
    buildVinePath(scene, vine);
    glDisable(GL_TEXTURE_2D);
    drawTassel(scene, t, vine);
    itemEnded("tassel");
    drawRods(scene, t);
    itemEnded("stalks");

    drawWaterRisingPieces(scene, ctx);
    itemEnded("rising pieces");
    if (t > 21.0) {
        // Reseeding here makes the tip piece and the later layers draw the same numbers whatever
        // the tassel and stalks consumed.
        seedRandom(1000);
        drawWaterTipPiece(scene, ctx);
        itemEnded("tip piece");
        drawWaterBee(scene, ctx);
        itemEnded("bee");
        setWaterAdditiveState(scene, ctx);
        drawWaterBouncingCube(scene, ctx);
        itemEnded("cube");
        drawWaterFish(scene, ctx);
    } else {
        for (const char* item : {"tip piece", "bee", "cube"}) {
            itemEnded(item);
        }
    }
    itemEnded("fish");
    drawHolders(scene, ctx, t);
    itemEnded("holders");
    beginWaterSprites(scene, ctx);
    drawWaterDust(scene, ctx);
    itemEnded("dust");
    drawWaterTipSparksAndClouds(scene, ctx);
    itemEnded("tip clouds");
    drawWaterLightCones(scene, ctx);
    itemEnded("light cones");

    if (t > 11.4 && t < 55.9) {
        // The copy feeds kWaterFrameCopy, which drawWaterSurfaces passes to its refracting
        // surfaces.
        copyFramebufferToTexture(textureNameOf(ctx, kWaterFrameCopy), 800, 600);
    }
    // Surfaces are called from 4 s, but their fractions stay 0 until 11 s, so none draws before
    // the copy starts.
    if (t > 4.0 && t < 61.0) {
        drawWaterSurfaces(scene, ctx, t);
    }
    itemEnded("water surfaces");
    glPopMatrix();
}
