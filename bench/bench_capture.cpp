// Capture throughput: the same frames rendered with and without capture into PNG files.
//
// Stand-in mode: the frame stands in for a presentation frame: lit geometry, a full-screen
// textured layer and a film-grain overlay that changes every frame (grain is the hardest content
// for PNG). Prints the frames per second of both runs and the extra cost of capturing.
//
//   SDL_VIDEODRIVER=offscreen build/bench/bench_capture [frames] [png|mp4]
//
// Presentation mode: the presentation itself, from the build's run directory, on the capture's
// fixed step. Two child processes start from the same state and render the same frames from
// presentation second T on, one of them also capturing them; loading is not timed.
//
//   SDL_VIDEODRIVER=offscreen build/bench/bench_capture presentation [frames] [T]
#include "app/gl_window.h"
#include "app/settings.h"
#include "audio/music_player.h"
#include "driver/capture.h"
#include "driver/capture_run.h"
#include "driver/frame_driver.h"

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

// One presentation frame on the fixed step, read back and queued when capturing.
bool presentationFrame(CaptureSink* sink) {
    captureBeforeFrame(presentationTime);
    runFrame();
    if (sink != nullptr) {
        std::string error;
        if (captureAfterFrame(*sink, presentationTime, kWidth, kHeight, error) ==
            CaptureStep::Failed) {
            std::fprintf(stderr, "bench_capture: %s\n", error.c_str());
            return false;
        }
    } else {
        glFinish(); // what the read-back waits for anyway
    }
    platformSwapBuffers(glWindow());
    return true;
}

struct FrameCost {
    double wall = -1; // seconds per frame
    double cpu = -1;  // processor seconds per frame
};

// Cost per frame over `frames` frames from presentation second `from`; negative on failure.
FrameCost timePresentation(bool capture, int frames, double from, const std::string& folder) {
    const FrameCost failed;
    if (::chdir(TV_RUN_DIR) != 0) {
        return failed;
    }
    applyReleaseOverride(demoSettings);
    demoSettings.musicEnabled = std::filesystem::exists(kMusicFile);
    CaptureOptions options;
    options.path = folder + "/";
    options.from = from;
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
    // Up to the frame before `from`: the timed frames are the ones a capture from there writes.
    while (presentationTime + 1.5 / options.fps < from) {
        if (!presentationFrame(target)) {
            return failed;
        }
    }
    const double start = seconds();
    const double startCpu = processSeconds();
    for (int i = 0; i < frames; ++i) {
        if (!presentationFrame(target)) {
            return failed;
        }
    }
    if (capture) {
        activeCapture = nullptr;
        if (!captureFinish(sink, nullptr, 0, kMusicRate, error)) { // every frame on disk
            std::fprintf(stderr, "bench_capture: %s\n", error.c_str());
            return failed;
        }
    }
    FrameCost cost;
    cost.wall = (seconds() - start) / frames;
    cost.cpu = (processSeconds() - startCpu) / frames;
    return cost;
}

// Runs timePresentation in a child process, so that both runs start from the same state.
FrameCost timePresentationInChild(bool capture, int frames, double from,
                                  const std::string& folder) {
    int fds[2];
    if (::pipe(fds) != 0) {
        return FrameCost();
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        const FrameCost perFrame = timePresentation(capture, frames, from, folder);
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

int benchPresentation(int frames, double from) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tv_bench_capture_" + std::to_string(getpid()));
    const FrameCost plain = timePresentationInChild(false, frames, from, folder.string());
    const FrameCost captured = timePresentationInChild(true, frames, from, folder.string());
    uintmax_t bytes = 0;
    std::error_code missing;
    for (const auto& entry : std::filesystem::directory_iterator(folder, missing)) {
        bytes += entry.file_size();
    }
    std::filesystem::remove_all(folder, missing);
    if (plain.wall <= 0 || captured.wall <= 0) {
        std::fprintf(stderr, "bench_capture: the presentation could not run\n");
        return 1;
    }
    std::printf("presentation frames: %d from %.2f s at %dx%d\n", frames, from, kWidth, kHeight);
    std::printf("render only:          %7.1f fps (%.2f ms/frame, %.2f ms processor)\n",
                1 / plain.wall, plain.wall * 1e3, plain.cpu * 1e3);
    std::printf(
        "render + PNG capture: %7.1f fps (%.2f ms/frame, %.2f ms processor), %.0f KiB/frame\n",
        1 / captured.wall, captured.wall * 1e3, captured.cpu * 1e3, double(bytes) / frames / 1024);
    std::printf("capture costs %.1f %% more per frame (%.1f %% more processor time)\n",
                (captured.wall / plain.wall - 1) * 100, (captured.cpu / plain.cpu - 1) * 100);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "presentation") {
        const int frames = argc > 2 ? std::max(1, std::atoi(argv[2])) : 120;
        const double from = argc > 3 ? std::max(0.0, std::atof(argv[3])) : 0.0;
        return benchPresentation(frames, from);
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
