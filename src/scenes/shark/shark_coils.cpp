// The shark scene's coils: twenty-nine ribbons spiralling down round a lattice (7 to 37.5 s).
#include "scenes/shark/shark_layers_a_parts.h"

#include "math/constants.h"
#include "math/random.h"
#include "render/camera.h"
#include "render/effects.h"
#include "render/primitives.h"
#include "scenes/common/quad_batch.h"
#include "scenes/common/scene_helpers.h"
#include "scenes/shark/shark_scene.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// One entry per coil; drawCoils reads the table and turns each entry into arguments for drawCoil.
struct CoilSpec {
    float x, z;       // centre before the move to x + 20 and the stretch of z by 6
    int32_t segments; // 501 or 151
    float phaseRate;  // phase = rate x t
    float rate;       // visibility: clamp01(rate (t - 8)) - clamp01(rate (t - 26))
};

// Twenty-nine coils on a loose lattice round the origin.
constexpr CoilSpec kCoils[29] = {
    {-0.6f, -0.6f, 501, 0.6f, 0.1f},    {-0.2f, -0.6f, 151, 0.2f, 0.09f},
    {0.2f, -0.6f, 501, -0.4f, 0.11f},   {0.6f, -0.6f, 151, 0.6f, 0.1f},
    {-0.6f, -0.2f, 151, -0.2f, 0.095f}, {-0.2f, -0.2f, 501, 0.6f, 0.105f},
    {0.2f, -0.2f, 151, 0.2f, 0.09f},    {0.6f, -0.2f, 501, -0.6f, 0.1f},
    {-0.6f, 0.2f, 501, 0.4f, 0.11f},    {-0.2f, 0.2f, 151, -0.6f, 0.1f},
    {0.2f, 0.2f, 501, 0.2f, 0.095f},    {0.6f, 0.2f, 151, 0.6f, 0.105f},
    {-0.6f, 0.6f, 151, -0.2f, 0.1f},    {-0.2f, 0.6f, 501, 0.4f, 0.09f},
    {0.2f, 0.6f, 151, -0.4f, 0.11f},    {0.6f, 0.6f, 501, 0.2f, 0.1f},
    {0.0f, 0.0f, 501, 0.6f, 0.1f},      {-0.4f, 0.0f, 151, -0.2f, 0.095f},
    {0.4f, 0.0f, 151, 0.2f, 0.105f},    {0.0f, -0.4f, 501, -0.6f, 0.09f},
    {0.0f, 0.4f, 501, 0.4f, 0.11f},     {-0.4f, -0.4f, 151, 0.6f, 0.1f},
    {0.4f, 0.4f, 151, -0.4f, 0.1f},     {-0.4f, 0.4f, 501, 0.2f, 0.095f},
    {0.4f, -0.4f, 501, -0.2f, 0.105f},  {-0.8f, 0.0f, 151, 0.6f, 0.09f},
    {0.8f, 0.0f, 151, -0.6f, 0.11f},    {0.0f, -0.8f, 501, 0.2f, 0.1f},
    {0.0f, 0.8f, 501, -0.2f, 0.1f},
};

// One coil: a ribbon spiralling down round its centre from heights 12 and 13 to 0 (down from 0
// after 20 s), tightening and unwinding as it becomes visible, with a darker inner ribbon and a
// fan closing its core at the foot.
void drawCoil(VertexBatch& ribbons, VertexBatch& cores, const Vector3& centre, int32_t segments,
              double radius, double phase, double visibility, float hue) {
    // The draw happens before both early returns, so each coil takes exactly one draw even when
    // skipped and the later coils keep their start angles.
    const double r = randomUnit();
    // Time comes from sharkPassTime, not from the t that drawCoils was given.
    const double t = sharkPassTime;
    if (t > 40.0) {
        return;
    }
    const double v = clamp01(visibility);
    if (v <= 0.0) {
        return;
    }
    const Vector3 c = vec(centre.x + 20.0, centre.y, centre.z * 6.0);
    // e is a smoothed v: v = 0.5 gives 0.5, and v = 1 gives 1.
    const double e = (1.0 - std::cos(kPi * v)) / 2.0;
    // After 20 s the heights are negated, so the ribbon hangs below 0 instead of standing above
    // it.
    const double sign = t > 20.0 ? -1.0 : 1.0;
    // Grows to 0.1 between 17 and about 20.3 s and falls back to 0 between 22 and 23 s; e.g. 0.1
    // at t = 21.
    const double wobble = 0.1 * (clamp01(0.3 * (t - 17.0)) - clamp01(t - 22.0));
    const float red = static_cast<float>((0.08 + 0.12 * hue) * v);
    const float green = static_cast<float>(0.22 * v);
    const float blue = static_cast<float>((0.38 - 0.1 * hue) * v);
    // At least two segments keep the division by n - 1 from being a division by zero.
    const int32_t n = std::max(segments, 2);
    Vector3 previousOuter[2];
    Vector3 previousInner[2];
    for (int32_t k = 0; k < n; ++k) {
        const double along = static_cast<double>(k) / (n - 1);
        // The ribbon turns through (5 - 3e) pi radians along its length, 2.5 turns at e = 0 and 1
        // turn at e = 1, offset by the phase and the random start.
        const double angle = k * (5.0 - 3.0 * e) * kPi / (n - 1) + phase + 2.0 * kPi * r;
        // For radius 1 the radius shrinks from 0.66 at e = 0 to 0.06 at e = 1; odd segments are
        // pushed out by the wobble, which makes the edge jagged.
        const double rho = radius * (0.66 - 0.6 * e) + (k % 2 == 1 ? wobble : 0.0);
        const double ca = std::cos(angle);
        const double sa = std::sin(angle);
        const double low = sign * 12.0 * (1.0 - along);
        const double high = sign * 13.0 * (1.0 - along);
        // Brightness rises from 0.35 at the top to 1 at the foot.
        const float fade = static_cast<float>(0.35 + 0.65 * along);
        const Vector3 outer[2] = {plus(c, vec(rho * ca, low, rho * sa)),
                                  plus(c, vec(rho * ca, high, rho * sa))};
        const Vector3 inner[2] = {plus(c, vec(0.5 * rho * ca, low, 0.5 * rho * sa)),
                                  plus(c, vec(0.5 * rho * ca, high, 0.5 * rho * sa))};
        // The first segment only stores its rows, since a quad needs the previous row.
        if (k > 0) {
            // Quads of the two strips (as the quad strips would draw them).
            for (const auto* strip : {&previousOuter, &previousInner}) {
                const bool isOuter = strip == &previousOuter;
                const Vector3* now = isOuter ? outer : inner;
                // The inner strip, at half the radius, is drawn at 0.4 of the outer strip's
                // brightness.
                const float g = isOuter ? fade : 0.4f * fade;
                ribbons.add((*strip)[0], 0, 0, red * g, green * g, blue * g, 1);
                ribbons.add((*strip)[1], 0, 1, red * g, green * g, blue * g, 1);
                ribbons.add(now[1], 1, 1, red * g, green * g, blue * g, 1);
                ribbons.add(now[0], 1, 0, red * g, green * g, blue * g, 1);
            }
        }
        previousOuter[0] = outer[0];
        previousOuter[1] = outer[1];
        previousInner[0] = inner[0];
        previousInner[1] = inner[1];
    }
    // The core at the foot: a small fan, bright in the middle.
    const int32_t spokes = 12;
    for (int32_t k = 0; k < spokes; ++k) {
        const double a0 = 2.0 * kPi * k / spokes;
        const double a1 = 2.0 * kPi * (k + 1) / spokes;
        // The fan reaches 0.05 past the ribbon's radius; its centre is twice the ribbon colour and
        // its rim black, so additive blending fades it to the edge.
        const double rho = radius * (0.66 - 0.6 * e) + 0.05;
        cores.add(c, 0, 0, 2.0f * red, 2.0f * green, 2.0f * blue, 1);
        cores.add(plus(c, vec(rho * std::cos(a0), 0.0, rho * std::sin(a0))), 0, 0, 0, 0, 0, 1);
        cores.add(plus(c, vec(rho * std::cos(a1), 0.0, rho * std::sin(a1))), 0, 0, 0, 0, 0, 1);
    }
}

} // namespace

void drawCoils(DemoContext& ctx, double t) {
    if (!(t > 7.0 && t < 37.5)) {
        return;
    }
    // A fixed seed gives each coil the same random start angle every frame.
    seedRandom(90000);
    disableProfiles(ctx);
    glPushMatrix();
    glLoadIdentity();
    applyCamera(ctx);
    glDisable(GL_CULL_FACE);
    resetFixedState();
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    // Depth writes are off so the additive ribbons do not hide one another; they are turned back
    // on at 343.
    glDepthMask(GL_FALSE);
    VertexBatch ribbons;
    VertexBatch cores;
    for (int32_t k = 0; k < 29; ++k) {
        const CoilSpec& coil = kCoils[k];
        // For a rate of 0.1 the coil fades in from 8 to 18 s and out from 26 to 36 s; e.g. t = 30
        // gives 1 - 0.4 = 0.6.
        const double visibility = clamp01(coil.rate * (t - 8.0)) - clamp01(coil.rate * (t - 26.0));
        // k % 3 x 0.5 cycles the hue through 0, 0.5 and 1, shifting the colour between red and
        // blue.
        drawCoil(ribbons, cores, Vector3(coil.x, 0.0f, coil.z), coil.segments, 1.0,
                 coil.phaseRate * t, visibility, static_cast<float>(k % 3) * 0.5f);
    }
    ribbons.draw(GL_QUADS);
    cores.draw(GL_TRIANGLES);
    glDepthMask(GL_TRUE);
    glPopMatrix();
}
