// The layer probe: one scene played as a capture plays it (the fixed step from the scene's start,
// the music's spectrum at each frame's time), and at chosen frames the picture rendered whole and
// once with each content item left out, to tell which items put which pixels on the screen.
//
// Items are what the scene reports through itemEnded. An item's span runs from the report before
// it (an item's or a pass's end, or the start of the scene's render) to its own report; an item
// reported several times in one frame is all of its spans.
//
// Leaving an item out: for its spans the draw framebuffer of both GL contexts (the window's and
// the offscreen buffer's) is a throwaway framebuffer object, while the read framebuffer stays the
// real one. Everything the item does still happens (its state calls, random draws, simulation
// steps, copies and the state it leaves behind); only its writes land in the throwaway buffer, and
// a copy it makes reads the picture without its own draws, as if its writes had been masked off.
// No scene binds framebuffers, so nothing the item does can undo this.
//
// One frame rendered several times: every rendering of the probed frame happens in a forked copy
// of the process, which holds the scene, the random generator, the GL state and every texture as
// they were before the frame; the copy reads the window back, sends the pixels through a pipe and
// exits, and the probe renders the frame whole itself at the end (and checks that it matches). A
// forked copy has only the thread that forked, so llvmpipe must rasterise on the calling thread:
// call prepareLayerProbeProcess() before the first GL context is made. The probe refuses to fork
// while the process has other threads.
//
// Fast stepping: frames the probed ones do not depend on are drawn into a 1 x 1 framebuffer
// object in both contexts (the pinhole): every draw goes through the whole pipeline as always
// (state, vertices, the rasteriser's own caches, the scene's clock, simulations and random draws)
// but shades at most one pixel, and clears clear one pixel. (GL_RASTERIZER_DISCARD is no faster
// here and skips work whose effects later frames can see.) No scene reads pixels back into its
// clock or a simulation (no occlusion queries, no glReadPixels); pixels reach later frames only
// through textures copied from the framebuffer: the glow feedback textures (each frame blends its
// glow over the last one's) and screen copies that later frames read (the moon's water reflects a
// capture taken seconds before). So the probe plans first: a forked copy plays the scene fast to
// the last time asked for and notes the frame of each time and every screen copy
// (screenCopyObserver). Then a probed frame and the `warmUpFrames` frames before it are rendered
// whole, and so is the last copy into each texture before them (with its own warm-up, and so
// on), when it lies further back. The glow feedback rounds to 8 bits at every step, so a faint
// glow can keep a level of its start for longer than the warm-up: fast stepping leaves the
// probed frames within a level or two of a whole play in a few hundred pixels of faint glow.
#pragma once

#include "framework/frame_inputs.h"
#include "framework/scene_schedule.h"

#include <cstdint>
#include <string>
#include <vector>

class Scene;
struct DemoContext;
struct RenderTarget;

// Single-threaded rasterisation (LP_NUM_THREADS=0) and no shader-cache thread, unless already
// chosen. Call before the first GL context exists.
void prepareLayerProbeProcess();

struct LayerProbeOptions {
    double fps = 60.0;
    bool fastStepping = true;
    int32_t warmUpFrames = 30; // whole frames before each probed frame when fast stepping
};

// Which frame to probe: the first whose presentation time, or whose scene clock, is at or past
// the time asked for (the clocks after the frame, as a capture names its frames).
enum class ProbeClock { Presentation, Scene };

// A framebuffer object in each context (the window's, the offscreen buffer's) on one colour and
// one depth-stencil renderbuffer.
struct ProbeScratch {
    uint32_t framebuffers[2] = {0, 0};
    uint32_t renderbuffers[2] = {0, 0};
};

struct LayerProbe {
    SceneId id = SceneId::Logo;
    Scene* scene = nullptr;
    RenderTarget* target = nullptr;
    LayerProbeOptions options;
    double presentationTime = 0.0; // after the last frame rendered
    int64_t frames = 0;            // rendered so far
    int64_t fastFrames = 0;        // of which stepped fast
    FrameInputs inputs;
    ProbeScratch throwaway; // where left-out items draw
    ProbeScratch pinhole;   // 1 x 1: where fast frames draw
    // The plan: the frames to probe (numbered from 1 as rendered), with the times asked for, and
    // which frames are rendered whole.
    std::vector<int64_t> plannedFrames;
    std::vector<double> plannedTimes;
    std::vector<bool> wholeFrames;
    size_t nextPlanned = 0;
};

// Builds and loads the scene as a preview of it does and starts the music on its virtual clock.
// False with the reason in `error` (no such scene built, no offscreen buffer, a probe opened
// before). One probe per process: after a second scene is built in a process, the first call of
// a GL entry point in a forked copy no longer finds its context (libepoxy stops the copy).
bool openLayerProbe(LayerProbe& probe, DemoContext& ctx, RenderTarget& target, SceneId id,
                    const LayerProbeOptions& options, std::string& error);

bool layerProbeOpenedBefore();

// The scene's clock after the last frame rendered.
double probeSceneTime(const LayerProbe& probe);

// What leaving one item out changed in the finished window picture.
struct ProbeItem {
    std::string name;
    int64_t pixelsChanged = 0; // pixels with any channel different
    int32_t largestChange = 0; // in levels, over all channels
};

struct ProbedFrame {
    double requestedTime = 0.0; // as asked for, on the plan's clock
    double presentationTime = 0.0;
    double sceneTime = 0.0;
    std::vector<ProbeItem> items; // in the order of their first report in the frame
    std::vector<uint8_t> picture; // the whole frame, RGB, bottom row first
    std::string error;            // empty when the frame was probed
};

// Finds the frames at the given times (in increasing order) and which frames to render whole.
// Call once, before any frame is rendered. False with `error` set when the planning copy fails;
// a time the scene does not reach is planned as frame -1.
bool planLayerProbe(LayerProbe& probe, DemoContext& ctx, const std::vector<double>& times,
                    ProbeClock clock, std::string& error);

// Plays on to the next planned frame, probes it and renders it whole. Fails (error set) when the
// scene stops first or a rendering does not come back. False when no planned frame is left.
// With `onlyItems` given, only those items are left out (one rendering each) and listed; the
// others cost nothing.
bool probeNextFrame(LayerProbe& probe, DemoContext& ctx, ProbedFrame& result,
                    const std::vector<std::string>& onlyItems = {});

// The proof of the fast stepping: after planLayerProbe, plays to every planned frame twice, once
// as planned and once with every frame rendered whole (in a forked copy), and compares them.
// Fills the largest difference in levels and the pixels that differ at each time (-1 for a time
// not reached); false with `error` set when a copy does not report back.
bool compareFastStepping(LayerProbe& probe, DemoContext& ctx, std::vector<int32_t>& largest,
                         std::vector<int64_t>& changed, std::string& error);

// Plays on until the next planned frame is the one to render next.
void playToNextPlannedFrame(LayerProbe& probe, DemoContext& ctx);

// One frame as the capture renders it: the window cleared, the music's spectrum at the frame's
// time, the scene's render on the fixed step.
void renderProbeFrame(LayerProbe& probe, DemoContext& ctx);

// The window's pixels, bottom row first, RGB.
std::vector<uint8_t> readProbeWindow();

// Until endFastFrames, both of the target's contexts draw into a 1 x 1 framebuffer: frames then
// run every draw through the pipeline but shade at most one pixel. For tests that must play a
// simulation on the capture's step up to the time they look at.
void beginFastFrames(const RenderTarget& target);
void endFastFrames(const RenderTarget& target);

// "  item                          pixels  largest" lines.
std::string formatProbedFrame(const ProbedFrame& frame, double sceneStart);
