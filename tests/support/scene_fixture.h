// Tests that draw through the offscreen buffer, and scene tests: a scene built and loaded alone
// from the build's run directory (the stand-in pack and the effect sources), rendered on a fixed
// step as the frame driver renders it, with the window's pixels read back. After every render the
// fixture checks the state that the scenes rendered after it rely on.
#pragma once

#include "framework/demo_context.h"
#include "framework/frame_inputs.h"
#include "framework/handover.h"
#include "framework/scene_schedule.h"
#include "platform/offscreen.h"
#include "probe/layer_probe.h"
#include "render/render_target.h"
#include "support/gl_context.h"

#include <GL/gl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace scenetest {

// ---- frames -----------------------------------------------------------------------------------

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

// Rows y0 .. y1 - 1 (GL order, 0 at the bottom), columns x0 .. x1 - 1 (default: all).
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

// Distinct picture content: the share of pixels that differ from the frame's most common value
// by more than a few levels. 0 for a flat (single-colour) frame.
inline double busyShare(const Frame& f) {
    std::vector<int> histogram(256, 0);
    for (size_t i = 0; i < f.rgb.size(); i += 3) {
        ++histogram[(f.rgb[i] + f.rgb[i + 1] + f.rgb[i + 2]) / 3];
    }
    const int mode =
        static_cast<int>(std::max_element(histogram.begin(), histogram.end()) - histogram.begin());
    size_t busy = 0;
    for (size_t i = 0; i < f.rgb.size(); i += 3) {
        busy += std::abs((f.rgb[i] + f.rgb[i + 1] + f.rgb[i + 2]) / 3 - mode) > 4 ? 1 : 0;
    }
    return f.rgb.empty() ? 0.0 : double(busy) / double(f.rgb.size() / 3);
}

// The share of pixels clipped to a pale colour: two or more channels at 250 or above (what the
// asset tool's exposure check counts).
inline double paleShare(const Frame& f) {
    size_t pale = 0;
    for (size_t i = 0; i + 2 < f.rgb.size(); i += 3) {
        pale += (f.rgb[i] >= 250) + (f.rgb[i + 1] >= 250) + (f.rgb[i + 2] >= 250) >= 2 ? 1 : 0;
    }
    return f.rgb.empty() ? 0.0 : double(pale) / double(f.rgb.size() / 3);
}

// The share of near-black pixels: every channel below 16.
inline double blackShare(const Frame& f) {
    size_t black = 0;
    for (size_t i = 0; i + 2 < f.rgb.size(); i += 3) {
        black += f.rgb[i] < 16 && f.rgb[i + 1] < 16 && f.rgb[i + 2] < 16 ? 1 : 0;
    }
    return f.rgb.empty() ? 0.0 : double(black) / double(f.rgb.size() / 3);
}

// The share of pixels of two frames of one size that differ by more than `levels` in a channel.
inline double differingShare(const Frame& a, const Frame& b, int levels = 2) {
    size_t differing = 0;
    for (size_t i = 0; i + 2 < a.rgb.size() && i + 2 < b.rgb.size(); i += 3) {
        bool differs = false;
        for (int c = 0; c < 3; ++c) {
            differs = differs || std::abs(a.rgb[i + c] - b.rgb[i + c]) > levels;
        }
        differing += differs ? 1 : 0;
    }
    return a.rgb.empty() ? 0.0 : double(differing) / double(a.rgb.size() / 3);
}

// How far two frames of one size lie apart over every channel value.
struct FrameDifference {
    int largest = 0;        // largest difference in levels
    double identical = 1.0; // share of channel values that are equal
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

// Writes the frame as a binary PPM (top row first), for looking at a failing test.
inline void writePpm(const Frame& f, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << f.width << " " << f.height << "\n255\n";
    for (int y = f.height - 1; y >= 0; --y) {
        out.write(reinterpret_cast<const char*>(f.at(0, y)), 3 * f.width);
    }
}

// ---- the state contract -----------------------------------------------------------------------

// What a scene's render must leave as it found it, for the scenes rendered after it.
struct GlStacks {
    GLint modelview = 0, projection = 0, texture = 0, attributes = 0, clientAttributes = 0;

    static GlStacks read() {
        GlStacks s;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &s.modelview);
        glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &s.projection);
        glGetIntegerv(GL_TEXTURE_STACK_DEPTH, &s.texture);
        glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &s.attributes);
        glGetIntegerv(GL_CLIENT_ATTRIB_STACK_DEPTH, &s.clientAttributes);
        return s;
    }
};

// Point sprites left on in the current context or, when `target` is given, in either of its
// contexts: on llvmpipe a textured quad drawn while they are on adds nothing.
inline bool pointSpritesLeftOn(const RenderTarget* target) {
    bool on = glIsEnabled(GL_POINT_SPRITE) == GL_TRUE;
    if (target != nullptr && target->bufferRC != nullptr) {
        PlatformSurface* surface = platformCurrentSurface();
        PlatformGlContext* context = platformCurrentGlContext();
        for (const auto& [dc, rc] : {std::pair(target->windowDC, target->windowRC),
                                     std::pair(target->bufferDC, target->bufferRC)}) {
            platformMakeGlCurrent(dc, rc);
            on = on || glIsEnabled(GL_POINT_SPRITE) == GL_TRUE;
        }
        platformMakeGlCurrent(surface, context);
    }
    return on;
}

// Empty when the contract holds, else what is broken: scissor test off, point sprites off (in
// both contexts of `target` when given), the matrix and attribute stacks at their depths from
// before, fovAdjust 0, screen-copy size 512, texture unit 0 active and no GL error.
inline std::string brokenStateContract(const DemoContext& ctx, const GlStacks& before,
                                       const RenderTarget* target = nullptr) {
    std::ostringstream broken;
    const GlStacks after = GlStacks::read();
    auto depth = [&](const char* name, GLint was, GLint now) {
        if (was != now) {
            broken << name << " stack depth " << was << " -> " << now << "; ";
        }
    };
    depth("modelview", before.modelview, after.modelview);
    depth("projection", before.projection, after.projection);
    depth("texture", before.texture, after.texture);
    depth("attribute", before.attributes, after.attributes);
    depth("client attribute", before.clientAttributes, after.clientAttributes);
    if (glIsEnabled(GL_SCISSOR_TEST)) {
        broken << "scissor test left on; ";
    }
    if (pointSpritesLeftOn(target)) {
        broken << "point sprites left on; ";
    }
    if (ctx.fovAdjust != 0.0) {
        broken << "fovAdjust " << ctx.fovAdjust << "; ";
    }
    if (ctx.screenCopySize != 512) {
        broken << "screenCopySize " << ctx.screenCopySize << "; ";
    }
    GLint unit = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    if (unit != GL_TEXTURE0) {
        broken << "active texture unit " << unit - GL_TEXTURE0 << "; ";
    }
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
        broken << "GL error 0x" << std::hex << error << std::dec << "; ";
    }
    return broken.str();
}

// ---- fixtures ---------------------------------------------------------------------------------

// The test window's context with the offscreen buffer made on it once for the whole program.
class OffscreenTest : public testgl::GlTest {
protected:
    DemoContext& ctx = demoContext;

    static RenderTarget& target() {
        static RenderTarget shared;
        static bool made = tryCreateOffscreenBuffer(shared);
        (void)made;
        return shared;
    }
    // An offscreen buffer with the system's nominal 1024 x 1024 storage, to show that no pass
    // reads beyond the 800 x 600 that the program's buffer holds.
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
        ctx.fovAdjust = 0.0;
        ctx.screenCopySize = 512;
    }

    // Back to the window context, flushing the offscreen one.
    void TearDown() override {
        if (target().windowRC != nullptr) {
            platformMakeGlCurrent(target().windowDC, target().windowRC);
        }
    }

    Frame frame() const { return readFrame(width(), height()); }
};

// A scene alone, as a preview of it plays: loaded from the run directory with the hand-over flags
// of every scene before it set, then rendered frame by frame on a fixed step. Frames can be kept
// for looking at by setting TV_SCENE_FRAMES to a folder.
class SceneTest : public OffscreenTest {
protected:
    void SetUp() override {
        OffscreenTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        if (!std::filesystem::exists(TV_RUN_DIR "/textures/gradient13.jpg")) {
            GTEST_SKIP() << "no stand-in pack in " TV_RUN_DIR;
        }
        if (chdir(TV_RUN_DIR) != 0) {
            GTEST_SKIP() << "cannot enter " TV_RUN_DIR;
        }
        ctx.renderTargetMode = 2;
        ctx.progressCallback = nullptr;
        ctx.clockOnly = false;
        ctx.textureBase = 0;
        ctx.loadFilmTexture();
        // A steady mid-level spectrum, as music would give.
        inputs = FrameInputs();
        for (float& bin : inputs.spectrum) {
            bin = 0.08f;
        }
    }

    // Builds and loads a scene of type S as a preview of `id` does.
    template <typename S> std::unique_ptr<S> loadScene(SceneId id) {
        setPreviewHandoverFlags(id);
        auto scene = std::make_unique<S>();
        scene->load(ctx);
        return scene;
    }

    // One frame with the given step, checked against the state contract.
    template <typename S> void renderFrame(S& scene, double step) {
        while (glGetError() != GL_NO_ERROR) {
        }
        const GlStacks before = GlStacks::read();
        scene.render(&step, target(), ctx, &inputs);
        const std::string broken = brokenStateContract(ctx, before, &target());
        EXPECT_EQ(broken, "") << "after a render at local time " << scene.localTime;
        if (!broken.empty()) {
            // Put the stacks back so one broken frame does not fail every later check.
            restoreStacks(before);
        }
    }

    // Renders frames on a fixed step of 1/fps until the scene's clock has passed `localTime`, or
    // it has stopped advancing; returns the number of frames rendered.
    template <typename S> int playTo(S& scene, double localTime, double fps) {
        int frames = 0;
        int stalled = 0;
        while (scene.localTime < localTime && stalled < 3) {
            const double before = scene.localTime;
            renderFrame(scene, 1.0 / fps);
            ++frames;
            stalled = scene.localTime == before ? stalled + 1 : 0;
        }
        return frames;
    }

    // Plays on the capture's step (1/60 s) until the scene's clock has passed `localTime`, as a
    // scene with simulations (ropes, strands, trees, a bouncing cube) must be played: on a long
    // step they drift. The frames until `wholeFrames` steps before the time are drawn into a
    // 1 x 1 framebuffer (every draw runs, one pixel is shaded), the rest whole, so that the glow
    // feedback has settled. `beforeFrame` runs before each frame (a window clear, say).
    template <typename S, typename F>
    int playCaptureStepTo(S& scene, double localTime, F beforeFrame, int wholeFrames = 30) {
        constexpr double kStep = 1.0 / 60.0;
        // The scenes' pacing runs their clocks up to about 1.5 times the step.
        const double wholeFrom = localTime - 2.0 * kStep * wholeFrames;
        int frames = 0;
        int stalled = 0;
        while (scene.localTime < localTime && stalled < 3) {
            const double before = scene.localTime;
            const bool fast = scene.localTime < wholeFrom;
            if (fast) {
                beginFastFrames(target());
            }
            beforeFrame();
            renderFrame(scene, kStep);
            if (fast) {
                endFastFrames(target());
            }
            ++frames;
            stalled = scene.localTime == before ? stalled + 1 : 0;
        }
        return frames;
    }

    // The frame now in the window, also written to $TV_SCENE_FRAMES/<name>.ppm when that is set.
    Frame keep(const std::string& name) {
        Frame f = frame();
        if (const char* dir = std::getenv("TV_SCENE_FRAMES")) {
            writePpm(f, std::string(dir) + "/" + name + ".ppm");
        }
        return f;
    }

    FrameInputs inputs;

private:
    static void restoreStacks(const GlStacks& to) {
        const GlStacks now = GlStacks::read();
        auto pop = [](GLenum mode, GLint extra) {
            glMatrixMode(mode);
            for (GLint i = 0; i < extra; ++i) {
                glPopMatrix();
            }
        };
        pop(GL_MODELVIEW, now.modelview - to.modelview);
        pop(GL_PROJECTION, now.projection - to.projection);
        pop(GL_TEXTURE, now.texture - to.texture);
        glMatrixMode(GL_MODELVIEW);
        for (GLint i = to.attributes; i < now.attributes; ++i) {
            glPopAttrib();
        }
        for (GLint i = to.clientAttributes; i < now.clientAttributes; ++i) {
            glPopClientAttrib();
        }
        glDisable(GL_SCISSOR_TEST);
        for (const auto& [dc, rc] : {std::pair(target().bufferDC, target().bufferRC),
                                     std::pair(target().windowDC, target().windowRC)}) {
            platformMakeGlCurrent(dc, rc);
            glDisable(GL_POINT_SPRITE);
        }
        while (glGetError() != GL_NO_ERROR) {
        }
    }
};

} // namespace scenetest
