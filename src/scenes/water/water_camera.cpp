// The water scene's camera: one window of scene time after another until 52 s, then a chain of
// keys, each later key blended over the camera so far. The world is z-up.
#include "scenes/water/water_scene.h"

#include "framework/demo_context.h"
#include "math/spline.h"
#include "scenes/common/scene_helpers.h"

#include <algorithm>
#include <cmath>

namespace {

// t < 6: a slow slide in over the ground towards -x.
CameraKey openingWindow(double t) {
    return cameraKey(30.0 - 2.4 * t, 7.0, 19.0 - 1.2 * t, -2.4 * t, 0.0, 0.0, 0.0, 0.0, 1.0);
}

// 6 <= t < 11: low along y = 20, dropping towards the ground.
CameraKey lowPassWindow(double t) {
    const double u = -3.0 * (t - 10.0);
    const double d = 10.0 / (4.0 * std::max(t - 5.7, 0.1) + 1.0);
    return cameraKey(u, 20.0, d + 12.0, u - 5.0 - d, 0.0, -2.0, 0.0, 0.4, 1.0);
}

// 11 <= t < 15: swinging round the axis while the view lifts.
CameraKey swingWindow(double t) {
    const double a = 0.4 * (t - 11.0) - 0.1 - 2.0 / (2.0 * std::max(t - 10.3, 0.1) + 1.0);
    const double f = 0.9 * (20.0 / (3.0 * std::max(t - 10.5, 0.1) + 1.0) + 14.0);
    const double z = 40.0 / (4.0 * std::max(t - 10.7, 0.1) + 1.0) + 6.0;
    return cameraKey(f * std::sin(a), f * std::cos(a), z, 0.0, 0.0, 15.0 * a - 8.0, 0.0, 0.5, 1.0);
}

// 15 <= t < 21: rising above the centre, looking down on it.
CameraKey riseWindow(double t) {
    const double w = 0.3 * (t - 15.0);
    return cameraKey(2.0 - std::sin(w), std::cos(w), 15.0 + 7.0 * w, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0);
}

// 21 <= t < 38: circling outwards round the holders, dropping from 35 s.
CameraKey circleWindow(double t) {
    const double a = 0.5 * (t - 21.0) - 0.1;
    const double r = 14.0 - 11.0 / (1.5 * (t - 21.0) + 1.0);
    const double drop = 0.8 * std::max(t - 35.0, 0.0);
    return cameraKey(r * std::sin(a), r * std::cos(a), r + 6.6 - drop * drop,
                     (r - 4.0) * std::sin(a - 0.1), (r - 4.0) * std::cos(a - 0.1), r + 4.0, 0.0,
                     0.0, 1.0);
}

// 38 <= t < 52: orbiting the axis while climbing with the raised stalks.
CameraKey orbitWindow(double t) {
    const double c = softApproach(4.0 * std::max(t - 38.0, 0.0), 0.0, 20.0, 0.2) - 8.0;
    const double g = 1.0 - softApproach(t - 38.0, 0.0, 1.0, 7.8);
    const double b = 0.6 * (1.6 * std::max(t - 37.0, 0.0) + 2.0 + g);
    const double r = (0.5 * easePulse(clamp01((t - 40.0) * 0.3), 3.0) + 1.4) * b;
    const double h = c + 2.0 * g;
    return cameraKey(r * std::sin(-0.4 * t), r * std::cos(-0.4 * t), h, 0.0, 0.0, h + 3.0, 0.0, 0.0,
                     1.0);
}

// From 52 s: key 0 written, keys 1 to 4 blended over it in order.
void setKeyChainCamera(DemoContext& ctx, double t) {
    const double z = 3.6 * (t - 49.0) + 14.0 * approach(t - 49.0, 2.8) +
                     33.0 * easePulse(approach(t - 54.0, 3.8), 3.0) - 15.0;
    const double rise = std::max(t - 57.0, 0.0);
    setCameraKey(ctx, cameraKey(15.0 * std::sin(-0.2 * t), 15.0 * std::cos(-0.2 * t), z - 4.0, 0.0,
                                0.4 * rise * rise, z - 1.0, 0.0, 0.0, 1.0));

    blendCameraKey(ctx, cameraKeyWeight(t, 58.0, 0.18, 3.0),
                   cameraKey(-2.2, -40.0 - (t - 62.0), 68.0, 0.0, 0.0, 69.0, 0.0, 0.0, 1.0));

    const double b = 0.16 * (t - 62.0);
    blendCameraKey(ctx, cameraKeyWeight(t, 61.0, 0.28, 2.0),
                   cameraKey(-33.0 * std::sin(b), -33.0 * std::cos(b), 3.0 * (t - 67.5) + 98.0, 0.0,
                             7.0, 2.5 * (t - 67.5) + 72.0, 0.0, 0.0, 1.0));

    const double b2 = b + 2.5 * cameraKeyWeight(t, 69.0, 0.17, 2.0);
    blendCameraKey(ctx, cameraKeyWeight(t, 69.0, 0.28, 1.0),
                   cameraKey(-20.0 * std::sin(b2), -20.0 * std::cos(b2), 85.0, 0.0,
                             10.0 * cameraKeyWeight(t, 71.0, 0.2, 1.0), 84.0, 0.0, 0.0, 1.0));

    const double j = std::clamp(1.12 * (t - 86.0), 0.0, 100.0);
    const double q = cameraKeyWeight(t, 81.0, 0.11, 2.0);
    blendCameraKey(ctx, cameraKeyWeight(t, 76.0, 0.15, 1.0),
                   cameraKey(-4.0, -3.0 * (t - 73.0), 6.0 * j * j + 96.0, 0.0, 10.0,
                             6.0 * j * j + 85.0, 0.0, -q, 1.0 - q));
}

} // namespace

void setWaterCamera(DemoContext& ctx, double t) {
    if (t >= 52.0) {
        setKeyChainCamera(ctx, t);
        return;
    }
    CameraKey key;
    if (t < 6.0) {
        key = openingWindow(t);
    } else if (t < 11.0) {
        key = lowPassWindow(t);
    } else if (t < 15.0) {
        key = swingWindow(t);
    } else if (t < 21.0) {
        key = riseWindow(t);
    } else if (t < 38.0) {
        key = circleWindow(t);
    } else {
        key = orbitWindow(t);
    }
    setCameraKey(ctx, key);
}
