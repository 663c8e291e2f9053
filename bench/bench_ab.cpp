// One scene on a fixed step, alternating baseline and variant frames of the frame pipeline in one
// run, so that what a saving gains shows on a loaded, noisy machine: frames go A B B A A B B A
// ... (A baseline, B variant), neighbouring frames show nearly the same picture, and machine
// drift hits both sides alike. glFinish ends every pass, so the figures are rendering time.
//
// Prints milliseconds per frame by stretch of the scene (baseline, variant, the saving with twice
// its standard error over the frame pairs) and by pass (scene pass, glow steps, window composite,
// grain and bars); with --items also by content item where the scene reports its items, and with
// --pixels also how many fragments each piece rasterised (in 800 x 600 screens per frame).
//
// Baseline and variant are sets of pipeline savings:
//   skip       draws that change no pixel are not sent
//   strip      the wavy strip in one pass
//   composite  composite layers merged into one pass
//   stencil    depth clears clear stencil too
//   region     clears only where the pass draws
//   storage    the offscreen buffer's storage 800 x 600 instead of 1024 x 1024
//   trim       quads of measured textures cut to where the texture adds anything
//   fog        a billboard's black fog folded into its colour
//   final      composite layers, film grain and the layers after it in one pass
//   all, none  every saving, no saving
// e.g. --baseline all,-strip --variant all: what the strip gains within the full pipeline.
//
//   SDL_VIDEODRIVER=offscreen build/bench/bench_ab [--scene logo] [--fps 15] [--from S] [--to S]
//       [--stretch 5] [--baseline none] [--variant all] [--items] [--pixels] [--cpu]
// --cpu measures processor time (all threads) instead of wall time: on a loaded machine it shows
// the work a piece costs where the wall clock mostly shows the load.
#include "audio/music_player.h"
#include "framework/demo_context.h"
#include "framework/frame_inputs.h"
#include "framework/scene.h"
#include "framework/scene_schedule.h"
#include "framework/scene_table.h"
#include "platform/platform.h"
#include "render/effects.h"
#include "render/pipeline_savings.h"
#include "render/render_target.h"
#include "support/scene_bench.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds on the wall clock, or with --cpu of this process's processor time (llvmpipe's
// threads included), which a loaded machine disturbs much less.
bool processorClock = false;

double nowMs() {
    if (processorClock) {
        return processorSeconds() * 1000.0;
    }
    return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

// Milliseconds spent per named piece of one frame, in the order the pieces first appeared.
// With --pixels also the fragments each piece rasterised (that passed the fragment tests).
struct Pieces {
    std::vector<std::string> names;
    std::vector<double> ms;
    std::vector<double> pixels;
    void add(const std::string& name, double value, double fragments = 0.0) {
        auto it = std::find(names.begin(), names.end(), name);
        if (it == names.end()) {
            names.push_back(name);
            ms.push_back(value);
            pixels.push_back(fragments);
        } else {
            ms[static_cast<size_t>(it - names.begin())] += value;
            pixels[static_cast<size_t>(it - names.begin())] += fragments;
        }
    }
};

bool recordItems = false;
bool countPixels = false;
GLuint fragmentQuery = 0;
bool queryRunning = false;
double lastMark = 0.0;
Pieces* framePieces = nullptr;

double sinceLastMark() {
    glFinish();
    const double now = nowMs();
    const double ms = now - lastMark;
    lastMark = now;
    return ms;
}

// Fragments since the last call, and a new count started.
double fragmentsSinceLastMark() {
    if (!countPixels) {
        return 0.0;
    }
    GLuint fragments = 0;
    if (queryRunning) {
        glEndQuery(GL_SAMPLES_PASSED);
        glGetQueryObjectuiv(fragmentQuery, GL_QUERY_RESULT, &fragments);
    }
    glBeginQuery(GL_SAMPLES_PASSED, fragmentQuery);
    queryRunning = true;
    return fragments;
}

void observe(const char* name, bool item) {
    if (framePieces == nullptr || (item && !recordItems)) {
        return;
    }
    const double ms = sinceLastMark();
    framePieces->add(item ? std::string("  ") + name : std::string(name), ms,
                     fragmentsSinceLastMark());
}

struct Totals {
    int frames = 0;
    double ms = 0.0;
    Pieces pieces;
};

struct Stretch {
    Totals side[2];
    std::vector<double> pairSavings; // baseline minus variant, per A/B pair of neighbours
};

bool openWindow(RenderTarget& small, RenderTarget& big) {
    if (std::getenv("SDL_VIDEODRIVER") == nullptr) {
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
    return tryCreateOffscreenBuffer(big, kOffscreenSize, kOffscreenSize) &&
           tryCreateOffscreenBuffer(small);
}

void printPieces(const char* title, const Totals& a, const Totals& b) {
    std::printf("\n%-26s %12s %12s %12s%s\n", title, "baseline ms", "variant ms", "saved ms",
                countPixels ? "   screens A   screens B" : "");
    Pieces all = a.pieces;
    for (const std::string& name : b.pieces.names) {
        all.add(name, 0.0);
    }
    for (const std::string& name : all.names) {
        auto per = [&](const Totals& t) {
            auto it = std::find(t.pieces.names.begin(), t.pieces.names.end(), name);
            return it == t.pieces.names.end() || t.frames == 0
                       ? 0.0
                       : t.pieces.ms[static_cast<size_t>(it - t.pieces.names.begin())] / t.frames;
        };
        std::printf("%-26s %12.2f %12.2f %12.2f", name.c_str(), per(a), per(b), per(a) - per(b));
        if (countPixels) {
            // Fragments per frame in 800 x 600 screens.
            auto screens = [&](const Totals& t) {
                auto it = std::find(t.pieces.names.begin(), t.pieces.names.end(), name);
                return it == t.pieces.names.end() || t.frames == 0
                           ? 0.0
                           : t.pieces.pixels[static_cast<size_t>(it - t.pieces.names.begin())] /
                                 t.frames / (800.0 * 600.0);
            };
            std::printf(" %11.2f %11.2f", screens(a), screens(b));
        }
        std::printf("\n");
    }
}

double meanOf(const std::vector<double>& v) {
    double sum = 0.0;
    for (double x : v) {
        sum += x;
    }
    return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
}

double twoStandardErrors(const std::vector<double>& v) {
    if (v.size() < 2) {
        return 0.0;
    }
    const double mean = meanOf(v);
    double squares = 0.0;
    for (double x : v) {
        squares += (x - mean) * (x - mean);
    }
    return 2.0 *
           std::sqrt(squares / static_cast<double>(v.size() - 1) / static_cast<double>(v.size()));
}

} // namespace

int main(int argc, char** argv) {
    std::string sceneName = "logo";
    double fps = 15.0;
    double from = -1.0;
    double to = -1.0;
    double stretchSeconds = 5.0;
    std::string baselineText = "none";
    std::string variantText = "all";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--scene" && hasValue) {
            sceneName = argv[++i];
        } else if (a == "--fps" && hasValue) {
            fps = std::atof(argv[++i]);
        } else if (a == "--from" && hasValue) {
            from = std::atof(argv[++i]);
        } else if (a == "--to" && hasValue) {
            to = std::atof(argv[++i]);
        } else if (a == "--stretch" && hasValue) {
            stretchSeconds = std::atof(argv[++i]);
        } else if (a == "--baseline" && hasValue) {
            baselineText = argv[++i];
        } else if (a == "--variant" && hasValue) {
            variantText = argv[++i];
        } else if (a == "--items") {
            recordItems = true;
        } else if (a == "--cpu") {
            processorClock = true;
        } else if (a == "--pixels") {
            recordItems = true;
            countPixels = true;
        } else {
            std::fprintf(stderr, "usage: bench_ab [--scene NAME] [--fps N] [--from S] [--to S] "
                                 "[--stretch S] [--baseline LIST] [--variant LIST] [--items] "
                                 "[--pixels] [--cpu]\n");
            return 2;
        }
    }
    SceneId id = SceneId::Logo;
    SavingsSetup setups[2];
    if (!sceneIdFromName(sceneName, id) || fps <= 0.0 || stretchSeconds <= 0.0 ||
        !parseSavings(baselineText, setups[0]) || !parseSavings(variantText, setups[1])) {
        std::fprintf(stderr, "bench_ab: a bad option (scenes: %s)\n", sceneNameList().c_str());
        return 2;
    }
    const SceneScheduleEntry& entry = scheduleEntry(id);
    from = from < 0.0 ? entry.firstActive : from;
    to = to < 0.0 ? entry.lastDrawn : to;

    RenderTarget small;
    RenderTarget big;
    if (!openWindow(small, big)) {
        std::fprintf(stderr, "bench_ab: no GL window or offscreen buffer\n");
        return 1;
    }
    if (chdir(TV_RUN_DIR) != 0) {
        std::fprintf(stderr, "bench_ab: no run directory %s\n", TV_RUN_DIR);
        return 1;
    }
    DemoContext& ctx = demoContext;
    ctx.renderTargetMode = 2;
    setOptimalEffectOptions();
    ctx.loadFilmTexture();
    buildScenes(ctx, kPreviewRunMode, nullptr, id); // as a preview of the scene builds it
    Scene* scene = scheduledScene(id);
    if (scene == nullptr) {
        std::fprintf(stderr, "bench_ab: the %s scene is not built yet\n", entry.name);
        return 2;
    }
    musicPlayer.virtualClock = true;
    musicInit();

    std::map<int, Stretch> stretches;
    Totals whole[2];
    FrameInputs inputs;
    const double step = 1.0 / fps;
    double previousMs = 0.0;
    if (countPixels) {
        glGenQueries(1, &fragmentQuery);
    }
    passObserver = observe;
    std::printf("%s scene, fixed step 1/%g s, presentation %.1f .. %.1f s, frames alternating "
                "A B B A (A baseline '%s', B variant '%s')\n",
                entry.name, fps, from, to, setups[0].text.c_str(), setups[1].text.c_str());
    std::fflush(stdout);
    for (int frame = 0;; ++frame) {
        const double presentation = entry.firstActive + frame * step;
        if (presentation > to) {
            break;
        }
        musicSetVirtualTime(presentation);
        std::memcpy(inputs.spectrum, musicSpectrum(), sizeof inputs.spectrum);
        const int side = (frame % 4 == 0 || frame % 4 == 3) ? 0 : 1;
        pipelineSavings = setups[side].savings;
        RenderTarget& target = setups[side].bigStorage ? big : small;
        Pieces pieces;
        framePieces = presentation >= from ? &pieces : nullptr;
        glFinish();
        fragmentsSinceLastMark();
        const double start = nowMs();
        lastMark = start;
        double passed = step;
        scene->render(&passed, target, ctx, &inputs);
        const double rest = sinceLastMark();
        const double restFragments = fragmentsSinceLastMark();
        const double ms = nowMs() - start;
        if (framePieces == nullptr) {
            continue;
        }
        pieces.add("grain, bars (rest)", rest, restFragments);
        Stretch& stretch = stretches[static_cast<int>(std::floor(presentation / stretchSeconds))];
        for (Totals* t : {&stretch.side[side], &whole[side]}) {
            t->frames += 1;
            t->ms += ms;
            for (size_t i = 0; i < pieces.names.size(); ++i) {
                t->pieces.add(pieces.names[i], pieces.ms[i], pieces.pixels[i]);
            }
        }
        // Pairs of neighbours: frames 0 and 1, 3 and 2 of every four.
        if (frame % 4 == 1) {
            stretch.pairSavings.push_back(previousMs - ms);
        } else if (frame % 4 == 3) {
            stretch.pairSavings.push_back(ms - previousMs);
        }
        previousMs = ms;
    }
    passObserver = nullptr;
    if (queryRunning) {
        glEndQuery(GL_SAMPLES_PASSED);
    }

    std::printf("\n%-14s %7s %12s %12s %18s\n", "stretch (s)", "frames", "baseline ms",
                "variant ms", "saved ms (2 SE)");
    std::vector<double> allPairs;
    for (const auto& [index, s] : stretches) {
        const double a = s.side[0].frames ? s.side[0].ms / s.side[0].frames : 0.0;
        const double b = s.side[1].frames ? s.side[1].ms / s.side[1].frames : 0.0;
        std::printf("%5.1f - %5.1f  %7d %12.2f %12.2f %10.2f (%5.2f)\n", index * stretchSeconds,
                    (index + 1) * stretchSeconds, s.side[0].frames + s.side[1].frames, a, b,
                    meanOf(s.pairSavings), twoStandardErrors(s.pairSavings));
        allPairs.insert(allPairs.end(), s.pairSavings.begin(), s.pairSavings.end());
    }
    const double a = whole[0].frames ? whole[0].ms / whole[0].frames : 0.0;
    const double b = whole[1].frames ? whole[1].ms / whole[1].frames : 0.0;
    std::printf("%-14s %7d %12.2f %12.2f %10.2f (%5.2f)\n", "whole run",
                whole[0].frames + whole[1].frames, a, b, meanOf(allPairs),
                twoStandardErrors(allPairs));
    std::printf("frames per second: baseline %.1f, variant %.1f\n", a > 0 ? 1000.0 / a : 0.0,
                b > 0 ? 1000.0 / b : 0.0);
    printPieces("by pass (whole run)", whole[0], whole[1]);
    return 0;
}
