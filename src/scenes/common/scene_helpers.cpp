/*
 * Small helpers shared by the scenes: easing curves, camera keys written into or blended with the
 * context's camera, GL colour and matrix shortcuts, and billboards. They also produce zoom-blur
 * copies, either drawn at once or described as composite layers, along with clamped render
 * textures and integer seeds. Most write GL or context state directly and keep nothing of their
 * own.
 */
#include "scenes/common/scene_helpers.h"

#include "framework/demo_context.h"
#include "math/constants.h"
#include "math/spline.h"
#include "render/camera.h"
#include "render/composite.h"
#include "render/primitives.h"
#include "render/render_target.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

double ease(double x, double k) {
    return easePulse(clamp01(x), k);
}

double approach(double x, double rate) {
    return softApproach(x, 0.0, 1.0, rate);
}

// The sine is cut to [0, 1]. With k = 2, the result is 1 wherever sin(pi x) >= 0.5, that is for x
// from 1/6 to 5/6.
double speedBump(double x, double k) {
    return std::max(0.0, std::min(1.0, k * std::sin(kPi * clamp01(x))));
}

CameraKey cameraKey(double eyeX, double eyeY, double eyeZ, double targetX, double targetY,
                    double targetZ, double upX, double upY, double upZ) {
    auto f = [](double v) { return static_cast<float>(v); };
    return CameraKey{Vector3(f(eyeX), f(eyeY), f(eyeZ)),
                     Vector3(f(targetX), f(targetY), f(targetZ)), Vector3(f(upX), f(upY), f(upZ))};
}

void setCameraKey(DemoContext& ctx, const CameraKey& key) {
    ctx.cameraEye = key.eye;
    ctx.cameraTarget = key.target;
    ctx.cameraUp = key.up;
}

// The weight is 0 until t reaches start and 1 from start + 1 / rate on, with easePulse shaping the
// ramp in between.
double cameraKeyWeight(double t, double start, double rate, double exponent) {
    return easePulse(clamp01((t - start) * rate), exponent);
}

// The context's current eye, target and up are the `from` of lerpTriangle and the key's are the
// `to`. The three results replace all three camera vectors together.
void blendCameraKey(DemoContext& ctx, double weight, const CameraKey& key) {
    const Vector3 from[3] = {ctx.cameraEye, ctx.cameraTarget, ctx.cameraUp};
    const Vector3 to[3] = {key.eye, key.target, key.up};
    Vector3 out[3];
    lerpTriangle(out, weight, from, to);
    ctx.cameraEye = out[0];
    ctx.cameraTarget = out[1];
    ctx.cameraUp = out[2];
}

void lookAtRecord(const CameraRecord& record) {
    gluLookAt(record.eye.x, record.eye.y, record.eye.z, record.target.x, record.target.y,
              record.target.z, record.up.x, record.up.y, record.up.z);
}

// The scene camera's eye is moved 8 units along -x, then set at distance 23 from the origin in
// that direction. An eye at (10, 0, 0) ends at (23, 0, 0). Target and up stay those of the scene
// camera.
void setShiftedLightCamera(DemoContext& ctx) {
    CameraRecord light = sceneCamera(ctx);
    light.eye = Vector3(light.eye.x - 8.0f, light.eye.y, light.eye.z);
    normalize(light.eye);
    light.eye = Vector3(light.eye.x * 23.0f, light.eye.y * 23.0f, light.eye.z * 23.0f);
    ctx.lightCamera = light;
}

void colour3(double r, double g, double b) {
    glColor3f(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
}

void colour4(double r, double g, double b, double a) {
    glColor4f(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b),
              static_cast<float>(a));
}

void grey(double v) {
    colour3(v, v, v);
}

void loadIdentityTextureMatrix() {
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

void vertex(const Vector3& v) {
    glVertex3f(v.x, v.y, v.z);
}

void pushPoint(std::vector<float>& xyz, const Vector3& p) {
    xyz.push_back(p.x);
    xyz.push_back(p.y);
    xyz.push_back(p.z);
}

// The translation stays within a push and pop, so the caller's modelview is unchanged afterwards.
void billboardAt(const Vector3& at, double angle, double sx, double sy,
                 const TextureCoverage* coverage) {
    glPushMatrix();
    glTranslatef(at.x, at.y, at.z);
    if (coverage != nullptr) {
        drawCoveredBillboard(coverage, &angle, &sx, &sy);
    } else {
        drawBillboard(&angle, &sx, &sy);
    }
    glPopMatrix();
}

void lookAtWindowOverlay() {
    gluLookAt(1.675, 0.03833, 0.0, 0.0, 0.03833, 0.0, 0.0, 1.0, 0.0);
}

int32_t zoomBlurCount(double n) {
    // The negated test sends NaN, and any n up to 1, to a single copy. Larger n is truncated and
    // capped, so 3.7 gives 3.
    if (!(n > 1.0)) {
        return 1;
    }
    return static_cast<int32_t>(std::min(n, static_cast<double>(kMaxZoomBlurCopies)));
}

// Each copy is drawn in grey 0.9 / count, so the greys sum to 0.9. The scales step around 1.3 with
// integer count / 2. For count 3, k - 1 runs over -1, 0 and 1, giving about 1.2964, 1.3 and
// 1.3036.
void drawZoomBlurCopies(int32_t count) {
    const double grey = 0.9 / count;
    const float g = static_cast<float>(grey);
    const double angle = 0.0;
    for (int32_t k = 0; k < count; ++k) {
        const double s = 1.3 + (count - 1) * 0.125 * (k - count / 2) * (1.0 / 70.0);
        glColor3f(g, g, g);
        drawScreenCopyBillboard(800, &angle, &s, &s);
    }
}

// These are the same greys and scales as drawZoomBlurCopies, but as additive composite layers. The
// count is clamped to 1..kMaxZoomBlurCopies first, so `out` needs room for kMaxZoomBlurCopies
// layers.
int32_t zoomBlurLayers(int32_t count, int32_t screenCopySlot, CompositeLayer* out) {
    const int32_t n = std::clamp(count, 1, kMaxZoomBlurCopies);
    const double grey = static_cast<float>(0.9 / n);
    for (int32_t k = 0; k < n; ++k) {
        CompositeLayer& layer = out[k];
        layer = CompositeLayer{};
        layer.texture = screenCopySlot;
        layer.copySize = 800;
        layer.red = layer.green = layer.blue = grey;
        layer.sx = layer.sy = 1.3 + (n - 1) * 0.125 * (k - n / 2) * (1.0 / 70.0);
        layer.blend = LayerBlend::Add;
    }
    return n;
}

// The texture in `slot` is bound before its wrap modes are set and stays bound afterwards.
void clampTextureEdges(DemoContext& ctx, int32_t slot) {
    bindTexture(ctx, slot);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
}

void createClampedRenderTexture(DemoContext& ctx, int32_t slot, int32_t width, int32_t height) {
    ctx.createRenderTexture(slot, width, height);
    clampTextureEdges(ctx, slot);
}

// Non-finite values give 0. fmod keeps the sign, so negative values wrap through int64. For
// example, -1 gives 4294967295.
uint32_t seedFromValue(double value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    const double whole = std::trunc(value);
    // Reduce modulo 2^32 in double first: values beyond the int64 range stay defined.
    const double wrapped = std::fmod(whole, 4294967296.0);
    return static_cast<uint32_t>(static_cast<int64_t>(wrapped));
}

// The multiplication is unsigned, so it wraps modulo 2^32. A negative n is converted first, which
// makes -1 times 3 equal 4294967293.
uint32_t wrappedSeedProduct(int32_t n, uint32_t factor) {
    return static_cast<uint32_t>(n) * factor;
}
