/*
 * Tests the capture path end to end: PNG encoding of bottom-up read-back frames, the per-time
 * decision to skip, read or finish set by --from and --to, option parsing, the fixed clock that
 * steps presentation and music by one frame, folder and ffmpeg video output with audio shaped by
 * frame volumes, read-back from an offscreen GL window, chapters from scene events, the frame
 * comparison tool, and names of intermediate files. CaptureTest gives each test a fresh temporary
 * folder. Its runCapture calls captureOpen, then captureFrameAction, captureTakeBuffer,
 * captureSubmitFrame and captureReportProgress per frame, then captureFinish, in the frame
 * driver's order. Video tests skip without ffmpeg and ffprobe and inspect their output with those
 * tools. Tests that switch the global clock source or the music player's virtual clock switch them
 * back before returning.
 */
#include "audio/music_player.h"
#include "driver/capture.h"
#include "driver/frame_clock.h"
#include "files/output_files.h"
#include "platform/audio.h"
#include "platform/frame_readback.h"

#include "support/ogg_tone.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <thread>

#include <pthread.h>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing file gives an empty vector; the tests use that as "no such frame".
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A frame with distinct rows and columns, bottom-up like a read-back.
std::vector<uint8_t> patternFrame(int width, int height, int seed) {
    // Values wrap modulo 256. For example, pixel (2, 1) with seed 1 gets R = 2·7+1 = 15, G = 13
    // and B = (2^1)+3 = 6.
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
            p[0] = uint8_t(x * 7 + seed);
            p[1] = uint8_t(y * 13);
            p[2] = uint8_t((x ^ y) + seed * 3);
        }
    return rgb;
}

// Decodes a PNG and checks it shows `bottomUp` with the top row first.
void expectPngShows(const std::vector<uint8_t>& png, const std::vector<uint8_t>& bottomUp,
                    int width, int height) {
    int w = 0, h = 0, channels = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(png.data(), int(png.size()), &w, &h, &channels, 3), stbi_image_free);
    ASSERT_TRUE(pixels) << stbi_failure_reason();
    ASSERT_EQ(w, width);
    ASSERT_EQ(h, height);
    const size_t row = size_t(width) * 3;
    for (int y = 0; y < height; ++y)
        ASSERT_EQ(0, std::memcmp(pixels.get() + y * row, &bottomUp[(height - 1 - y) * row], row))
            << "row " << y;
}

class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep folders apart between tests and processes.
        // `remove_all` first clears anything left by an earlier run with the same id.
        dir = fs::temp_directory_path() /
              ("tv_capture_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs a capture over the presentation times n / fps for n = 1..frames, as the fixed-step
    // frame driver would, with `frameAt` giving the picture for a frame number.
    int64_t runCapture(const CaptureOptions& options, int frames,
                       const std::function<std::vector<uint8_t>(int)>& frameAt, int width,
                       int height, const std::vector<int16_t>& pcm = {}) {
        // The sink lives only for this call; the return value is the number of frames it wrote.
        CaptureSink sink;
        std::string error;
        // The presentation length passed is frames / fps, for example 30 frames at 10 fps gives
        // 3.0 s.
        EXPECT_TRUE(captureOpen(sink, options, frames / double(options.fps), error)) << error;
        double t = 0.0;
        for (int n = 1; n <= frames; ++n) {
            // `t` is built by repeated addition, as the driver does, so it only approximates n /
            // fps.
            t += 1.0 / options.fps;
            const CaptureFrameAction action = captureFrameAction(sink, t);
            if (action == CaptureFrameAction::Finish)
                break;
            if (action == CaptureFrameAction::Read) {
                CaptureFrame frame = captureTakeBuffer(sink, width, height);
                // The taken buffer's pixels are replaced whole by frameAt's picture, which must be
                // width × height × 3 bytes.
                frame.rgb = frameAt(n);
                EXPECT_TRUE(captureSubmitFrame(sink, std::move(frame), t, error)) << error;
            }
            captureReportProgress(sink, t);
        }
        EXPECT_TRUE(captureFinish(sink, pcm.data(), pcm.size(), 44100, error)) << error;
        return sink.framesWritten;
    }

    fs::path dir;
};

TEST_F(CaptureTest, PngShowsTheFrameTopDownAndIsRepeatable) {
    // A 1 × 1 frame and odd sizes such as 5 × 3 give rows of 3 and 15 bytes, not multiples of 4.
    for (auto [w, h] : {std::pair{800, 600}, std::pair{5, 3}, std::pair{1, 1}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const std::vector<uint8_t> frame = patternFrame(w, h, 1);
        std::vector<uint8_t> first, second;
        encodePng(frame.data(), w, h, first);
        encodePng(frame.data(), w, h, second);
        // Encoding must be deterministic: identical frames must give identical bytes, or the byte
        // comparisons between capture runs would fail.
        EXPECT_EQ(first, second);
        expectPngShows(first, frame, w, h);
    }
}

// Grain-like noise does not compress: such a frame costs about its raw size, and still shows
// exactly.
TEST_F(CaptureTest, NoisyFrameStaysNearItsRawSizeAndShowsExactly) {
    const int w = 320, h = 200;
    std::vector<uint8_t> noise(size_t(w) * h * 3);
    uint32_t seed = 7;
    for (uint8_t& byte : noise) {
        // A linear congruential step; only the top byte is kept as the noise value.
        seed = seed * 1664525u + 1013904223u;
        byte = uint8_t(seed >> 24);
    }
    std::vector<uint8_t> png, smooth;
    encodePng(noise.data(), w, h, png);
    expectPngShows(png, noise, w, h);
    // Incompressible data may grow by at most 2 % over its raw size.
    EXPECT_LT(png.size(), noise.size() * 102 / 100);
    const std::vector<uint8_t> pattern = patternFrame(w, h, 1);
    encodePng(pattern.data(), w, h, smooth);
    expectPngShows(smooth, pattern, w, h);
    EXPECT_LT(smooth.size(), pattern.size() / 2); // compressible frames are still compressed
}

TEST_F(CaptureTest, FrameActionFollowsFromAndTo) {
    CaptureSink sink;
    sink.options.fps = 60;
    sink.options.from = 1.0;
    sink.options.to = 2.0;
    // Times as a sum of 1/60 steps reach 1.0 and 2.0 only approximately.
    double t = 0.0;
    int skipped = 0, read = 0, n = 0;
    for (; n < 1000; ++n) {
        t += 1.0 / 60;
        // The expected counts show how the bounds are compared: frame 60, whose summed time lies
        // near 1.0, is read, frame 120 near 2.0 is read, and frame 121 finishes.
        const CaptureFrameAction action = captureFrameAction(sink, t);
        if (action == CaptureFrameAction::Finish)
            break;
        (action == CaptureFrameAction::Skip ? skipped : read) += 1;
    }
    EXPECT_EQ(skipped, 59); // frames 1..59
    EXPECT_EQ(read, 61);    // frames 60..120, both ends included
    sink.options.to = -1.0;
    // A negative `to` means no end: even time 1e6 is read.
    EXPECT_EQ(captureFrameAction(sink, 1e6), CaptureFrameAction::Read);
}

TEST_F(CaptureTest, FixedClockStepsExactlyOneFrameAndMovesTheMusic) {
    // With the virtual music clock and a fixed 50 fps clock, each frame advances the clock by
    // exactly 0.02 s, and captureBeforeFrame sets the music to the frame's time.
    musicPlayer.virtualClock = true;
    captureUseFixedClock(50);
    clockRestart();
    double prevClock = clockElapsed();
    double t = 0.0;
    for (int frame = 1; frame <= 200; ++frame) {
        captureBeforeFrame(t);
        // Exact equality on doubles: the music position must be the very time handed in, not a
        // value recomputed from it.
        EXPECT_EQ(musicPosition(), t);
        // The frame driver's two readings: the step, then the reference for the next frame.
        const double step = clockElapsed() - prevClock;
        prevClock = clockElapsed();
        ASSERT_NEAR(step, 0.02, 1e-12) << "frame " << frame;
        t += step;
    }
    // 200 steps of 0.02 s give 4.0 s.
    EXPECT_NEAR(t, 4.0, 1e-9);
    // The default clock and real music clock are restored so that later tests run on real time.
    useDefaultClockSource();
    musicPlayer.virtualClock = false;
}

TEST_F(CaptureTest, ParsesAndChecksOptions) {
    struct Case {
        std::vector<const char*> args;
        bool ok;
        const char* message; // part of the error
    };
    // Rows worth noting: 29.97 and 0x10 are refused for --fps, inf and nan are refused as numbers,
    // 1e1 is accepted, a .avi target is refused, and --fps without --capture fails in validation.
    const Case cases[] = {
        {{"--capture", "out/", "--fps", "30", "--from", "1.5", "--to", "3"}, true, ""},
        {{"--capture", "film.mkv"}, true, ""},
        {{"--capture", "film.avi"}, false, "neither a folder"},
        {{"--capture"}, false, "--capture needs a value"},
        {{"--capture", "out/", "--fps", "0"}, false, "--fps"},
        {{"--capture", "out/", "--fps", "29.97"}, false, "--fps"},
        {{"--capture", "out/", "--from", "abc"}, false, "not a number"},
        {{"--capture", "out/", "--fps", "0x10"}, false, "not a number"},
        {{"--capture", "out/", "--to", "inf"}, false, "not a number"},
        {{"--capture", "out/", "--from", "nan"}, false, "not a number"},
        {{"--capture", "out/", "--to", "1e1"}, true, ""},
        {{"--capture", "out/", "--from", "-1"}, false, "negative"},
        {{"--capture", "out/", "--to", "-2"}, false, "negative"},
        {{"--capture", "out/", "--from", "5", "--to", "4"}, false, "before --from"},
        {{"--fps", "30"}, false, "need --capture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const std::vector<const char*>& argv = c.args;
        CaptureOptions options;
        std::string error;
        bool ok = true;
        // `i` is passed by reference, so a consumed option's value is skipped. The loop stops at
        // the first result other than Consumed.
        for (int i = 0; ok && i < int(argv.size()); ++i)
            ok = parseCaptureOption(options, int(argv.size()), argv.data(), i, error) ==
                 CaptureOptionParse::Consumed;
        ok = ok && validateCaptureOptions(options, error);
        EXPECT_EQ(ok, c.ok) << error;
        if (!c.ok) {
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
        }
    }
    int i = 0;
    const char* argv[] = {"--windowed"};
    CaptureOptions options;
    std::string error;
    // An option the capture code does not know returns NotCaptureOption, leaving it for the
    // caller's own parsing.
    EXPECT_EQ(parseCaptureOption(options, 1, argv, i, error), CaptureOptionParse::NotCaptureOption);
}

TEST_F(CaptureTest, FolderCapturesOfTheSameRangeAreByteIdentical) {
    const int w = 64, h = 48;
    auto frameAt = [&](int n) { return patternFrame(w, h, n); };
    CaptureOptions options;
    options.fps = 10;
    options.from = 0.5;
    options.to = 1.0;
    options.path = (dir / "a/").string();
    // From 0.5 to 1.0 at 10 fps, frames n = 5..10 are read: six files, numbered from frame-000000.
    EXPECT_EQ(runCapture(options, 30, frameAt, w, h), 6); // frames 5..10
    options.path = (dir / "b/").string();
    runCapture(options, 30, frameAt, w, h);

    for (int i = 0; i < 6; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06d.png", i);
        const std::vector<uint8_t> a = readFile(dir / "a" / name);
        ASSERT_FALSE(a.empty()) << name;
        EXPECT_EQ(a, readFile(dir / "b" / name)) << name;
        // File i holds the picture of frame n = 5 + i.
        expectPngShows(a, frameAt(5 + i), w, h);
    }
    EXPECT_FALSE(fs::exists(dir / "a" / "frame-000006.png"));
}

TEST_F(CaptureTest, FailuresAreReportedClearly) {
    CaptureOptions options;
    std::string error;
    {
        // A file where the folder should be.
        std::ofstream(dir / "taken") << "x";
        // A path ending in "/" asks for a folder, but a file already stands there.
        options.path = (dir / "taken/").string();
        CaptureSink sink;
        EXPECT_FALSE(captureOpen(sink, options, 1.0, error));
        EXPECT_NE(error.find((dir / "taken").string() + " is a file, not a folder"),
                  std::string::npos)
            << error;
    }
    {
        const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        // PATH points at the test's own folder, so ffmpeg cannot be found. It is restored before
        // any check, so a failing EXPECT cannot leave it changed.
        setenv("PATH", dir.c_str(), 1);
        options.path = (dir / "film.mp4").string();
        CaptureSink sink;
        const bool opened = captureOpen(sink, options, 1.0, error);
        setenv("PATH", savedPath.c_str(), 1);
        EXPECT_FALSE(opened);
        EXPECT_NE(error.find("ffmpeg was not found"), std::string::npos) << error;
    }
    {
        // The folder disappears under a running capture: the write error surfaces, at the latest
        // when the capture finishes.
        options.path = (dir / "gone/").string();
        CaptureSink sink;
        ASSERT_TRUE(captureOpen(sink, options, 1.0, error)) << error;
        // Frames are written by a worker thread, so the lost folder may surface at a later submit
        // or only at finish. The loop stops at the first failed submit, and captureFinish runs
        // only if every submit succeeded.
        fs::remove_all(dir / "gone");
        bool submitted = true;
        for (int n = 1; submitted && n <= 10; ++n) {
            CaptureFrame frame = captureTakeBuffer(sink, 4, 4);
            submitted = captureSubmitFrame(sink, std::move(frame), n * 0.1, error);
        }
        EXPECT_FALSE(submitted && captureFinish(sink, nullptr, 0, 44100, error));
        EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    }
    {
        // The presentation ended before any frame was read.
        options.path = (dir / "late/").string();
        // Starting at 100 s with a 1 s presentation, every time is skipped, and finishing with no
        // frame written is an error.
        options.from = 100.0;
        CaptureSink sink;
        ASSERT_TRUE(captureOpen(sink, options, 1.0, error)) << error;
        EXPECT_EQ(captureFrameAction(sink, 1.0), CaptureFrameAction::Skip);
        EXPECT_FALSE(captureFinish(sink, nullptr, 0, 44100, error));
        EXPECT_NE(error.find("no frame was captured"), std::string::npos) << error;
    }
}

bool haveFfmpeg() {
    // Both tools must run and exit with 0; the video tests need ffprobe as well as ffmpeg.
    return std::system("ffmpeg -version > /dev/null 2>&1") == 0 &&
           std::system("ffprobe -version > /dev/null 2>&1") == 0;
}

// Asks ffprobe for the chosen stream's entries as bare CSV. Trailing newline and comma characters
// are trimmed so that results compare as plain strings such as "video,80,60".
std::string probe(const fs::path& file, const char* stream, const char* entry) {
    const std::string command = std::string("ffprobe -v error -select_streams ") + stream +
                                " -show_entries stream=" + entry + " -of csv=p=0 '" +
                                file.string() + "'";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, p))
            out += buffer;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ','))
        out.pop_back();
    return out;
}

// Mean loudness of the audio in [start, start + length) seconds, in dB (about -91 for silence).
double meanVolumeDb(const std::string& file, double start, double length) {
    // `-ss` before `-i` seeks the input. volumedetect prints to stderr, which 2>&1 joins to the
    // captured output.
    const std::string command = "ffmpeg -v info -nostdin -ss " + std::to_string(start) + " -t " +
                                std::to_string(length) + " -i '" + file +
                                "' -vn -af volumedetect -f null - 2>&1";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, p))
            out += buffer;
        pclose(p);
    }
    const size_t at = out.find("mean_volume:");
    // 12 is the length of "mean_volume:". A missing line gives -1000, which fails any loudness
    // check.
    return at == std::string::npos ? -1000.0 : std::atof(out.c_str() + at + 12);
}

TEST_F(CaptureTest, VideoHoldsPictureAndTheMatchingAudio) {
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffmpeg/ffprobe not installed";
    const int w = 80, h = 60;
    // A track that is silent for its first second and then holds a 440 Hz tone; the capture covers
    // presentation time 1.0 .. 3.0 at 25 fps, so its audio is tone from the first frame on.
    std::vector<int16_t> pcm(44100 * 4);
    for (size_t i = 44100; i < pcm.size(); ++i)
        pcm[i] = int16_t(12000 * std::sin(6.283185307179586 * 440.0 * double(i) / 44100));
    CaptureOptions options;
    options.fps = 25;
    options.from = 1.0;
    options.to = 3.0;
    for (const char* name : {"film.mp4", "film.mkv"}) {
        SCOPED_TRACE(name);
        options.path = (dir / name).string();
        // From 1.0 to 3.0 at 25 fps, frames n = 25..75 are read: 51 frames. captureFrameAction
        // reports Finish after them, which ends the 200-frame loop early.
        const int64_t frames = runCapture(
            options, 200, [&](int n) { return patternFrame(w, h, n); }, w, h, pcm);
        EXPECT_EQ(frames, 51);
        EXPECT_EQ(probe(options.path, "v:0", "codec_type,width,height"), "video,80,60");
        EXPECT_EQ(probe(options.path, "a:0", "codec_type,sample_rate,channels"), "audio,44100,1");
        // Stream lengths: the mkv muxer keeps them in the format, so ask for packets' sum.
        const std::string count = probe(options.path, "v:0", "nb_read_frames -count_frames");
        EXPECT_EQ(count, "51");
        // The last audio packet's pts plus its duration gives the audio's length. It must match
        // the video's 51 / 25 = 2.04 s within 0.05 s, so audio is cut to the captured range.
        const std::string command = "ffprobe -v error -select_streams a:0 -show_entries "
                                    "packet=pts_time,duration_time -of csv=p=0 '" +
                                    options.path + "' | tail -n 1";
        std::string last;
        if (FILE* p = popen(command.c_str(), "r")) {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, p))
                last += buffer;
            pclose(p);
        }
        double pts = 0, duration = 0;
        ASSERT_EQ(std::sscanf(last.c_str(), "%lf,%lf", &pts, &duration), 2) << last;
        EXPECT_NEAR(pts + duration, 51.0 / 25.0, 0.05);
        // Loud from the start: the video's audio begins at presentation time 1.0, where the tone
        // starts, not at the silent 0.
        EXPECT_GT(meanVolumeDb(options.path, 0.0, 0.3), -25.0);
        // The intermediate video and audio files must be gone once the capture finishes.
        EXPECT_FALSE(fs::exists(options.path + ".video.mkv"));
        EXPECT_FALSE(fs::exists(options.path + ".audio.wav"));
    }
}

// Decoded pictures of a video, as packed RGB rows top-down, one vector per frame.
std::vector<std::vector<uint8_t>> decodeVideo(const std::string& file, int width, int height) {
    const std::string command =
        "ffmpeg -v error -nostdin -i '" + file + "' -map 0:v:0 -f rawvideo -pix_fmt rgb24 -";
    std::vector<std::vector<uint8_t>> frames;
    if (FILE* p = popen(command.c_str(), "r")) {
        std::vector<uint8_t> frame(size_t(width) * height * 3);
        while (std::fread(frame.data(), 1, frame.size(), p) == frame.size())
            frames.push_back(frame);
        pclose(p);
    }
    return frames;
}

// The handler does nothing; the signal's only effect is to interrupt the writer's system calls.
void ignoreSignal(int) {}

// A frame reaches the encoder whole, in order and top-down, even when a signal (a Ctrl-C the
// capture handles, say) interrupts a write to its pipe part-way. Smooth gradients survive the
// encoder within a few levels; a row out of place or a byte lost or repeated would not.
TEST_F(CaptureTest, VideoFramesArriveWholeAndTopDown) {
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffmpeg/ffprobe not installed";
    const int w = 800, h = 600, frames = 6;
    auto gradient = [&](int n) {
        std::vector<uint8_t> rgb(size_t(w) * h * 3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
                // Red runs from 0 to 255 across the width; x = 400 gives 400·255/799 = 127.
                p[0] = uint8_t(x * 255 / (w - 1));
                p[1] = uint8_t(y * 255 / (h - 1)); // bottom-up: dark at the bottom
                // Blue tells the frames apart: 40, 80, … 240 for n = 1..6.
                p[2] = uint8_t(n * 40);
            }
        return rgb;
    };
    CaptureOptions options;
    options.fps = 10;
    options.path = (dir / "gradient.mkv").string();
    CaptureSink sink;
    std::string error;
    ASSERT_TRUE(captureOpen(sink, options, frames / 10.0, error)) << error;
    // Signals keep landing on the writer while it feeds the encoder.
    struct sigaction handler {
    }, previous{};
    handler.sa_handler = ignoreSignal;
    // SA_RESTART restarts interrupted calls, but a pipe write interrupted after some bytes have
    // moved returns the short count. The writer must carry on from there without losing or
    // repeating bytes.
    handler.sa_flags = SA_RESTART;
    sigemptyset(&handler.sa_mask);
    sigaction(SIGUSR1, &handler, &previous);
    std::atomic<bool> writing{true};
    // Signals go only to the capture's worker thread, the one writing to the encoder.
    const pthread_t writer = sink.worker.native_handle();
    std::thread interrupter([&] {
        while (writing) {
            pthread_kill(writer, SIGUSR1);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    bool submitted = true;
    for (int n = 1; n <= frames && submitted; ++n) {
        CaptureFrame frame = captureTakeBuffer(sink, w, h);
        frame.rgb = gradient(n);
        submitted = captureSubmitFrame(sink, std::move(frame), n / 10.0, error);
    }
    // Every frame is in the pipe once the next one has been taken; then the signals stop.
    {
        std::unique_lock<std::mutex> guard(sink.lock);
        // `changed` is waited on under `sink.lock` until every written frame is reported done.
        sink.changed.wait(guard, [&] { return sink.framesDone == sink.framesWritten; });
    }
    writing = false;
    interrupter.join();
    // The old handler is put back only after the interrupter has joined, so no SIGUSR1 arrives
    // once the empty handler is gone.
    sigaction(SIGUSR1, &previous, nullptr);
    ASSERT_TRUE(submitted) << error;
    ASSERT_TRUE(captureFinish(sink, nullptr, 0, 44100, error)) << error;
    // Encoder CPU time must have been measured and be above zero.
    EXPECT_GT(sink.times.encoderCpu, 0.0);

    const std::vector<std::vector<uint8_t>> decoded = decodeVideo(options.path, w, h);
    ASSERT_EQ(decoded.size(), size_t(frames));
    const size_t row = size_t(w) * 3;
    for (int n = 1; n <= frames; ++n) {
        SCOPED_TRACE(n);
        const std::vector<uint8_t> source = gradient(n);
        const std::vector<uint8_t>& picture = decoded[size_t(n - 1)];
        double difference = 0;
        int worst = 0;
        for (int y = 0; y < h; ++y)
            for (size_t k = 0; k < row; ++k) {
                // Decoded row y, top-down, is compared with source row h-1-y. The mean difference
                // must stay under 2 levels and no byte may be off by more than 12.
                const int d = std::abs(int(picture[size_t(y) * row + k]) -
                                       int(source[size_t(h - 1 - y) * row + k]));
                difference += d;
                worst = std::max(worst, d);
            }
        EXPECT_LT(difference / double(source.size()), 2.0);
        EXPECT_LE(worst, 12);
    }
}

// The video's sound follows the volume each frame was shown at (the music's fades).
TEST_F(CaptureTest, VideoAudioFollowsTheFrameVolumes) {
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffmpeg/ffprobe not installed";
    const int w = 16, h = 16;
    // The tone runs for the full two seconds; only the frame volumes silence the second half.
    std::vector<int16_t> pcm(44100 * 2);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = int16_t(12000 * std::sin(6.283185307179586 * 440.0 * double(i) / 44100));
    CaptureOptions options;
    options.fps = 10;
    options.path = (dir / "fade.mkv").string();
    CaptureSink sink;
    std::string error;
    ASSERT_TRUE(captureOpen(sink, options, 2.0, error)) << error;
    for (int n = 1; n <= 20; ++n) {
        CaptureFrame frame = captureTakeBuffer(sink, w, h);
        frame.rgb = patternFrame(w, h, n);
        ASSERT_TRUE(captureSubmitFrame(sink, std::move(frame), n / 10.0, error)) << error;
        // One volume per submitted frame: 255 for frames 1 to 10 (0 to 1 s), 0 after. The measured
        // windows, 0.1 to 0.8 s and 1.1 to 1.8 s, stay clear of the change at 1.0 s.
        sink.frameVolumes.push_back(n <= 10 ? 255 : 0); // silent from the eleventh frame
    }
    ASSERT_TRUE(captureFinish(sink, pcm.data(), pcm.size(), 44100, error)) << error;
    EXPECT_GT(meanVolumeDb(options.path, 0.1, 0.7), -25.0);
    EXPECT_LT(meanVolumeDb(options.path, 1.1, 0.7), -70.0);
}

TEST_F(CaptureTest, ReadBackFromAnOffscreenWindowIsBottomUpAndRepeatable) {
    // The last argument 0 leaves any SDL_VIDEODRIVER the caller set.
    setenv("SDL_VIDEODRIVER", "offscreen", 0); // headless unless the caller chose a driver
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    const int w = 800, h = 600;
    SDL_Window* window = SDL_CreateWindow("capture", 0, 0, w, h, SDL_WINDOW_OPENGL);
    ASSERT_TRUE(window) << SDL_GetError();
    SDL_GLContext context = SDL_GL_CreateContext(window);
    ASSERT_TRUE(context) << SDL_GetError();

    // A framebuffer object left bound for reading must not hide the window's picture.
    GLuint fbo = 0, color = 0;
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 16, 16);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    auto drawAndRead = [&] {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glViewport(0, 0, w, h);
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 100, 50); // lower-left corner in GL's bottom-up window coordinates
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        // The buffer starts at 0x55, so any pixel readBackFrame leaves unwritten shows up as
        // wrong.
        std::vector<uint8_t> rgb(size_t(w) * h * 3, 0x55);
        readBackFrame(w, h, rgb.data());
        return rgb;
    };
    const std::vector<uint8_t> first = drawAndRead();
    const std::vector<uint8_t> second = drawAndRead();
    GLint stillBound = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &stillBound);
    EXPECT_EQ(GLuint(stillBound), fbo);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);

    EXPECT_EQ(first, second);
    auto pixel = [&](int x, int y) {
        const uint8_t* p = &first[(size_t(y) * w + x) * 3];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    // Buffer row 0 is the window's bottom row: (0, 0) and (99, 49) lie inside the 100 × 50 red
    // corner, (100, 0) just right of it, and the top-right pixel is blue.
    EXPECT_EQ(pixel(0, 0), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(pixel(99, 49), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(pixel(100, 0), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(pixel(w - 1, h - 1), (std::vector<int>{0, 0, 255}));
    // Written out, the red corner is at the bottom of the picture.
    std::vector<uint8_t> png;
    encodePng(first.data(), w, h, png);
    expectPngShows(png, first, w, h);
}

} // namespace

namespace {

// A window with a GL context for the length of a test.
struct OffscreenWindow {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    // On any failure the context stays null, which the test checks before use.
    OffscreenWindow(int w, int h) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return;
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        window = SDL_CreateWindow("capture", 0, 0, w, h, SDL_WINDOW_OPENGL);
        if (window)
            context = SDL_GL_CreateContext(window);
    }
    ~OffscreenWindow() {
        if (context)
            SDL_GL_DeleteContext(context);
        if (window)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

// Stands in for the frame driver: measured step, 5 % pull toward the music, spectrum, a picture
// that depends on both.
double presentationClock = 0.0;
// The stub's clock state is global and reset at the start of each run, so the runs start alike.
double previousReading = 0.0;

// Step from the clock, plus 5 % of the gap to the music: clock 0.9 and music 1.0 add 0.005. Red
// and the white strip's width follow the clock, green and blue follow spectrum bins 23 and 40, so
// a change in clock or music state changes the pixels.
void stubFrame(int w, int h) {
    double step = clockElapsed() - previousReading;
    previousReading = clockElapsed();
    step += (musicPosition() - presentationClock) * 0.05;
    presentationClock += step;
    const float* spectrum = musicSpectrum();
    glViewport(0, 0, w, h);
    glClearColor(float(std::fmod(presentationClock, 1.0)), spectrum[23], spectrum[40], 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    // Strip width is int(clock · 40) mod w + 1, for example 21 pixels at 0.5 s.
    glScissor(0, 0, int(presentationClock * 40) % w + 1, h / 2);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

} // namespace

TEST_F(CaptureTest, CaptureRunsAreRepeatableAndFromOnlySkipsReading) {
    const int w = 160, h = 120;
    OffscreenWindow window(w, h);
    ASSERT_TRUE(window.context) << SDL_GetError();
    // A tone that starts at 0.6 s, so the spectrum changes inside the captured range.
    const std::string track = (dir / "track.ogg").string();
    // 26460 samples is 0.6 s at 44100 Hz.
    ASSERT_TRUE(tvtest::writeOggSignal(track, 44100, 1, 44100 * 2, [](int, long i) {
        return i < 26460 ? 0.0f : float(std::sin(6.283185307179586 * 1000.0 * i / 44100));
    }));

    auto run = [&](const char* folder, double from) {
        CaptureOptions options;
        options.path = (dir / folder).string() + "/";
        options.fps = 20;
        options.from = from;
        options.to = 1.0;
        CaptureSink sink;
        std::string error;
        EXPECT_TRUE(captureBeginRun(sink, options, error)) << error;
        // The count is taken before the music starts, so the later check covers only calls made
        // during this run.
        const int callsBefore = audioCallCount();
        musicInitFromFile(track.c_str());
        musicStart();
        clockRestart();
        previousReading = clockElapsed();
        presentationClock = 0.0;
        // 100 frames is an upper bound; the capture reports Done once it passes `to`.
        for (int frame = 0; frame < 100; ++frame) {
            captureBeforeFrame(presentationClock);
            stubFrame(w, h);
            const CaptureStep step = captureAfterFrame(sink, presentationClock, w, h, error);
            ASSERT_NE(step, CaptureStep::Failed) << error;
            if (step == CaptureStep::Done)
                break;
            SDL_GL_SwapWindow(window.window);
        }
        // Finishes the sink registered as the active capture and clears the registration.
        EXPECT_TRUE(captureFinishActive());
        EXPECT_EQ(activeCapture, nullptr);
        EXPECT_EQ(audioCallCount(), callsBefore); // the virtual clock needs no audio device
        musicClose();
        musicPlayer.virtualClock = false;
        useDefaultClockSource();
    };
    // Runs a and b capture the same range and must give byte-identical files. Run c starts at 0.5
    // s.
    run("a", 0.0);
    run("b", 0.0);
    run("c", 0.5);

    auto frameFile = [&](const char* folder, int index) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06d.png", index);
        return readFile(dir / folder / name);
    };
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        ASSERT_FALSE(frameFile("a", i).empty());
        EXPECT_EQ(frameFile("a", i), frameFile("b", i));
    }
    // 1.0 s at 20 fps yields 20 files, 0 to 19, and no twenty-first.
    EXPECT_TRUE(frameFile("a", 20).empty());
    // Frames 10..20 (0.5 s .. 1.0 s) of the run from 0 are frames 0..10 of the run from 0.5.
    for (int i = 0; i <= 10; ++i) {
        SCOPED_TRACE(i);
        // Equality needs run c to step the clock and music through the skipped frames exactly as
        // run a did, with only the read-back left out.
        EXPECT_EQ(frameFile("c", i), frameFile("a", i + 9));
    }
    // Guards against a constant picture, which would make every equality above pass trivially.
    EXPECT_NE(frameFile("a", 2), frameFile("a", 15)); // the picture does change over time
}

namespace {

// Chapters from the scene starts the capture saw: times of the video, the scene showing when the
// first frame was written opening it, and none past its end.
TEST(CaptureChapters, OnePerSceneFromTheFrameItStartsIn) {
    CaptureSink sink;
    sink.options.fps = 2;
    // Video time is presentation time minus firstFrameTime. The Logo scene started before the
    // first frame, so its chapter opens at 0. The Island starts at 46.0 − 44.5 = 1.5 s. SceneEnds
    // events add nothing, Moon at 112.8 lies past the video's end, and the last chapter ends at 8
    // / 2 = 4.0 s.
    sink.firstFrameTime = 44.5; // frames 44.5 .. 48.0
    sink.framesWritten = 8;
    sink.scheduleEvents = {{ScheduleEventKind::SceneStarts, SceneId::Logo, 0.5},
                           {ScheduleEventKind::SceneStarts, SceneId::Island, 46.0},
                           {ScheduleEventKind::SceneEnds, SceneId::Logo, 47.0},
                           {ScheduleEventKind::SceneStarts, SceneId::Moon, 112.8}};
    const std::vector<CaptureChapter> chapters = captureChapters(sink);
    ASSERT_EQ(chapters.size(), 2u);
    EXPECT_EQ(chapters[0].title, "Logo");
    EXPECT_DOUBLE_EQ(chapters[0].start, 0.0);
    EXPECT_DOUBLE_EQ(chapters[0].end, 1.5);
    EXPECT_EQ(chapters[1].title, "Island");
    EXPECT_DOUBLE_EQ(chapters[1].start, 1.5);
    EXPECT_DOUBLE_EQ(chapters[1].end, 4.0);
    // Times are given in milliseconds: 1.5 s becomes START=1500.
    EXPECT_EQ(chapterMetadata(chapters), ";FFMETADATA1\n"
                                         "\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1500\n"
                                         "title=Logo\n"
                                         "\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=1500\nEND=4000\n"
                                         "title=Island\n");

    // From 0 at 5 fps video frame k shows 0.2 + k / 5 s: the island's first frame (46.0 s) is
    // frame 229, at 45.8 s of the video, and its chapter starts there.
    sink.options.fps = 5;
    sink.firstFrameTime = 0.2;
    sink.framesWritten = 240;
    sink.scheduleEvents = {{ScheduleEventKind::SceneStarts, SceneId::Logo, 0.2},
                           {ScheduleEventKind::SceneStarts, SceneId::Island, 46.0}};
    ASSERT_EQ(captureChapters(sink).size(), 2u);
    // The video starts at 0.2 s at 5 fps, so the 46.0 s frame is k = 229 and its chapter starts at
    // 229 / 5 = 45.8 s.
    EXPECT_DOUBLE_EQ(captureChapters(sink)[1].start, 45.8);
    EXPECT_DOUBLE_EQ(sink.firstFrameTime + 229.0 / sink.options.fps, 46.0);

    // A scene that starts with the first frame replaces the one before it.
    sink.options.fps = 2;
    sink.framesWritten = 8;
    // Now the Island starts exactly at the first frame, so Logo gets no chapter. A default sink
    // gives none at all.
    sink.firstFrameTime = 46.0;
    const std::vector<CaptureChapter> later = captureChapters(sink);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].title, "Island");
    EXPECT_TRUE(captureChapters(CaptureSink()).empty());
}

// tessarvane-assets compare-frames over folders of captured frames: the largest difference, the
// tolerance, missing and unreadable frames.
TEST_F(CaptureTest, CompareFramesReportsTheLargestDifferenceAndHoldsTheTolerance) {
    // The tool's location comes from TV_RUN_DIR; without it the test is skipped.
    const std::string tool = std::string(TV_RUN_DIR) + "/tessarvane-assets";
    if (!fs::exists(tool)) {
        GTEST_SKIP() << "no " << tool;
    }
    auto writeFrame = [&](const char* folder, int index, const std::vector<uint8_t>& rgb) {
        fs::create_directories(dir / folder);
        std::vector<uint8_t> png;
        encodePng(rgb.data(), 40, 30, png);
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06d.png", index);
        std::ofstream(dir / folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    };
    auto run = [&](const std::string& arguments, std::string& output) {
        const fs::path out = dir / "out.txt";
        // The tool's stdout goes to out.txt, which is read back as `output`. An exit that is not a
        // normal one returns -1.
        const std::string command = tool + " compare-frames " + arguments + " >" + out.string();
        const int status = std::system(command.c_str());
        output = std::string((std::istreambuf_iterator<char>(std::ifstream(out).rdbuf())),
                             std::istreambuf_iterator<char>());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    for (int i = 0; i < 3; ++i) {
        const std::vector<uint8_t> frame = patternFrame(40, 30, i);
        std::vector<uint8_t> off = frame;
        // Byte 5 (blue of pixel (1, 0)) is raised by 0, 1 and 3 in frames 0, 1 and 2. Under the
        // default tolerance of 2, one frame lies beyond it and the exit is 1; with --tolerance 3
        // the exit is 0.
        off[5] = uint8_t(off[5] + (i == 2 ? 3 : i)); // frame 1 off by 1, frame 2 by 3
        writeFrame("a", i, frame);
        writeFrame("b", i, off);
    }
    const std::string a = (dir / "a").string();
    const std::string b = (dir / "b").string();
    std::string output;
    EXPECT_EQ(run(a + " " + b, output), 1) << output;
    EXPECT_NE(output.find("3 frames compared, 1 identical, 0 missing"), std::string::npos)
        << output;
    EXPECT_NE(output.find("largest difference 3 levels (frame-000002.png)"), std::string::npos)
        << output;
    EXPECT_NE(output.find("frames beyond 2 levels: 1"), std::string::npos) << output;
    EXPECT_EQ(run(a + " " + b + " --tolerance 3", output), 0) << output;

    // With one frame unreadable and one missing, the exit is 1 even at tolerance 3.
    std::ofstream(dir / "b" / "frame-000001.png") << "not a picture";
    fs::remove(dir / "b" / "frame-000002.png");
    EXPECT_EQ(run(a + " " + b + " --tolerance 3", output), 1) << output;
    EXPECT_NE(output.find("frame-000001.png: not a PNG file"), std::string::npos) << output;
    EXPECT_NE(output.find("frame-000002.png: missing in"), std::string::npos) << output;
    // A nonexistent folder, or tolerance text that is not a whole number (including "2x" with
    // trailing text), exits with 2.
    EXPECT_EQ(run(a + " " + (dir / "none").string(), output), 2);
    EXPECT_EQ(run(a + " " + b + " --tolerance abc", output), 2);
    EXPECT_EQ(run(a + " " + b + " --tolerance 2x", output), 2);
    fs::create_directories(dir / "empty1");
    fs::create_directories(dir / "empty2");
    // Two empty folders compare nothing, and that counts as failure (exit 1).
    EXPECT_EQ(run((dir / "empty1").string() + " " + (dir / "empty2").string(), output), 1);
    EXPECT_NE(output.find("nothing was compared"), std::string::npos) << output;
}

// Files made on the way to a target sit beside it under names that fit in a folder entry, cut
// short (never inside a character) where the target's own name is long.
TEST(CaptureNames, IntermediateNamesFitBesideALongTarget) {
    EXPECT_EQ(pathBeside("/x/film.mp4", ".video.mkv"), "/x/film.mp4.video.mkv");
    EXPECT_EQ(pathBeside("film.mp4", ".part"), "film.mp4.part");
    const std::string longName = std::string(245, 'v') + ".mp4"; // 249 bytes
    EXPECT_TRUE(fileNameFits("/x/" + longName));
    // 249 + 10 bytes would exceed 255, so the target's name is cut by four bytes, dropping ".mp4":
    // 245 + 10 = 255.
    const std::string beside = pathBeside("/x/" + longName, ".video.mkv");
    EXPECT_EQ(fileNameOf(beside).size(), 255u);
    EXPECT_EQ(beside, "/x/" + std::string(245, 'v') + ".video.mkv");
    // A name of two-byte characters is cut between them.
    std::string accented;
    // 126 two-byte characters make 252 bytes. 255 − 10 leaves room for 245, which would split a
    // character, so the cut falls at 244 bytes, 122 characters.
    for (int i = 0; i < 126; ++i) {
        accented += "\xc3\xa9";
    }
    const std::string cut = fileNameOf(pathBeside(accented, ".audio.wav"));
    EXPECT_EQ(cut, accented.substr(0, 244) + ".audio.wav");
    // A 256-byte name is one byte over the 255 limit.
    EXPECT_FALSE(fileNameFits("/x/" + std::string(256, 'n')));
}

} // namespace
