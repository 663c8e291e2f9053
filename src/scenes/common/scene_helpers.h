// Helpers every presentation scene shares: the small curves of the pacing rules and choreography,
// the camera key chain, the projector camera, colours and the texture matrix, the window
// composite's look-at, the zoom-blur stack of screen copies, clamped render textures and the seeds
// taken from times.
#pragma once

#include "math/vector3.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

struct CameraRecord;
struct CompositeLayer;
struct DemoContext;
struct TextureCoverage;

// ---- curves -----------------------------------------------------------------------------------

inline double clamp01(double x) {
    return x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x);
}

// x held to [low, high] (min(max(x, low), high)).
inline double clampTo(double x, double low, double high) {
    return std::min(std::max(x, low), high);
}

// x minus its integer part (truncated toward zero, so negative values stay negative).
inline double frac(double x) {
    return x - std::trunc(x);
}

// easePulse over x clamped to [0, 1]: the choreography's eased rise from 0 to 1.
double ease(double x, double k);

// 0 up to x = 0, then rising towards 1 as 1 - 1 / (x rate + 1) (softApproach from 0 to 1).
double approach(double x, double rate);

// The speed-bump shape of the pacing rules: min(1, k sin(pi clamp01(x))), never below 0.
double speedBump(double x, double k);

// ---- camera -----------------------------------------------------------------------------------

// A camera key: eye, target and up as the scene computes them (narrowed to float here).
struct CameraKey {
    Vector3 eye;
    Vector3 target;
    Vector3 up;
};

CameraKey cameraKey(double eyeX, double eyeY, double eyeZ, double targetX, double targetY,
                    double targetZ, double upX, double upY, double upZ);

// Writes the key as the scene camera (setCamera).
void setCameraKey(DemoContext& ctx, const CameraKey& key);
// The weight of a key that fades in from time `start`: easePulse(clamp01((t - start) rate), k).
double cameraKeyWeight(double t, double start, double rate, double exponent);
// Moves the scene camera's eye, target and up by `weight` towards the key (lerpTriangle).
void blendCameraKey(DemoContext& ctx, double weight, const CameraKey& key);

// gluLookAt from the record's eye, target and up.
void lookAtRecord(const CameraRecord& record);

// The projector camera most scenes light with: the scene camera with its eye moved 8 units along
// -x, then put 23 units from the origin. Stored in ctx.lightCamera.
void setShiftedLightCamera(DemoContext& ctx);

// ---- fixed-function colour and texture matrix ---------------------------------------------------

// glColor3f and glColor4f of double components, each narrowed to float.
void colour3(double r, double g, double b);
void colour4(double r, double g, double b, double a);
// colour3(v, v, v).
void grey(double v);
// Loads the identity into the texture matrix and leaves the modelview matrix current.
void loadIdentityTextureMatrix();

// ---- vertices ---------------------------------------------------------------------------------

// glVertex3f of the vector.
void vertex(const Vector3& v);
// Appends x, y and z to a packed float array for a client-array batch.
void pushPoint(std::vector<float>& xyz, const Vector3& p);

// A billboard (drawBillboard) of the given angle and size centred on `at`; with a coverage, the
// covered form that draws only where the bound texture adds anything.
void billboardAt(const Vector3& at, double angle, double sx, double sy,
                 const TextureCoverage* coverage = nullptr);

// ---- window composite -------------------------------------------------------------------------

// The look-at under which the composite's billboards fill the 800 x 600 window.
void lookAtWindowOverlay();

// The number of stacked screen copies of a zoom blur: n clamped to [1, 12], truncated.
int32_t zoomBlurCount(double n);
// N screen copies (size 800) of the bound texture, each grey 0.9/N, scaled around 1.3 from
// smaller to larger: scale 1.3 + (N - 1) (1/8) (k - N/2) (1/70) for k = 0 .. N - 1.
void drawZoomBlurCopies(int32_t count);
// The same copies as composite layers (drawCompositeLayers) of the screen copy in `screenCopySlot`,
// so that a scene adds them in one pass with its other layers: fills out[0 .. n - 1] with count
// clamped to 1 .. kMaxZoomBlurCopies and returns n. The grey is narrowed to float as
// drawZoomBlurCopies sends it.
constexpr int32_t kMaxZoomBlurCopies = 12;
int32_t zoomBlurLayers(int32_t count, int32_t screenCopySlot, CompositeLayer* out);

// ---- textures ---------------------------------------------------------------------------------

// Wrap S, T and R of the slot's texture clamped to the edge (binds it).
void clampTextureEdges(DemoContext& ctx, int32_t slot);
// createRenderTexture followed by the edge clamp.
void createClampedRenderTexture(DemoContext& ctx, int32_t slot, int32_t width, int32_t height);

// ---- seeds ------------------------------------------------------------------------------------

// The integer part of `value` (toward zero) as a generator seed, wrapping modulo 2^32 the way
// the 32-bit original did for large products.
uint32_t seedFromValue(double value);
// n x factor in unsigned 32-bit arithmetic (wrap-around, never a signed overflow).
uint32_t wrappedSeedProduct(int32_t n, uint32_t factor);
