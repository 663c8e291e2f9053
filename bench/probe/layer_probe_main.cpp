// The layer probe on the command line: plays one scene as a capture does and, at each time asked
// for, prints what leaving out each content item changes in the finished picture.
//
//   SDL_VIDEODRIVER=offscreen build/bench/layer_probe --scene water --at 243,250.5
//   SDL_VIDEODRIVER=offscreen build/bench/layer_probe --scene twirl --clock 21.5,21.9
//   SDL_VIDEODRIVER=offscreen build/bench/layer_probe --scene moon --all
#include "framework/demo_context.h"
#include "framework/scene_schedule.h"
#include "probe/layer_probe.h"
#include "render/render_target.h"
#include "support/scene_bench.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A printf format: its single %s takes sceneNameList(). Printed to stdout for --help and to
// stderr, with exit code 2, for a bad command line.
const char* const kUsage =
    "usage: layer_probe --scene NAME (--at T1,T2,... | --clock T1,T2,... | --all)\n"
    "                   [--items A,B,...] [--fps N] [--warm-up FRAMES] [--no-fast]\n"
    "\n"
    "Plays the scene from its start on the fixed step of a capture (60 frames per second) and\n"
    "at each time renders the frame whole and once with each content item left out, printing\n"
    "per item how many pixels of the finished picture change and by how many levels at most.\n"
    "\n"
    "  --scene NAME      one of %s\n"
    "  --at LIST         presentation times in seconds, as a capture names its frames\n"
    "  --clock LIST      times on the scene's own clock (the times of its choreography)\n"
    "  --all             one presentation time per second of the scene\n"
    "  --items LIST      leave out only these items (names as printed, comma-separated)\n"
    "  --fps N           the fixed step (default 60)\n"
    "  --warm-up FRAMES  whole frames before each probed one (default 30); the frames before\n"
    "                    them are stepped fast (drawn into a 1 x 1 framebuffer)\n"
    "  --no-fast         render every frame whole\n"
    "  --save DIR        also write each probed frame (whole) as DIR/probe-TIME.ppm\n";

// Splits at commas and requires each word to parse whole with strtod: "243,250.5" gives 243 and
// 250.5. An empty word (",1" or "1,,2") fails; a trailing comma ends the loop early, so "1," is
// accepted. Returns false when nothing was read.
bool parseTimes(const std::string& list, std::vector<double>& out) {
    size_t begin = 0;
    while (begin < list.size()) {
        size_t end = list.find(',', begin);
        end = end == std::string::npos ? list.size() : end;
        char* stop = nullptr;
        const std::string word = list.substr(begin, end - begin);
        const double value = std::strtod(word.c_str(), &stop);
        // The check on `stop` rejects trailing text such as "2s".
        if (word.empty() || *stop != '\0') {
            return false;
        }
        out.push_back(value);
        begin = end + 1;
    }
    return !out.empty();
}

// Binary PPM, top row first.
bool savePicture(const std::string& path, const std::vector<uint8_t>& rgb) {
    // Needs kScreenWidth * kScreenHeight * 3 bytes; rows go out from the last in the buffer to the
    // first, so buffer row 0 lands at the bottom of the image.
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "layer_probe: cannot write %s\n", path.c_str());
        return false;
    }
    std::fprintf(file, "P6\n%d %d\n255\n", kScreenWidth, kScreenHeight);
    bool ok = true;
    for (int y = kScreenHeight - 1; y >= 0 && ok; --y) {
        const size_t row = static_cast<size_t>(y) * kScreenWidth * 3;
        ok = std::fwrite(&rgb[row], 1, kScreenWidth * 3, file) == size_t(kScreenWidth) * 3;
    }
    // fclose is checked too, because buffered bytes may only fail to reach the file when it
    // closes.
    return std::fclose(file) == 0 && ok;
}

} // namespace

int main(int argc, char** argv) {
    std::string sceneName;
    std::vector<double> times;
    ProbeClock clock = ProbeClock::Presentation;
    bool all = false;
    LayerProbeOptions options;
    std::string saveDir;
    std::vector<std::string> items;
    bool ok = true;
    // Parsing stops at the first bad argument; an option that needs a value but comes last falls
    // to the final else.
    for (int i = 1; i < argc && ok; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--scene" && hasValue) {
            sceneName = argv[++i];
        } else if ((a == "--at" || a == "--clock") && hasValue) {
            clock = a == "--at" ? ProbeClock::Presentation : ProbeClock::Scene;
            // Only one time list is taken: a second --at or --clock fails because `times` is
            // already filled.
            ok = times.empty() && parseTimes(argv[++i], times);
        } else if (a == "--all") {
            all = true;
        } else if (a == "--fps" && hasValue) {
            // atof and atoi give 0 for text that is not a number; a zero fps is rejected below,
            // while a zero warm-up passes.
            options.fps = std::atof(argv[++i]);
        } else if (a == "--warm-up" && hasValue) {
            options.warmUpFrames = std::atoi(argv[++i]);
        } else if (a == "--items" && hasValue) {
            std::stringstream list(argv[++i]);
            // Empty names from "A,,B" are kept as empty strings.
            for (std::string name; std::getline(list, name, ',');) {
                items.push_back(name);
            }
        } else if (a == "--save" && hasValue) {
            saveDir = argv[++i];
        } else if (a == "--no-fast") {
            options.fastStepping = false;
        } else if (a == "--help" || a == "-h") {
            std::printf(kUsage, sceneNameList().c_str());
            return 0;
        } else {
            ok = false;
        }
    }
    SceneId id = SceneId::Logo;
    // Comparing times.empty() with !all demands exactly one of a time list or --all: giving both,
    // or neither, fails.
    if (!ok || !sceneIdFromName(sceneName, id) || (times.empty() == !all) || options.fps <= 0.0 ||
        options.warmUpFrames < 0) {
        std::fprintf(stderr, kUsage, sceneNameList().c_str());
        return 2;
    }
    const SceneScheduleEntry& entry = scheduleEntry(id);
    if (all) {
        // One time per whole second after the start: firstActive 240 and lastDrawn 243 give 241,
        // 242 and 243; the 1e-9 keeps the last one despite the accumulated additions.
        for (double t = entry.firstActive + 1.0; t <= entry.lastDrawn + 1e-9; t += 1.0) {
            times.push_back(t);
        }
    }
    // Ascending order before planning; duplicates are kept.
    std::sort(times.begin(), times.end());

    prepareLayerProbeProcess();
    if (!openBenchWindow()) {
        std::fprintf(stderr, "layer_probe: no GL window or offscreen buffer\n");
        return 1;
    }
    if (chdir(TV_RUN_DIR) != 0) {
        std::fprintf(stderr, "layer_probe: no run directory %s\n", TV_RUN_DIR);
        return 1;
    }
    LayerProbe probe;
    std::string error;
    if (!openLayerProbe(probe, demoContext, renderTarget, id, options, error)) {
        std::fprintf(stderr, "layer_probe: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s scene from presentation %.1f s, step 1/%g s\n", entry.name, entry.firstActive,
                options.fps);
    std::fflush(stdout);
    // The clock starts before planning, so the final total includes the planning time reported
    // separately.
    const BenchClock::time_point start = BenchClock::now();
    if (!planLayerProbe(probe, demoContext, times, clock, error)) {
        std::fprintf(stderr, "layer_probe: %s\n", error.c_str());
        return 1;
    }
    const double planned = secondsSince(start);
    int failures = 0;
    ProbedFrame frame;
    // Failures count frames that carry an error and pictures that could not be saved.
    while (probeNextFrame(probe, demoContext, frame, items)) {
        std::printf("\n%s", formatProbedFrame(frame, entry.firstActive).c_str());
        std::fflush(stdout);
        failures += frame.error.empty() ? 0 : 1;
        if (!saveDir.empty() && !frame.picture.empty()) {
            char name[64];
            // Three decimals of the requested time: 250.5 gives "/probe-250.500.ppm"; the slash is
            // part of the name, so DIR is given without one.
            std::snprintf(name, sizeof name, "/probe-%.3f.ppm", frame.requestedTime);
            failures += savePicture(saveDir + name, frame.picture) ? 0 : 1;
        }
    }
    std::printf("\n%lld frames (%lld stepped fast) in %.1f s, of which %.1f s to plan\n",
                static_cast<long long>(probe.frames), static_cast<long long>(probe.fastFrames),
                secondsSince(start), planned);
    // Exit code 1 if any frame failed or any picture was not written.
    return failures == 0 ? 0 : 1;
}
