/*
 * Measures what each item a scene reports adds to chosen frames: the frame is rendered whole, then
 * once per item with that item's draws sent to scratch framebuffers, and the pixels that differ
 * are counted. The observer records the reports; for left-out spans it rebinds the draw
 * framebuffer in both the window's and the offscreen buffer's contexts. Every such rendering runs
 * in a forked copy that pipes its reports and pixels back, so the process stays at the frame
 * before. The order is prepareLayerProbeProcess before any GL context, openLayerProbe once,
 * planLayerProbe, then probeNextFrame per planned time.
 */
#include "probe/layer_probe.h"

#include <epoxy/gl.h>

#include "assets/textures.h"
#include "audio/music_player.h"
#include "framework/demo_context.h"
#include "framework/scene.h"
#include "framework/scene_table.h"
#include "platform/offscreen.h"
#include "render/effects.h"
#include "render/pipeline_savings.h"
#include "render/render_target.h"

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

namespace {

// Large enough for any draw either context makes (the window and the offscreen storage).
constexpr GLsizei kThrowawaySize = 1024;

// ---- the observer ------------------------------------------------------------------------------

struct Report {
    // The name a scene or shared pass reported; item tells a scene's items from pass ends, and
    // only items are probed.
    std::string name;
    bool item = false;
};

// What the observer does during one rendering: it records every report and, when told which
// reports end the spans to leave out, sends the draws of those spans to the scratch framebuffers.
struct Observation {
    LayerProbe* probe = nullptr;
    std::vector<Report> reports;
    std::set<size_t> spansLeftOut; // indices of the reports that end them
    // True while draws go to the throwaway framebuffers; the next report sends them back before it
    // is recorded.
    bool redirected = false;
};

// The rendering being observed; observe dereferences it, so it is set only for the length of
// renderObserved.
Observation* observation = nullptr;

struct CurrentContext {
    PlatformSurface* surface;
    PlatformGlContext* context;
};

// What is current now, so that inBothContexts can make it current again afterwards.
CurrentContext currentContext() {
    return {platformCurrentSurface(), platformCurrentGlContext()};
}

// Runs `body(index)` with the window's context (0) and the offscreen buffer's (1) current in
// turn, then makes the one current before current again.
template <typename Body> void inBothContexts(const RenderTarget& target, Body body) {
    const CurrentContext before = currentContext();
    platformMakeGlCurrent(target.windowDC, target.windowRC);
    body(0);
    platformMakeGlCurrent(target.bufferDC, target.bufferRC);
    body(1);
    // Restores whatever was current before, which need not be either of the two contexts.
    platformMakeGlCurrent(before.surface, before.context);
}

// The draw framebuffer each context had before a redirect: the window's (0) and the offscreen
// buffer's object. Kept per context, since framebuffer objects are not shared.
GLint realDrawFramebuffer[2] = {0, 0};

// Both contexts draw into `scratch` (reading stays where it was); null sends them back.
void redirectDraws(const RenderTarget& target, const ProbeScratch* scratch) {
    inBothContexts(target, [&](int c) {
        if (scratch != nullptr) {
            // The saved binding is what a later null call rebinds, so each redirect must be
            // followed by a restore before the next redirect.
            glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &realDrawFramebuffer[c]);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scratch->framebuffers[c]);
        } else {
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(realDrawFramebuffer[c]));
        }
    });
}

// One frame as the capture renders it, with `beforeScene` run just before the scene's render.
template <typename Hook> void renderFrame(LayerProbe& probe, DemoContext& ctx, Hook beforeScene) {
    const RenderTarget& target = *probe.target;
    platformMakeGlCurrent(target.windowDC, target.windowRC);
    // The music is placed at the frame's start time before the clock advances, so the spectrum is
    // the one at that time.
    musicSetVirtualTime(probe.presentationTime);
    std::memcpy(probe.inputs.spectrum, musicSpectrum(), sizeof probe.inputs.spectrum);
    // A fixed step of one frame at the options' rate: at 25 fps each frame advances the
    // presentation by 0.04 s.
    const double step = 1.0 / probe.options.fps;
    probe.presentationTime += step;
    glClear(GL_COLOR_BUFFER_BIT);
    double passed = step;
    ctx.textureBase = 0;
    beforeScene();
    probe.scene->render(&passed, *probe.target, ctx, &probe.inputs);
    // The scene's render may leave the offscreen buffer's context current; the window's is made
    // current again so that a read-back reads the window.
    platformMakeGlCurrent(target.windowDC, target.windowRC);
    probe.frames += 1;
}

void observe(const char* name, bool item) {
    Observation& o = *observation;
    // A left-out span ends at this report, so the real framebuffers come back before the report is
    // recorded.
    if (o.redirected) {
        redirectDraws(*o.probe->target, nullptr);
        o.redirected = false;
    }
    o.reports.push_back({name, item});
    // After the push the count is the index of the report that will end the span starting now.
    // With {3} left out, draws between the third and fourth report go to the scratch, and the
    // fourth report sends them back.
    if (o.spansLeftOut.count(o.reports.size()) != 0) {
        redirectDraws(*o.probe->target, &o.probe->throwaway);
        o.redirected = true;
    }
}

// The scene's render with the observer watching; spans ending at the reports in `leaveOut` drawn
// into the scratch framebuffers.
std::vector<Report> renderObserved(LayerProbe& probe, DemoContext& ctx,
                                   const std::set<size_t>& leaveOut) {
    Observation o;
    o.probe = &probe;
    o.spansLeftOut = leaveOut;
    observation = &o;
    // The previous observer is kept and put back, so a benchmark observer survives a probe.
    const PassObserver before = passObserver;
    passObserver = observe;
    // The first span starts with the scene's render, after the window's clear.
    renderFrame(probe, ctx, [&] {
        // Index 0 is the span from the start of the render to the first report, so it is
        // redirected in the hook rather than by observe.
        if (leaveOut.count(0) != 0) {
            redirectDraws(*probe.target, &probe.throwaway);
            o.redirected = true;
        }
    });
    // A span still redirected when the render ends has no report to close it; its draws go back
    // here.
    if (o.redirected) {
        redirectDraws(*probe.target, nullptr);
    }
    passObserver = before;
    observation = nullptr;
    return o.reports;
}

// ---- forked renderings
// ---------------------------------------------------------------------------

int threadCount() {
    // One entry per thread in /proc/self/task, skipping the dot entries; -1 when the directory
    // cannot be read, which forkAllowed refuses like any count other than 1.
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr) {
        return -1;
    }
    int count = 0;
    while (dirent* entry = readdir(dir)) {
        count += entry->d_name[0] != '.' ? 1 : 0;
    }
    closedir(dir);
    return count;
}

// Interrupted writes are retried and short writes continued; an error or a zero-length write gives
// false.
bool writeAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A read of 0 is end of file, so a copy that exits before writing everything makes this false
// instead of blocking.
bool readAll(int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, p, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// GL's dispatch leaves no context current in a forked copy, while SDL still names the one that
// was: switching to the other context and back makes both real again.
void reattachContexts(const RenderTarget& target) {
    platformMakeGlCurrent(target.windowDC, target.windowRC);
    platformMakeGlCurrent(target.bufferDC, target.bufferRC);
    platformMakeGlCurrent(target.windowDC, target.windowRC);
}

// A forked copy has only the thread that forked.
bool forkAllowed(std::string& error) {
    const int threads = threadCount();
    // Without llvmpipe's worker threads the copy renders as the parent would.
    if (threads == 1) {
        return true;
    }
    error = "the process has " + std::to_string(threads) +
            " threads; the probe renders in forked copies and needs llvmpipe on one thread "
            "(prepareLayerProbeProcess before the first GL context)";
    return false;
}

// What a forked rendering sends back.
struct Rendering {
    std::vector<Report> reports;
    std::vector<uint8_t> pixels;
    double sceneTime = 0.0;
    double presentationTime = 0.0;
};

void sendRendering(int fd, const Rendering& r) {
    bool ok = true;
    // The message is the report count, each report as name length, name bytes and an item byte,
    // then scene time, presentation time, pixel byte count and the pixels, in the machine's byte
    // order.
    const uint32_t count = static_cast<uint32_t>(r.reports.size());
    ok = ok && writeAll(fd, &count, sizeof count);
    for (const Report& report : r.reports) {
        const uint32_t length = static_cast<uint32_t>(report.name.size());
        const uint8_t item = report.item ? 1 : 0;
        ok = ok && writeAll(fd, &length, sizeof length) &&
             writeAll(fd, report.name.data(), length) && writeAll(fd, &item, 1);
    }
    const uint64_t size = r.pixels.size();
    ok = ok && writeAll(fd, &r.sceneTime, sizeof r.sceneTime) &&
         writeAll(fd, &r.presentationTime, sizeof r.presentationTime) &&
         writeAll(fd, &size, sizeof size) && writeAll(fd, r.pixels.data(), r.pixels.size());
    (void)ok; // the reader sees a short message as a failure
}

bool receiveRendering(int fd, Rendering& r) {
    uint32_t count = 0;
    // The bounds (100000 reports, 4096-byte names, 256 MB of pixels) keep a garbled message from
    // asking for a huge allocation.
    if (!readAll(fd, &count, sizeof count) || count > 100000) {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t length = 0;
        if (!readAll(fd, &length, sizeof length) || length > 4096) {
            return false;
        }
        Report report;
        report.name.resize(length);
        uint8_t item = 0;
        if (!readAll(fd, report.name.data(), length) || !readAll(fd, &item, 1)) {
            return false;
        }
        report.item = item != 0;
        r.reports.push_back(std::move(report));
    }
    uint64_t size = 0;
    if (!readAll(fd, &r.sceneTime, sizeof r.sceneTime) ||
        !readAll(fd, &r.presentationTime, sizeof r.presentationTime) ||
        !readAll(fd, &size, sizeof size) || size > (uint64_t(1) << 28)) {
        return false;
    }
    r.pixels.resize(size);
    return readAll(fd, r.pixels.data(), r.pixels.size());
}

// Renders the next frame in a forked copy of the process (leaving out the spans in `leaveOut`)
// and returns what it saw; the process itself stays where it was. False with `error` set when the
// copy cannot be made or does not report back.
bool renderInCopy(LayerProbe& probe, DemoContext& ctx, const std::set<size_t>& leaveOut,
                  Rendering& out, std::string& error) {
    if (!forkAllowed(error)) {
        return false;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    // Buffered output is flushed before the fork, so the copy cannot print it a second time.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        error = std::string("fork: ") + std::strerror(errno);
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (child == 0) {
        close(fds[0]);
        // The copy renders the next frame from the state the parent is in; nothing it does reaches
        // the parent except the message.
        reattachContexts(*probe.target);
        Rendering r;
        r.reports = renderObserved(probe, ctx, leaveOut);
        r.pixels = readProbeWindow();
        r.sceneTime = probeSceneTime(probe);
        r.presentationTime = probe.presentationTime;
        sendRendering(fds[1], r);
        close(fds[1]);
        // _exit leaves without exit handlers or stdio flushing in the copy.
        _exit(0);
    }
    // The parent closes its write end, so a copy that dies makes the read end in end of file.
    close(fds[1]);
    const bool received = receiveRendering(fds[0], out);
    close(fds[0]);
    int status = 0;
    // Waiting is retried when interrupted; the copy's exit status decides success along with the
    // message.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!received || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = "a forked rendering did not report back (status " + std::to_string(status) + ")";
        return false;
    }
    return true;
}

// ---- the plan -----------------------------------------------------------------------------------

double clockOf(const LayerProbe& probe, ProbeClock clock) {
    return clock == ProbeClock::Presentation ? probe.presentationTime : probeSceneTime(probe);
}

bool sceneStopped(const LayerProbe& probe) {
    return probe.scene->phase() == ScenePhase::Over;
}

struct CopyEvent {
    int64_t frame;
    uint32_t texture;
};

// Set by planInCopy for the length of planning; noteCopy appends to it under the frame number in
// copyFrame.
std::vector<CopyEvent>* copiesSeen = nullptr;
int64_t copyFrame = 0;

void noteCopy(uint32_t texture) {
    copiesSeen->push_back({copyFrame, texture});
}

// One frame drawn into the pinhole framebuffers.
void renderFastFrame(LayerProbe& probe, DemoContext& ctx) {
    // The scene runs in full and its state advances, but fragments outside the 1 x 1 attachment
    // are discarded, so drawing costs little.
    redirectDraws(*probe.target, &probe.pinhole);
    renderProbeFrame(probe, ctx);
    redirectDraws(*probe.target, nullptr);
}

// In a forked copy: plays fast until every time is reached or the scene
// stops, and sends the frame of each time (-1 when not reached) and every screen copy.
void planInCopy(LayerProbe& probe, DemoContext& ctx, const std::vector<double>& times,
                ProbeClock clock, int fd) {
    std::vector<int64_t> frames(times.size(), -1);
    std::vector<CopyEvent> copies;
    copiesSeen = &copies;
    screenCopyObserver = noteCopy;
    size_t next = 0;
    while (next < times.size() && !sceneStopped(probe)) {
        // probe.frames counts frames rendered, so the frame about to be rendered, to which its
        // screen copies belong, is one more.
        copyFrame = probe.frames + 1;
        renderFastFrame(probe, ctx);
        // Several times may fall within one frame; each gets the frame after which the clock first
        // reaches it, with 1e-9 allowed for rounding.
        while (next < times.size() && clockOf(probe, clock) >= times[next] - 1e-9) {
            frames[next++] = probe.frames;
        }
    }
    // The two counts, the frame of each time, then each copy written field by field as frame and
    // texture.
    const uint64_t counts[2] = {frames.size(), copies.size()};
    bool ok = writeAll(fd, counts, sizeof counts) &&
              writeAll(fd, frames.data(), frames.size() * sizeof frames[0]);
    for (const CopyEvent& c : copies) {
        ok = ok && writeAll(fd, &c.frame, sizeof c.frame) &&
             writeAll(fd, &c.texture, sizeof c.texture);
    }
    (void)ok;
}

// The frames to render whole: each needed frame and the warm-up before it; needed are the probed
// frames and, for each of those, the last copy into a texture that lies before its warm-up.
std::vector<bool> framesToRenderWhole(const std::vector<int64_t>& probed,
                                      const std::vector<CopyEvent>& copies, int64_t warmUp) {
    // Frames are numbered from 1, so index 0 of the result stays unused; the vector reaches the
    // last probed frame.
    int64_t last = 0;
    for (int64_t f : probed) {
        last = std::max(last, f);
    }
    std::vector<bool> whole(static_cast<size_t>(last + 1), false);
    std::vector<bool> done(whole.size(), false);
    std::vector<int64_t> needed;
    for (int64_t f : probed) {
        // Unreached times (-1) and frame 0 need nothing.
        if (f > 0) {
            needed.push_back(f);
        }
    }
    while (!needed.empty()) {
        const int64_t n = needed.back();
        needed.pop_back();
        // A frame already handled is skipped, so each needed frame adds its warm-up and its copies
        // once.
        if (done[static_cast<size_t>(n)]) {
            continue;
        }
        done[static_cast<size_t>(n)] = true;
        // With a warm-up of 3, frame 50 makes frames 47 to 50 whole; the first frame is never
        // below 1.
        const int64_t first = std::max<int64_t>(1, n - warmUp);
        for (int64_t f = first; f <= n; ++f) {
            whole[static_cast<size_t>(f)] = true;
        }
        // The last copy into each texture before frame n.
        std::vector<std::pair<uint32_t, int64_t>> lastCopies;
        for (const CopyEvent& c : copies) {
            if (c.frame >= n) {
                continue;
            }
            auto it = std::find_if(lastCopies.begin(), lastCopies.end(),
                                   [&](const auto& e) { return e.first == c.texture; });
            if (it == lastCopies.end()) {
                lastCopies.push_back({c.texture, c.frame});
            } else {
                it->second = std::max(it->second, c.frame);
            }
        }
        for (const auto& [texture, frame] : lastCopies) {
            (void)texture;
            // A texture's last copy inside the warm-up is already whole; one before it becomes
            // needed with its own warm-up. With a warm-up of 3, the last copy into a texture at
            // frame 20 makes 17 to 20 whole for frame 50; one at 48 adds nothing.
            if (frame < first) {
                needed.push_back(frame);
            }
        }
    }
    return whole;
}

int64_t countChanged(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                     int32_t& largest) {
    int64_t changed = 0;
    largest = 0;
    // Whole RGB triples only, over the shorter buffer; a pixel counts as changed when any channel
    // differs, and largest is the biggest channel difference, 0 to 255. (10, 20, 30) against (10,
    // 25, 28) counts one pixel with a difference of 5.
    for (size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3) {
        int32_t most = 0;
        for (size_t c = 0; c < 3; ++c) {
            most = std::max(most, std::abs(int32_t(a[i + c]) - int32_t(b[i + c])));
        }
        changed += most > 0 ? 1 : 0;
        largest = std::max(largest, most);
    }
    return changed;
}

void createScratch(const RenderTarget& target, ProbeScratch& scratch, GLsizei size) {
    // Colour and depth-stencil renderbuffers of size x size, made in the current context and
    // attached from both.
    glGenRenderbuffers(2, scratch.renderbuffers);
    glBindRenderbuffer(GL_RENDERBUFFER, scratch.renderbuffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size, size);
    glBindRenderbuffer(GL_RENDERBUFFER, scratch.renderbuffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, size, size);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    // Renderbuffers are shared between the contexts; each context gets its own framebuffer object.
    inBothContexts(target, [&](int c) {
        // The bindings are saved and put back, so making the scratch does not change what either
        // context draws into or reads from.
        GLint drawing = 0;
        GLint reading = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawing);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &reading);
        GLuint name = 0;
        glGenFramebuffers(1, &name);
        glBindFramebuffer(GL_FRAMEBUFFER, name);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  scratch.renderbuffers[0]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  scratch.renderbuffers[1]);
        glDrawBuffer(GL_COLOR_ATTACHMENT0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawing));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(reading));
        scratch.framebuffers[c] = name;
    });
}

} // namespace

void prepareLayerProbeProcess() {
    // LP_NUM_THREADS 0 makes llvmpipe render on the calling thread, which the forked copies need;
    // an existing value of either variable is kept.
    setenv("LP_NUM_THREADS", "0", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
}

namespace {
bool probeOpened = false;
} // namespace

bool layerProbeOpenedBefore() {
    return probeOpened;
}

bool openLayerProbe(LayerProbe& probe, DemoContext& ctx, RenderTarget& target, SceneId id,
                    const LayerProbeOptions& options, std::string& error) {
    // Marked opened before any check, so a failed open counts as the process's one open.
    if (probeOpened) {
        error = "the layer probe opens one scene per process";
        return false;
    }
    probeOpened = true;
    if (target.bufferRC == nullptr || target.windowRC == nullptr) {
        error = "no offscreen buffer";
        return false;
    }
    probe = LayerProbe{};
    probe.id = id;
    probe.target = &target;
    probe.options = options;
    ctx.renderTargetMode = 2;
    ctx.progressCallback = nullptr;
    ctx.clockOnly = false;
    ctx.textureBase = 0;
    setOptimalEffectOptions();
    ctx.loadFilmTexture();
    buildScenes(ctx, kPreviewRunMode, nullptr, id);
    probe.scene = scheduledScene(id);
    if (probe.scene == nullptr) {
        error = std::string("the ") + scheduleEntry(id).name + " scene is not built";
        return false;
    }
    // The music follows the virtual time renderFrame sets, frame by frame.
    musicPlayer.virtualClock = true;
    musicInit();
    // Playing starts at the presentation time where the scene's schedule entry first becomes
    // active.
    probe.presentationTime = scheduleEntry(id).firstActive;
    // The throwaway takes left-out spans at full size; the pinhole takes fast frames.
    createScratch(target, probe.throwaway, kThrowawaySize);
    createScratch(target, probe.pinhole, 1);
    // The first read-back of the window comes back black when a forked copy makes it: make it
    // here, before any fork.
    readProbeWindow();
    return true;
}

double probeSceneTime(const LayerProbe& probe) {
    // 0 when no scene is set.
    return probe.scene != nullptr ? probe.scene->clock() : 0.0;
}

void renderProbeFrame(LayerProbe& probe, DemoContext& ctx) {
    renderFrame(probe, ctx, [] {});
}

std::vector<uint8_t> readProbeWindow() {
    // Reads the back buffer of whatever context is current, bottom row first.
    std::vector<uint8_t> rgb(static_cast<size_t>(kScreenWidth) * kScreenHeight * 3);
    glReadBuffer(GL_BACK);
    // Pack alignment 1 leaves the rows of width x 3 bytes unpadded; 4 is GL's default again
    // afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kScreenWidth, kScreenHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return rgb;
}

bool planLayerProbe(LayerProbe& probe, DemoContext& ctx, const std::vector<double>& times,
                    ProbeClock clock, std::string& error) {
    int fds[2];
    if (pipe(fds) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    // The pipe is opened first, so it is closed again on refusal.
    if (!forkAllowed(error)) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        reattachContexts(*probe.target);
        planInCopy(probe, ctx, times, clock, fds[1]);
        close(fds[1]);
        _exit(0);
    }
    close(fds[1]);
    uint64_t counts[2] = {0, 0};
    std::vector<int64_t> frames;
    std::vector<CopyEvent> copies;
    // A failed fork (negative child) fails here; the frame count must match the times asked for,
    // and the copy count is bounded before anything is allocated.
    bool ok = child > 0 && readAll(fds[0], counts, sizeof counts) && counts[0] == times.size() &&
              counts[1] < (uint64_t(1) << 26);
    if (ok) {
        frames.resize(counts[0]);
        copies.resize(counts[1]);
        ok = readAll(fds[0], frames.data(), frames.size() * sizeof frames[0]);
        for (CopyEvent& c : copies) {
            ok = ok && readAll(fds[0], &c.frame, sizeof c.frame) &&
                 readAll(fds[0], &c.texture, sizeof c.texture);
        }
    }
    close(fds[0]);
    if (child > 0) {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    if (!ok) {
        error = "the planning copy of the process did not report back";
        return false;
    }
    probe.plannedFrames = frames;
    probe.plannedTimes = times;
    probe.nextPlanned = 0;
    probe.wholeFrames = framesToRenderWhole(frames, copies, probe.options.warmUpFrames);
    // Without fast stepping every frame up to the last planned one is rendered whole.
    if (!probe.options.fastStepping) {
        std::fill(probe.wholeFrames.begin(), probe.wholeFrames.end(), true);
    }
    return true;
}

void playToNextPlannedFrame(LayerProbe& probe, DemoContext& ctx) {
    if (probe.nextPlanned >= probe.plannedFrames.size()) {
        return;
    }
    const int64_t target = probe.plannedFrames[probe.nextPlanned];
    // Stops one short of the target, so the next render is the planned frame itself.
    while (probe.frames + 1 < target && !sceneStopped(probe)) {
        const int64_t n = probe.frames + 1;
        // Frames past the end of the plan are drawn fast.
        const bool fast = n >= static_cast<int64_t>(probe.wholeFrames.size()) ||
                          !probe.wholeFrames[static_cast<size_t>(n)];
        if (fast) {
            renderFastFrame(probe, ctx);
            probe.fastFrames += 1;
        } else {
            renderProbeFrame(probe, ctx);
        }
    }
}

bool probeNextFrame(LayerProbe& probe, DemoContext& ctx, ProbedFrame& result,
                    const std::vector<std::string>& onlyItems) {
    result = ProbedFrame{};
    if (probe.nextPlanned >= probe.plannedFrames.size()) {
        return false;
    }
    result.requestedTime = probe.plannedTimes[probe.nextPlanned];
    const int64_t target = probe.plannedFrames[probe.nextPlanned];
    playToNextPlannedFrame(probe, ctx);
    probe.nextPlanned += 1;
    // An unreached time still returns true with an error, so the caller goes on to the next time;
    // false means no planned time is left.
    if (target < 0 || sceneStopped(probe) || probe.frames + 1 != target) {
        result.error = "the scene stops before that time";
        return true;
    }

    Rendering whole;
    if (!renderInCopy(probe, ctx, {}, whole, result.error)) {
        return true;
    }
    result.presentationTime = whole.presentationTime;
    result.sceneTime = whole.sceneTime;
    result.picture = whole.pixels;

    // Item names in the order they first report, each once, limited to onlyItems unless that is
    // empty.
    std::vector<std::string> names;
    for (const Report& r : whole.reports) {
        const bool asked = onlyItems.empty() ||
                           std::find(onlyItems.begin(), onlyItems.end(), r.name) != onlyItems.end();
        if (r.item && asked && std::find(names.begin(), names.end(), r.name) == names.end()) {
            names.push_back(r.name);
        }
    }
    for (const std::string& name : names) {
        // Every span ending at a report of this name, so an item that reports several times is
        // left out in all of them.
        std::set<size_t> spans;
        for (size_t i = 0; i < whole.reports.size(); ++i) {
            if (whole.reports[i].item && whole.reports[i].name == name) {
                spans.insert(i);
            }
        }
        Rendering without;
        if (!renderInCopy(probe, ctx, spans, without, result.error)) {
            return true;
        }
        // A different report count means leaving the item out changed what the frame did, so its
        // pixels cannot be compared.
        if (without.reports.size() != whole.reports.size()) {
            result.error = "leaving out '" + name + "' changed what the frame reports";
            return true;
        }
        ProbeItem item;
        item.name = name;
        item.pixelsChanged = countChanged(whole.pixels, without.pixels, item.largestChange);
        result.items.push_back(item);
    }

    // The frame itself, whole, as the copies saw it.
    const std::vector<Report> reports = renderObserved(probe, ctx, {});
    int32_t largest = 0;
    const std::vector<uint8_t> again = readProbeWindow();
    if (countChanged(whole.pixels, again, largest) != 0 || reports.size() != whole.reports.size()) {
        result.error = "the frame rendered again differs from its copy (up to " +
                       std::to_string(largest) + " levels)";
    }
    return true;
}

bool compareFastStepping(LayerProbe& probe, DemoContext& ctx, std::vector<int32_t>& largest,
                         std::vector<int64_t>& changed, std::string& error) {
    // plannedFrames is read from index 0 while playToNextPlannedFrame follows nextPlanned, so this
    // expects nextPlanned at 0, as planLayerProbe leaves it.
    const size_t count = probe.plannedFrames.size();
    largest.assign(count, -1);
    changed.assign(count, -1);
    if (!forkAllowed(error)) {
        return false;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        reattachContexts(*probe.target);
        // The copy renders every frame whole, giving the reference each planned frame is compared
        // with.
        std::fill(probe.wholeFrames.begin(), probe.wholeFrames.end(), true);
        for (size_t i = 0; i < count; ++i) {
            playToNextPlannedFrame(probe, ctx);
            const bool reached = probe.frames + 1 == probe.plannedFrames[i];
            probe.nextPlanned += 1;
            std::vector<uint8_t> pixels;
            if (reached) {
                renderProbeFrame(probe, ctx);
                pixels = readProbeWindow();
            }
            // An unreached frame sends size 0; its entries stay -1 in the parent.
            const uint64_t size = pixels.size();
            if (!writeAll(fds[1], &size, sizeof size) ||
                !writeAll(fds[1], pixels.data(), pixels.size())) {
                // A failed write ends the copy early; the parent's read then fails and the
                // comparison reports it.
                break;
            }
        }
        close(fds[1]);
        _exit(0);
    }
    close(fds[1]);
    std::vector<std::vector<uint8_t>> reference(count);
    bool ok = child > 0;
    for (size_t i = 0; i < count && ok; ++i) {
        uint64_t size = 0;
        ok = readAll(fds[0], &size, sizeof size) && size < (uint64_t(1) << 28);
        if (ok) {
            reference[i].resize(size);
            ok = readAll(fds[0], reference[i].data(), reference[i].size());
        }
    }
    close(fds[0]);
    if (child > 0) {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    if (!ok) {
        error = "the copy playing every frame whole did not report back";
        return false;
    }
    // The process plays the same frames with its own mix of whole and fast frames and counts the
    // pixels that differ from the reference.
    for (size_t i = 0; i < count; ++i) {
        playToNextPlannedFrame(probe, ctx);
        const bool reached = probe.frames + 1 == probe.plannedFrames[i];
        probe.nextPlanned += 1;
        if (reached && !reference[i].empty()) {
            renderProbeFrame(probe, ctx);
            changed[i] = countChanged(reference[i], readProbeWindow(), largest[i]);
        }
    }
    return true;
}

namespace {
// The 1 x 1 framebuffers of beginFastFrames, made for the last target asked for.
ProbeScratch fastPinhole;
const RenderTarget* fastPinholeTarget = nullptr;
} // namespace

void beginFastFrames(const RenderTarget& target) {
    // The pinhole framebuffers are made again only when a different target is passed. Each call
    // must be followed by endFastFrames.
    if (fastPinholeTarget != &target) {
        createScratch(target, fastPinhole, 1);
        fastPinholeTarget = &target;
    }
    redirectDraws(target, &fastPinhole);
}

void endFastFrames(const RenderTarget& target) {
    redirectDraws(target, nullptr);
}

std::string formatProbedFrame(const ProbedFrame& frame, double sceneStart) {
    std::string text;
    char line[256];
    // A presentation time of 0 marks a frame that never rendered, so only the requested time and
    // the error are printed.
    if (frame.presentationTime == 0.0) {
        std::snprintf(line, sizeof line, "at %.3f s: %s\n", frame.requestedTime,
                      frame.error.c_str());
        return text + line;
    }
    std::snprintf(line, sizeof line,
                  "presentation %.3f s (from the scene's start %.3f s), scene clock %.3f s\n",
                  frame.presentationTime, frame.presentationTime - sceneStart, frame.sceneTime);
    text += line;
    if (!frame.error.empty()) {
        return text + "  error: " + frame.error + "\n";
    }
    // A header, then one line per item: changed pixel count and largest channel difference.
    std::snprintf(line, sizeof line, "  %-36s %10s %8s\n", "item", "pixels", "largest");
    text += line;
    for (const ProbeItem& item : frame.items) {
        std::snprintf(line, sizeof line, "  %-36s %10lld %8d\n", item.name.c_str(),
                      static_cast<long long>(item.pixelsChanged), item.largestChange);
        text += line;
    }
    return text;
}
