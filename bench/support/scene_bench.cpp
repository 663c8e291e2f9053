/*
 * Plays one scene frame by frame as the demo plays it and prints frame rates and costs, plus the
 * shared helpers for the other benchmarks: clocks, frames-per-second windows, medians and the
 * savings list parser. runSceneBenchmark parses the options, opens the window and offscreen
 * buffer, builds only the chosen scene and drives the music on a virtual clock. While it plays,
 * passObserver points at observeReport, so every report the scene's rendering makes goes into the
 * file-static recorder. The recorder keeps the item names of each 1-second window and, on sampled
 * frames, glFinish-bounded milliseconds per pass and per item. The summary is printed from those
 * records after the loop.
 */
#include "support/scene_bench.h"

#include "audio/music_player.h"
#include "framework/demo_context.h"
#include "framework/frame_inputs.h"
#include "framework/scene.h"
#include "framework/scene_schedule.h"
#include "framework/scene_table.h"
#include "platform/platform.h"
#include "render/effects.h"
#include "render/render_target.h"

#include <GL/gl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Set by openSceneWindow and used for the buffer swap under --window; openBenchWindow keeps no
// handle to its window.
PlatformWindow* benchWindow = nullptr;

} // namespace

double secondsSince(BenchClock::time_point start) {
    return std::chrono::duration<double>(BenchClock::now() - start).count();
}

double processorSeconds() {
    timespec ts{};
    // The process CPU-time clock sums every thread of the process, so rendering threads inside the
    // GL driver count too.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

bool openBenchWindow(bool nominalStorage) {
    if (std::getenv("SDL_VIDEODRIVER") == nullptr) {
        // Only filled in when unset, so a driver chosen in the environment is kept.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
    }
    if (!platformInitVideo()) {
        return false;
    }
    PlatformWindow* window =
        platformCreateWindow("bench", 0, 0, 800, 600, false, PixelFormatRequest{});
    if (window == nullptr || !platformCreateContext(window) || !platformMakeCurrent(window)) {
        return false;
    }
    glViewport(0, 0, 800, 600);
    // With nominalStorage the buffer gets the kOffscreenSize square storage; otherwise
    // tryCreateOffscreenBuffer picks its own size.
    return nominalStorage ? tryCreateOffscreenBuffer(renderTarget, kOffscreenSize, kOffscreenSize)
                          : tryCreateOffscreenBuffer(renderTarget);
}

void FpsWindows::restart() {
    frames = 0;
    start = BenchClock::now();
}

// The frame that crosses one second still counts in the window it closes: 45 frames over 1.02 s
// record 44.1 fps, and counting restarts from that moment.
void FpsWindows::frameDone(double sceneTime) {
    ++frames;
    const double seconds = secondsSince(start);
    if (seconds >= 1.0) {
        windows.push_back({frames / seconds, sceneTime});
        restart();
    }
}

double FpsWindows::median() const {
    std::vector<double> fps;
    for (const FpsWindow& w : windows) {
        fps.push_back(w.fps);
    }
    return medianOf(fps);
}

// Strict '<' keeps the earliest of equal lowest windows; with no windows the result is {0, 0}.
FpsWindow FpsWindows::worst() const {
    FpsWindow lowest{0.0, 0.0};
    for (size_t i = 0; i < windows.size(); ++i) {
        if (i == 0 || windows[i].fps < lowest.fps) {
            lowest = windows[i];
        }
    }
    return lowest;
}

// Takes its own copy to sort, so the caller's order is untouched; for an even count index size/2
// is the upper middle: {1, 2, 3, 4} gives 3.
double medianOf(std::vector<double> values) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double lowestOf(const std::vector<double>& values) {
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

// ---- the pipeline savings by name
// ------------------------------------------------------------------------------------------

const char* savingsNames() {
    return "skip, strip, composite, stencil, region, storage, trim, fog, final; all, none";
}

// Starts from kNoSavings with the big storage and applies the words left to right, each on top of
// the last. "all,-strip" sets the defaults of PipelineSavings with small storage, then turns
// singlePassWavyStrip off. "-all" acts as "none" and "-none" as "all". Empty words, from ",," or a
// lone "-", are skipped.
bool parseSavings(const std::string& list, SavingsSetup& out) {
    out = SavingsSetup{kNoSavings, true, list};
    size_t begin = 0;
    // '<=' lets an empty list run once with an empty word; after the last word begin becomes size
    // + 1 and the loop ends.
    while (begin <= list.size()) {
        size_t end = list.find(',', begin);
        if (end == std::string::npos) {
            end = list.size();
        }
        std::string word = list.substr(begin, end - begin);
        begin = end + 1;
        const bool on = word.empty() || word[0] != '-';
        if (!on) {
            word.erase(0, 1);
        }
        PipelineSavings& s = out.savings;
        if (word == "all" || word == "none") {
            // True for "all" and for "-none", false for "none" and "-all".
            const bool all = (word == "all") == on;
            s = all ? PipelineSavings{} : kNoSavings;
            out.bigStorage = !all;
        } else if (word == "skip") {
            s.skipInvisibleDraws = on;
        } else if (word == "strip") {
            s.singlePassWavyStrip = on;
        } else if (word == "composite") {
            s.mergedComposite = on;
        } else if (word == "stencil") {
            s.clearStencilWithDepth = on;
        } else if (word == "region") {
            s.clearOnlyUsedRegion = on;
        } else if (word == "trim") {
            s.trimToCoverage = on;
        } else if (word == "fog") {
            s.foldBillboardFog = on;
        } else if (word == "final") {
            s.finalPass = on;
        } else if (word == "storage") {
            // Inverted: the 'storage' saving on means the small storage, off means the big one.
            out.bigStorage = !on;
        } else if (!word.empty()) {
            std::fprintf(stderr, "unknown saving '%s' (savings: %s)\n", word.c_str(),
                         savingsNames());
            return false;
        }
    }
    return true;
}

// ---- the scene benchmark
// ---------------------------------------------------------------------------------------------------

namespace {

struct BenchOptions {
    std::string scene;
    bool window = false;
    double seconds = 0.0;   // presentation seconds to play from the scene's start (0: all of it)
    double fixedStep = 0.0; // every frame advances this much instead of the last frame's time
    // Every Nth frame is timed; the parser keeps it at least 1, so the modulo in the frame loop
    // never divides by zero.
    int sampleEvery = 10;
    SavingsSetup savings;
};

// Milliseconds of named pieces, in the order they first appeared.
struct Costs {
    std::vector<std::string> names;
    std::vector<double> ms;
    // Linear search by name; names and ms stay parallel, and a repeated name adds to its first
    // entry.
    void add(const std::string& name, double value) {
        auto it = std::find(names.begin(), names.end(), name);
        if (it == names.end()) {
            names.push_back(name);
            ms.push_back(value);
        } else {
            ms[static_cast<size_t>(it - names.begin())] += value;
        }
    }
};

// One 1-second window: its frames, the presentation times it spans, and what its frames drew
// (every item reported, timed on the sampled frames).
struct WindowRecord {
    // Set only when the window closes, so the last, unfinished record keeps 0 and is dropped.
    double fps = 0.0;
    double from = 0.0;
    double to = 0.0;
    int sampled = 0;
    Costs items;
};

struct Recorder {
    // Item reports measure from lastMark, the previous report of any kind; pass reports measure
    // from lastPassMark, the previous pass.
    bool timing = false; // this frame is sampled: every report ends with glFinish and is timed
    BenchClock::time_point lastMark;
    BenchClock::time_point lastPassMark;
    // Points into the vector of windows; it is set again every frame because adding a window may
    // move the records.
    WindowRecord* window = nullptr;
    Costs passes; // sampled frames, whole run
    Costs items;
    int sampled = 0;
};

// Shared between the frame loop and observeReport, which reaches it only through passObserver.
Recorder recorder;

// Advances the mark to now, so consecutive calls split time into adjacent pieces.
double millisecondsSince(BenchClock::time_point& mark) {
    const auto now = BenchClock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - mark).count();
    mark = now;
    return ms;
}

// On frames that are not sampled, items are still added with 0 ms, so every window names
// everything it drew. On sampled frames glFinish first waits for the queued GL work, so the time
// covers the drawing itself. A pass report takes the time since the previous pass and moves
// lastMark to the same moment, so the next item starts there.
void observeReport(const char* name, bool item) {
    Recorder& r = recorder;
    double ms = 0.0;
    if (r.timing) {
        glFinish();
        ms = millisecondsSince(r.lastMark);
    }
    if (item) {
        r.window->items.add(name, ms);
        if (r.timing) {
            r.items.add(name, ms);
        }
    } else if (r.timing) {
        r.passes.add(name, millisecondsSince(r.lastPassMark));
        r.lastMark = r.lastPassMark;
    }
}

bool parseBenchOptions(const char* program, const char* fixedScene, int argc, char** argv,
                       BenchOptions& out) {
    // A bench_<scene> program fixes the scene; --scene is then not accepted and falls to the usage
    // text.
    out.scene = fixedScene != nullptr ? fixedScene : "";
    std::string savings = "all";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--scene" && hasValue && fixedScene == nullptr) {
            out.scene = argv[++i];
        } else if (a == "--window") {
            out.window = true;
        } else if (a == "--seconds" && hasValue) {
            out.seconds = std::atof(argv[++i]);
        } else if (a == "--step" && hasValue) {
            out.fixedStep = std::atof(argv[++i]);
        } else if (a == "--sample" && hasValue) {
            out.sampleEvery = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--savings" && hasValue) {
            savings = argv[++i];
        } else if (a == "--no-savings") {
            savings = "none";
        } else {
            std::fprintf(stderr,
                         "usage: %s%s [--window] [--seconds S] [--step S] [--sample N] "
                         "[--savings LIST | --no-savings]\n"
                         "  --window     play in a real window (X11; e.g. under Xvfb) and end "
                         "each frame with the buffer swap\n"
                         "  --seconds S  play only the first S seconds of the scene\n"
                         "  --step S     advance every frame by S seconds instead of the last "
                         "frame's time\n"
                         "  --sample N   time the passes and items of every Nth frame "
                         "(default 10)\n"
                         "  --savings    pipeline savings (default all): %s\n",
                         program, fixedScene != nullptr ? "" : " --scene NAME", savingsNames());
            return false;
        }
    }
    SceneId id = SceneId::Logo;
    if (!sceneIdFromName(out.scene, id)) {
        std::fprintf(stderr, "%s: name a scene with --scene (%s)\n", program,
                     sceneNameList().c_str());
        return false;
    }
    // Savings default to "all" unless --savings or --no-savings replaced the list.
    return parseSavings(savings, out.savings);
}

// An 800 x 600 window as the program opens one: headless on the offscreen driver, or shown on
// the display for --window.
bool openSceneWindow(const BenchOptions& options, RenderTarget& target) {
    // A shown window needs a display driver: x11 replaces an unset or offscreen choice, but any
    // other driver named is kept.
    if (options.window) {
        if (std::getenv("SDL_VIDEODRIVER") == nullptr ||
            std::strcmp(std::getenv("SDL_VIDEODRIVER"), "offscreen") == 0) {
            setenv("SDL_VIDEODRIVER", "x11", 1);
        }
    } else if (std::getenv("SDL_VIDEODRIVER") == nullptr) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
    }
    if (!platformInitVideo()) {
        return false;
    }
    benchWindow = platformCreateWindow("bench", 50, 50, 800, 600, false, PixelFormatRequest{});
    if (benchWindow == nullptr || !platformCreateContext(benchWindow) ||
        !platformMakeCurrent(benchWindow)) {
        return false;
    }
    if (options.window) {
        platformShowWindow(benchWindow);
    }
    demoContext.windowDC = benchWindow;
    glViewport(0, 0, 800, 600);
    glShadeModel(GL_SMOOTH);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    // The storage choice comes from the parsed savings, the inverse of the 'storage' word.
    return options.savings.bigStorage
               ? tryCreateOffscreenBuffer(target, kOffscreenSize, kOffscreenSize)
               : tryCreateOffscreenBuffer(target);
}

void printLoad(const char* when) {
    double load[3] = {0.0, 0.0, 0.0};
    // Printed only when all three averages are available.
    if (getloadavg(load, 3) == 3) {
        std::printf("load average %s: %.2f %.2f %.2f\n", when, load[0], load[1], load[2]);
    }
}

// The items of a window, costliest first (in report order where nothing was timed).
std::string describeItems(const WindowRecord& w, size_t most) {
    // Stable sort by summed milliseconds, costliest first; without sampled frames every value is
    // 0, so report order stays. Times are shown per sampled frame, and anything past `most`
    // becomes "; ...".
    std::vector<size_t> order(w.items.names.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return w.items.ms[a] > w.items.ms[b]; });
    std::string text;
    char buffer[160];
    for (size_t k = 0; k < order.size() && k < most; ++k) {
        const size_t i = order[k];
        if (w.sampled > 0) {
            std::snprintf(buffer, sizeof buffer, "%s%s %.1f", k == 0 ? "" : "; ",
                          w.items.names[i].c_str(), w.items.ms[i] / w.sampled);
        } else {
            std::snprintf(buffer, sizeof buffer, "%s%s", k == 0 ? "" : "; ",
                          w.items.names[i].c_str());
        }
        text += buffer;
    }
    if (order.size() > most) {
        text += "; ...";
    }
    return text;
}

// Means per sampled frame; with no samples every value prints as 0.
void printCosts(const char* title, const Costs& costs, int samples) {
    std::printf("%s (mean of %d sampled frames):", title, samples);
    for (size_t i = 0; i < costs.names.size(); ++i) {
        std::printf("%s %s %.2f", i == 0 ? "" : ";", costs.names[i].c_str(),
                    samples > 0 ? costs.ms[i] / samples : 0.0);
    }
    std::printf("\n");
}

} // namespace

int runSceneBenchmark(const char* program, const char* fixedScene, int argc, char** argv) {
    BenchOptions options;
    if (!parseBenchOptions(program, fixedScene, argc, argv, options)) {
        return 2;
    }
    SceneId id = SceneId::Logo;
    // The name was already checked by parseBenchOptions, so the result is not tested again.
    sceneIdFromName(options.scene, id);
    const SceneScheduleEntry& entry = scheduleEntry(id);
    // The savings are made global before the window and buffer are created.
    pipelineSavings = options.savings.savings;
    RenderTarget& target = renderTarget;
    if (!openSceneWindow(options, target)) {
        std::fprintf(stderr, "%s: no GL window or offscreen buffer (%s)\n", program,
                     options.window ? "--window needs a display, e.g. xvfb-run -s '-screen 0 "
                                      "1024x768x24'"
                                    : "offscreen video driver");
        return 1;
    }
    if (chdir(TV_RUN_DIR) != 0) {
        std::fprintf(stderr, "%s: no run directory %s\n", program, TV_RUN_DIR);
        return 1;
    }
    DemoContext& ctx = demoContext;
    ctx.renderTargetMode = 2;
    setOptimalEffectOptions();
    ctx.loadFilmTexture();
    buildScenes(ctx, kPreviewRunMode, nullptr, id);
    Scene* scene = scheduledScene(id);
    if (scene == nullptr) {
        std::fprintf(stderr, "%s: the %s scene is not built\n", program, entry.name);
        return 2;
    }
    // With the virtual clock the music does not play on its own; each frame sets its time, and the
    // spectrum is read at that presentation time.
    musicPlayer.virtualClock = true;
    musicInit();

    printLoad("before");
    std::fflush(stdout);
    // Starts with the one open window; a record is added whenever a window closes, and the last
    // one is still open when the loop ends.
    std::vector<WindowRecord> windows(1);
    FrameInputs inputs;
    double presentation = entry.firstActive;
    // With --seconds the run is clipped: firstActive 240, --seconds 10 and lastDrawn 300 end at
    // 250.
    const double end = options.seconds > 0.0
                           ? std::min(entry.lastDrawn, entry.firstActive + options.seconds)
                           : entry.lastDrawn;
    double step = 0.0;
    int frames = 0;
    int windowFrames = 0;
    double presentSeconds = 0.0;
    passObserver = observeReport;
    const auto runStart = BenchClock::now();
    const double cpuStart = processorSeconds();
    auto windowStart = runStart;
    windows.back().from = presentation;
    // Playing also stops as soon as the scene reports itself over, even before `end`.
    while (presentation <= end && scene->phase() != ScenePhase::Over) {
        const auto frameStart = BenchClock::now();
        // The first step is 0, so the first frame draws at firstActive; later steps are the
        // previous frame's wall time or the fixed step.
        presentation += step;
        musicSetVirtualTime(presentation);
        std::memcpy(inputs.spectrum, musicSpectrum(), sizeof inputs.spectrum);
        recorder.window = &windows.back();
        // Sampling hits frames sampleEvery - 1, 2 * sampleEvery - 1, ...: with 10, frames 9, 19,
        // 29.
        recorder.timing = frames % options.sampleEvery == options.sampleEvery - 1;
        recorder.lastMark = recorder.lastPassMark = frameStart;
        // A copy of the step is handed to render; whatever render leaves in it is not used.
        double passed = step;
        scene->render(&passed, target, ctx, &inputs);
        if (recorder.timing) {
            // Whatever ran after the scene's last pass report is booked as one more pass.
            observeReport("rest (grain, bars, fades)", false);
        }
        const auto presentStart = BenchClock::now();
        if (options.window) {
            PlatformEvent event;
            // Pending window events are drained and discarded before the swap.
            while (platformPollEvent(event)) {
            }
            platformSwapBuffers(benchWindow);
        } else {
            glFinish();
        }
        const double present = secondsSince(presentStart);
        presentSeconds += present;
        if (recorder.timing) {
            recorder.passes.add(options.window ? "present (swap)" : "present (finish)",
                                present * 1000.0);
            windows.back().sampled += 1;
            recorder.sampled += 1;
        }
        const double frameSeconds = secondsSince(frameStart);
        // The frame's wall time includes the present, so the next step covers the whole frame as
        // the program would see it.
        step = options.fixedStep > 0.0 ? options.fixedStep : frameSeconds;
        ++frames;
        ++windowFrames;
        windows.back().to = presentation;
        const double windowSeconds = secondsSince(windowStart);
        // A window closes on wall time, not presentation time; the next one starts at the same
        // presentation time, so neighbouring windows share their boundary.
        if (windowSeconds >= 1.0) {
            windows.back().fps = windowFrames / windowSeconds;
            windows.emplace_back();
            windows.back().from = presentation;
            windowFrames = 0;
            windowStart = BenchClock::now();
        }
    }
    passObserver = nullptr;
    const double total = secondsSince(runStart);
    const double cpu = processorSeconds() - cpuStart;
    windows.pop_back(); // the unfinished last window

    std::vector<double> fps;
    size_t worst = 0;
    // Strict '<' makes the first of equal slowest windows the worst.
    for (size_t i = 0; i < windows.size(); ++i) {
        fps.push_back(windows[i].fps);
        if (windows[i].fps < windows[worst].fps) {
            worst = i;
        }
    }
    const double start = entry.firstActive;
    std::printf("%s scene, 800 x 600, %s, savings '%s': presentation %.1f .. %.1f s (local 0 .. "
                "%.1f): %d frames in %.1f s wall\n",
                entry.name, options.window ? "in a window (buffer swap)" : "offscreen (glFinish)",
                options.savings.text.c_str(), start, presentation, presentation - start, frames,
                total);
    printLoad("after");
    std::printf("processor time per frame (all threads, llvmpipe's included): %.2f ms\n",
                frames > 0 ? cpu / frames * 1000.0 : 0.0);
    // Under one wall second no window closed, so only the header lines are printed.
    if (windows.empty()) {
        std::printf("fewer than one second played: no windows\n");
        return 0;
    }
    const WindowRecord& w = windows[worst];
    std::printf("fps over 1-second windows: median %.1f, worst %.1f at presentation %.1f .. %.1f "
                "s (local %.1f .. %.1f), %zu windows\n",
                medianOf(fps), w.fps, w.from, w.to, w.from - start, w.to - start, windows.size());
    std::vector<size_t> order(windows.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    // The five slowest windows; among equal rates the earlier one is listed first.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return windows[a].fps < windows[b].fps; });
    std::printf("slowest windows (fps, local time, what they draw with ms per sampled frame):\n");
    for (size_t k = 0; k < order.size() && k < 5; ++k) {
        const WindowRecord& s = windows[order[k]];
        std::printf("  %5.1f  %6.1f .. %6.1f  %s\n", s.fps, s.from - start, s.to - start,
                    describeItems(s, 8).c_str());
    }
    printCosts("ms per pass", recorder.passes, recorder.sampled);
    printCosts("ms per item", recorder.items, recorder.sampled);
    std::printf("frame end (%s, with the wait for the raster threads): %.2f ms per frame over "
                "all frames\n",
                options.window ? "buffer swap" : "glFinish",
                frames > 0 ? presentSeconds / frames * 1000.0 : 0.0);
    std::printf("fps by window (local time at its end):");
    for (const WindowRecord& r : windows) {
        std::printf(" %.0f@%.1f", r.fps, r.to - start);
    }
    std::printf("\n");
    // One line for tables (scripts/bench_scenes.sh).
    std::printf("| %s | %s | %.1f | %.1f | %.1f .. %.1f |\n", entry.name,
                options.window ? "window" : "offscreen", medianOf(fps), w.fps, w.from - start,
                w.to - start);
    return 0;
}
