// Scene tests on the shared test window: an offscreen buffer made once, the build's run
// directory as the working directory (so scenes load the stand-in pack and the effect sources),
// and whole-frame readback with a few statistics over regions.
#pragma once

#include "framework/demo_context.h"
#include "render/render_target.h"
#include "support/gl_context.h"

#include <GL/gl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace scenetest {

// The window's pixels, bottom row first, RGB.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    const uint8_t* at(int x, int y) const { return &rgb[3 * (static_cast<size_t>(y) * width + x)]; }
    bool operator==(const Frame& other) const { return rgb == other.rgb; }
};

inline Frame readFrame(int width, int height) {
    Frame f;
    f.width = width;
    f.height = height;
    f.rgb.resize(static_cast<size_t>(width) * height * 3);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, f.rgb.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return f;
}

// Rows y0 .. y1 - 1 (GL order, 0 at the bottom) over the whole width.
struct RegionStats {
    double mean = 0.0;   // of (r + g + b) / 3
    int maximum = 0;     // largest channel value
    int brightCount = 0; // pixels with a channel of 64 or more
    double meanRed = 0.0;
    double meanBlue = 0.0;
};

inline RegionStats rowStats(const Frame& f, int y0, int y1, int x0 = 0, int x1 = -1) {
    if (x1 < 0) {
        x1 = f.width;
    }
    RegionStats s;
    double sum = 0.0;
    double red = 0.0;
    double blue = 0.0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = f.at(x, y);
            sum += (p[0] + p[1] + p[2]) / 3.0;
            red += p[0];
            blue += p[2];
            const int m = std::max({p[0], p[1], p[2]});
            s.maximum = std::max(s.maximum, m);
            s.brightCount += m >= 64 ? 1 : 0;
        }
    }
    const double n = static_cast<double>(y1 - y0) * (x1 - x0);
    s.mean = sum / n;
    s.meanRed = red / n;
    s.meanBlue = blue / n;
    return s;
}

// Writes the frame as a binary PPM (top row first), for looking at a failing test.
void writePpm(const Frame& f, const std::string& path);

// How far two frames of the same size lie apart, over every channel value.
struct FrameDifference {
    int largest = 0;      // largest difference in levels
    double identical = 1; // share of channel values that are equal
};

inline FrameDifference compareFrames(const Frame& a, const Frame& b) {
    FrameDifference d;
    size_t same = 0;
    for (size_t i = 0; i < a.rgb.size() && i < b.rgb.size(); ++i) {
        const int delta = std::abs(int(a.rgb[i]) - int(b.rgb[i]));
        d.largest = std::max(d.largest, delta);
        same += delta == 0 ? 1 : 0;
    }
    d.identical = a.rgb.empty() ? 1.0 : double(same) / double(a.rgb.size());
    return d;
}

class SceneTest : public testgl::GlTest {
protected:
    DemoContext& ctx = demoContext;

    static RenderTarget& target() {
        static RenderTarget shared;
        static bool made = tryCreateOffscreenBuffer(shared);
        (void)made;
        return shared;
    }
    // An offscreen buffer with the system's nominal 1024 x 1024 storage, to show that no pass
    // reads beyond the 800 x 600 the program's buffer holds.
    static RenderTarget& nominalTarget() {
        static RenderTarget shared;
        static bool made = tryCreateOffscreenBuffer(shared, kOffscreenSize, kOffscreenSize);
        (void)made;
        return shared;
    }

    void SetUp() override {
        testgl::GlTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        if (target().bufferRC == nullptr) {
            GTEST_SKIP() << "no offscreen buffer";
        }
        if (!std::filesystem::exists(TV_RUN_DIR "/textures/gradient13.jpg")) {
            GTEST_SKIP() << "no stand-in pack in " TV_RUN_DIR;
        }
        if (chdir(TV_RUN_DIR) != 0) {
            GTEST_SKIP() << "cannot enter " TV_RUN_DIR;
        }
        ctx.renderTargetMode = 2;
        ctx.fovAdjust = 0.0;
        ctx.screenCopySize = 512;
        ctx.progressCallback = nullptr;
    }

    Frame frame() const { return readFrame(width(), height()); }
};

} // namespace scenetest
