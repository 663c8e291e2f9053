// Capture throughput: the same frames rendered with and without capture.
//
// Stand-in mode: the frame stands in for a presentation frame: lit geometry, a full-screen
// textured layer and a film-grain overlay that changes every frame (grain is the hardest content
// for PNG). Prints the frames per second of both runs and the extra cost of capturing.
//
//   SDL_VIDEODRIVER=offscreen build/bench/bench_capture [frames] [png|mp4]
//
// Presentation mode: the presentation itself, from the build's run directory, on the capture's
// fixed step. Two child processes start from the same state and render the same frames from
// presentation second T on (default: the start, or the scene's start), one of them also
// capturing them, as PNG frames or with --video into an MP4 file; loading and the frames before
// T are not timed. --scene NAME plays one scene alone, as the program's --scene does. Prints
// milliseconds per frame for drawing, reading back, waiting for the writer, the writer and the
// encoder, and how much of the capture's work ran while the renderer drew.
//
//   SDL_VIDEODRIVER=offscreen build/bench/bench_capture presentation [frames] [T] [--scene NAME]
//                                                       [--video]
#include "app/gl_window.h"
#include "app/settings.h"
#include "audio/music_player.h"
#include "driver/capture.h"
#include "driver/capture_run.h"
#include "driver/frame_driver.h"
#include "framework/scene_schedule.h"
#include "framework/scene_table.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

GLuint makeTexture(int size, uint32_t seed, bool grain) {
    std::vector<uint8_t> pixels(size_t(size) * size * 3);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            uint8_t* p = &pixels[(size_t(y) * size + x) * 3];
            seed = seed * 1664525u + 1013904223u;
            const uint8_t noise = uint8_t(seed >> 24);
            if (grain) {
                p[0] = p[1] = p[2] = uint8_t(200 + noise / 5);
            } else {
                p[0] = uint8_t(128 + 100 * std::sin(x * 0.02));
                p[1] = uint8_t(128 + 100 * std::cos(y * 0.03));
                p[2] = uint8_t((x ^ y) & 0xff);
            }
        }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, size, size, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return name;
}

void drawFrame(int frame, GLuint picture, GLuint grain) {
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0.1f, 0.1f, 0.2f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.8, 0.8, -0.6, 0.6, 1.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -6);
    glRotatef(float(frame), 0.3f, 1.0f, 0.0f);

    // Lit geometry: a tessellated sphere.
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, picture);
    const int rings = 64, segments = 128;
    for (int r = 0; r < rings; ++r) {
        glBegin(GL_TRIANGLE_STRIP);
        for (int s = 0; s <= segments; ++s)
            for (int k = 0; k < 2; ++k) {
                const double theta = M_PI * (r + k) / rings;
                const double phi = 2 * M_PI * s / segments;
                const float x = float(std::sin(theta) * std::cos(phi));
                const float y = float(std::cos(theta));
                const float z = float(std::sin(theta) * std::sin(phi));
                glNormal3f(x, y, z);
                glTexCoord2f(float(s) / segments, float(r + k) / rings);
                glVertex3f(2 * x, 2 * y, 2 * z);
            }
        glEnd();
    }
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);

    // Full-screen layers: the picture blended on top, then the grain, shifted every frame.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    auto quad = [](float u0, float v0) {
        glBegin(GL_QUADS);
        glTexCoord2f(u0, v0);
        glVertex2f(0, 0);
        glTexCoord2f(u0 + 0.78f, v0);
        glVertex2f(1, 0);
        glTexCoord2f(u0 + 0.78f, v0 + 0.59f);
        glVertex2f(1, 1);
        glTexCoord2f(u0, v0 + 0.59f);
        glVertex2f(0, 1);
        glEnd();
    };
    glBlendFunc(GL_ONE, GL_ONE);
    glColor3f(0.3f, 0.3f, 0.3f);
    quad(0, 0);
    glBindTexture(GL_TEXTURE_2D, grain);
    glBlendFunc(GL_ZERO, GL_SRC_COLOR);
    glColor3f(1, 1, 1);
    quad(float(frame * 37 % 101) / 101.0f * 0.2f, float(frame * 53 % 97) / 97.0f * 0.4f);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
}

// Processor seconds of the whole process, every thread (renderer's, PNG writer's) counted: on a
// shared, loaded machine this moves far less than the wall clock.
double processSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

double seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Where a presentation frame's time goes, per frame over the timed frames.
struct FrameCost {
    double wall = -1;      // seconds per frame
    double cpu = -1;       // processor seconds per frame of this process (every thread)
    double draw = 0;       // the renderer drawing the frame, up to the last pixel (glFinish)
    double readBack = 0;   // copying the finished frame out of GL
    double handOff = 0;    // waiting for room in the writer's queue
    double writerCpu = 0;  // the writer thread's processor time (PNG encoding or pipe writes)
    double encoderCpu = 0; // ffmpeg's processor time (video only)
    double bytes = 0;      // bytes written per frame
};

// One presentation frame on the fixed step, read back and queued when capturing. `draw` adds
// the time the frame took to draw: read-back and the rest are timed by the capture itself.
bool presentationFrame(CaptureSink* sink, double& draw) {
    captureBeforeFrame(presentationTime);
    const double start = seconds();
    runFrame();
    glFinish(); // what the read-back waits for anyway
    draw += seconds() - start;
    if (sink != nullptr) {
        std::string error;
        if (captureAfterFrame(*sink, presentationTime, kWidth, kHeight, error) ==
            CaptureStep::Failed) {
            std::fprintf(stderr, "bench_capture: %s\n", error.c_str());
            return false;
        }
    }
    platformSwapBuffers(glWindow());
    return true;
}

uintmax_t bytesIn(const std::filesystem::path& folder) {
    uintmax_t bytes = 0;
    std::error_code missing;
    for (const auto& entry : std::filesystem::directory_iterator(folder, missing)) {
        bytes += entry.file_size();
    }
    return bytes;
}

struct PresentationRun {
    int frames = 120;
    double from = -1;     // presentation second of the first timed frame; -1: the scene's start
    bool preview = false; // one scene alone, as --scene NAME plays it
    SceneId scene = SceneId::Logo;
    bool video = false; // capture into an MP4 file instead of PNG frames
};

// Cost per frame over `run.frames` frames from presentation second `run.from`; negative wall on
// failure. The frames before `from` are drawn first and not timed.
FrameCost timePresentation(bool capture, const PresentationRun& run,
                           const std::filesystem::path& folder) {
    const FrameCost failed;
    if (::chdir(TV_RUN_DIR) != 0) {
        return failed;
    }
    applyReleaseOverride(demoSettings);
    if (run.preview) {
        demoSettings.runMode = kPreviewRunMode;
        demoSettings.previewScene = run.scene;
    }
    demoSettings.musicEnabled = std::filesystem::exists(kMusicFile);
    CaptureOptions options;
    std::filesystem::create_directories(folder);
    options.path = run.video ? (folder / "bench.mp4").string() : folder.string() + "/";
    options.from = run.from;
    CaptureSink sink;
    std::string error;
    if (capture) {
        if (!captureBeginRun(sink, options, error)) {
            std::fprintf(stderr, "bench_capture: %s\n", error.c_str());
            return failed;
        }
    } else {
        captureUseFixedClock(options.fps);
        musicPlayer.virtualClock = true;
    }
    frameDriverServices.readCursor = captureCursorPosition;
    if (!createGlWindow(kWindowTitle, kWidth, kHeight, kWindowBits, false)) {
        return failed;
    }
    CaptureSink* target = capture ? &sink : nullptr;
    double draw = 0;
    // Up to the frame before `from`: the timed frames are the ones a capture from there writes.
    while (presentationTime + 1.5 / options.fps < run.from) {
        if (!presentationFrame(target, draw)) {
            return failed;
        }
    }
    draw = 0;
    const double start = seconds();
    const double startCpu = processSeconds();
    for (int i = 0; i < run.frames; ++i) {
        if (!presentationFrame(target, draw)) {
            return failed;
        }
    }
    if (capture) {
        activeCapture = nullptr;
        if (!captureFinish(sink, nullptr, 0, kMusicRate, error)) { // every frame written
            std::fprintf(stderr, "bench_capture: %s\n", error.c_str());
            return failed;
        }
    }
    const double frames = run.frames;
    FrameCost cost;
    cost.wall = (seconds() - start) / frames;
    cost.cpu = (processSeconds() - startCpu) / frames;
    cost.draw = draw / frames;
    cost.readBack = sink.times.readBack / frames;
    cost.handOff = sink.times.handOff / frames;
    cost.writerCpu = sink.times.writerCpu / frames;
    cost.encoderCpu = sink.times.encoderCpu / frames;
    cost.bytes = double(bytesIn(folder)) / frames;
    return cost;
}

// Runs timePresentation in a child process, so that both runs start from the same state.
FrameCost timePresentationInChild(bool capture, const PresentationRun& run,
                                  const std::filesystem::path& folder) {
    int fds[2];
    if (::pipe(fds) != 0) {
        return FrameCost();
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        const FrameCost perFrame = timePresentation(capture, run, folder);
        if (::write(fds[1], &perFrame, sizeof perFrame) != sizeof perFrame) {
            _exit(1);
        }
        _exit(0);
    }
    ::close(fds[1]);
    FrameCost perFrame;
    if (child < 0 || ::read(fds[0], &perFrame, sizeof perFrame) != sizeof perFrame) {
        perFrame = FrameCost();
    }
    ::close(fds[0]);
    if (child > 0) {
        ::waitpid(child, nullptr, 0);
    }
    return perFrame;
}

void printLoad(const char* when) {
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3) {
        std::printf("load average %s: %.2f %.2f %.2f\n", when, load[0], load[1], load[2]);
    }
}

int benchPresentation(const PresentationRun& run) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tv_bench_capture_" + std::to_string(getpid()));
    printLoad("before");
    const FrameCost plain = timePresentationInChild(false, run, folder / "plain");
    const FrameCost captured = timePresentationInChild(true, run, folder / "captured");
    std::error_code missing;
    std::filesystem::remove_all(folder, missing);
    if (plain.wall <= 0 || captured.wall <= 0) {
        std::fprintf(stderr, "bench_capture: the presentation could not run\n");
        return 1;
    }
    const char* kind = run.video ? "MP4" : "PNG";
    std::printf("presentation frames: %d from %.2f s%s%s at %dx%d, captured as %s\n", run.frames,
                run.from, run.preview ? ", scene " : "",
                run.preview ? scheduleEntry(run.scene).name : "", kWidth, kHeight, kind);
    std::printf("render only:          %7.1f fps (%.2f ms/frame, %.2f ms processor)\n",
                1 / plain.wall, plain.wall * 1e3, plain.cpu * 1e3);
    const double captureCpu = captured.cpu + captured.encoderCpu;
    std::printf("render + %s capture: %7.1f fps (%.2f ms/frame, %.2f ms processor with the "
                "encoder), %.0f KiB/frame\n",
                kind, 1 / captured.wall, captured.wall * 1e3, captureCpu * 1e3,
                captured.bytes / 1024);
    std::printf("ms per frame: draw %.2f, read-back %.2f, waiting for the writer %.2f (the "
                "renderer's thread); writer %.2f, encoder %.2f (processor)\n",
                captured.draw * 1e3, captured.readBack * 1e3, captured.handOff * 1e3,
                captured.writerCpu * 1e3, captured.encoderCpu * 1e3);
    // Work the capture adds, against the wall-clock time it adds: what is left over ran while
    // the renderer drew.
    // (On a loaded machine the two runs scatter more than the capture adds; then the figure
    // is the scatter's.)
    const double work = captured.readBack + captured.writerCpu + captured.encoderCpu;
    const double added = captured.wall - plain.wall;
    const double hidden = std::clamp(work - added, 0.0, work);
    std::printf("overlap: the capture's %.2f ms of work a frame add %.2f ms to the frame: %.2f ms "
                "(%.0f %%) ran while the renderer drew\n",
                work * 1e3, added * 1e3, hidden * 1e3, work > 0 ? hidden / work * 100 : 0.0);
    std::printf("capture costs %.1f %% more per frame (%.1f %% more processor time)\n",
                (captured.wall / plain.wall - 1) * 100, (captureCpu / plain.cpu - 1) * 100);
    printLoad("after");
    return 0;
}

// presentation [frames] [T] [--scene NAME] [--video]
int presentationMain(int argc, char** argv) {
    PresentationRun run;
    int positional = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--scene" && i + 1 < argc) {
            run.preview = true;
            if (!sceneIdFromName(argv[++i], run.scene)) {
                std::fprintf(stderr, "bench_capture: --scene needs one of %s\n",
                             sceneNameList().c_str());
                return 2;
            }
        } else if (arg == "--video") {
            run.video = true;
        } else if (positional == 0) {
            run.frames = std::max(1, std::atoi(arg.c_str()));
            ++positional;
        } else if (positional == 1) {
            run.from = std::max(0.0, std::atof(arg.c_str()));
            ++positional;
        } else {
            std::fprintf(stderr, "bench_capture: unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    if (run.from < 0) {
        run.from = run.preview ? scheduleEntry(run.scene).firstActive : 0.0;
    }
    return benchPresentation(run);
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "presentation") {
        return presentationMain(argc, argv);
    }
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 120;
    const bool video = argc > 2 && std::string(argv[2]) == "mp4";
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bench_capture: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* window =
        SDL_CreateWindow("bench_capture", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "bench_capture: %s\n", SDL_GetError());
        return 1;
    }
    const GLuint picture = makeTexture(1024, 7, false);
    const GLuint grain = makeTexture(1024, 11, true);

    // Warm up the driver's caches, then the plain run.
    for (int i = 0; i < 10; ++i) {
        drawFrame(i, picture, grain);
        SDL_GL_SwapWindow(window);
    }
    glFinish();
    double start = seconds();
    for (int i = 0; i < frames; ++i) {
        drawFrame(i, picture, grain);
        glFinish(); // what the read-back waits for anyway
        SDL_GL_SwapWindow(window);
    }
    const double plain = (seconds() - start) / frames;

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tv_bench_capture_" + std::to_string(getpid()));
    CaptureOptions options;
    options.path = folder.string() + "/";
    if (video) {
        std::filesystem::create_directories(folder);
        options.path = (folder / "bench.mp4").string();
    }
    options.fps = 60;
    CaptureSink sink;
    std::string error;
    if (!captureOpen(sink, options, double(frames) / options.fps, error)) {
        std::fprintf(stderr, "bench_capture: %s\n", error.c_str());
        return 1;
    }
    start = seconds();
    for (int i = 0; i < frames; ++i) {
        drawFrame(i, picture, grain);
        if (captureAfterFrame(sink, double(i + 1) / options.fps, kWidth, kHeight, error) ==
            CaptureStep::Failed) {
            std::fprintf(stderr, "bench_capture: %s\n", error.c_str());
            return 1;
        }
        SDL_GL_SwapWindow(window);
    }
    if (!captureFinish(sink, nullptr, 0, 44100, error)) {
        std::fprintf(stderr, "bench_capture: %s\n", error.c_str());
        return 1;
    }
    const double captured = (seconds() - start) / frames;
    uintmax_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        bytes += entry.file_size();
    std::filesystem::remove_all(folder);

    // The PNG encoder alone, on one frame's pixels.
    std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    std::vector<uint8_t> png;
    start = seconds();
    for (int i = 0; i < 20; ++i)
        encodePng(rgb.data(), kWidth, kHeight, png);
    const double encode = (seconds() - start) / 20;

    std::printf("frames: %d at %dx%d\n", frames, kWidth, kHeight);
    std::printf("render only:          %7.1f fps (%.2f ms/frame)\n", 1 / plain, plain * 1e3);
    std::printf("render + %s capture: %7.1f fps (%.2f ms/frame), %.0f KiB/frame\n",
                video ? "MP4" : "PNG", 1 / captured, captured * 1e3, double(bytes) / frames / 1024);
    std::printf("PNG encode alone:     %7.2f ms/frame\n", encode * 1e3);
    std::printf("capture costs %.1f %% more per frame\n", (captured / plain - 1) * 100);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
