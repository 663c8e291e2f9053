/*
 * Records the rendered presentation frame by frame, either as PNG files in a folder or as a video
 * that ffmpeg encodes from raw RGB piped to its standard input. The render thread decides per
 * frame, through captureAfterFrame, whether to skip, read back or stop. Each frame read back goes
 * through a queue of at most three frames to a writer thread, and emptied buffers return through a
 * spare list for reuse. Both threads share the sink's lock, condition variable and counters. A run
 * goes captureOpen (or captureBeginRun), then captureBeforeFrame and captureAfterFrame for each
 * frame, and ends in captureFinish, captureInterrupt or captureAbort. Finishing a video muxes the
 * track's sound, faded by the volume recorded for each frame, and a chapter list into the target
 * file.
 */
#include "driver/capture.h"

#include "app/settings.h"
#include "audio/music_player.h"
#include "driver/frame_clock.h"
#include "files/output_files.h"
#include "framework/scene.h"
#include "framework/scene_table.h"
#include "platform/frame_readback.h"

#include <libdeflate.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

// The spawned ffmpeg processes receive this process's environment through posix_spawnp.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Frames are numbered by presentation time; sums of 1/fps steps land a hair off the exact value.
constexpr double kTimeTolerance = 1e-6;
// Frames waiting for the worker: enough to ride out a slow write, small enough to bound memory.
constexpr size_t kQueueDepth = 3;
// Asked of the system through F_SETPIPE_SZ once the encoder starts; the result is not checked.
constexpr int kEncoderPipeBytes = 1 << 20;
constexpr double kProgressInterval = 0.25;   // seconds between updates on a terminal
constexpr double kProgressLogInterval = 5.0; // seconds between lines into a log file

// Monotonic seconds from an arbitrary origin, so only differences between two calls mean anything.
double wallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Case-sensitive, so "film.MP4" does not count as a video target.
bool endsWith(const std::string& text, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// A trailing slash alone marks a PNG folder target, e.g. "shots/".
bool isFolderTarget(const std::string& path) {
    return !path.empty() && path.back() == '/';
}

bool isVideoTarget(const std::string& path) {
    return endsWith(path, ".mp4") || endsWith(path, ".mkv") || endsWith(path, ".mov");
}

// Plain decimal numbers only ("12", "0.5", "1e2"): strtod alone would also take "0x10" (as 16),
// "inf" and "nan".
bool parseNumber(const char* text, double& value) {
    if (!text || !*text)
        return false;
    // "+-" passes this filter, but strtod then stops before the end, and the *end check rejects
    // it.
    if (std::strspn(text, "0123456789.+-eE") != std::strlen(text))
        return false;
    char* end = nullptr;
    // errno is cleared so that an overflow such as "1e999" shows up as ERANGE and is rejected,
    // along with the infinite result.
    errno = 0;
    value = std::strtod(text, &end);
    return errno == 0 && *end == '\0' && std::isfinite(value);
}

bool findOnPath(const char* program) {
    const char* path = std::getenv("PATH");
    if (!path)
        return false;
    std::string dirs = path;
    size_t start = 0;
    // The `<=` lets the entry after the last colon be checked too. Empty entries mean the current
    // folder, so "/usr/bin:" checks "/usr/bin" and then ".".
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (dir.empty())
            dir = ".";
        const std::string candidate = dir + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Starts `args` with its standard input on a new pipe when `input` is given.
bool spawnProcess(const std::vector<std::string>& args, int* input, int& pid) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int fds[2] = {-1, -1};
    if (input && ::pipe(fds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input) {
        // The child's stdin becomes the read end, and the child closes both originals, so the
        // parent's write end is the only one left. ffmpeg sees end of input as soon as the parent
        // closes it.
        posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
    } else {
        // Without a pipe the child reads /dev/null, so it cannot consume the terminal's input.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    // A process group of its own: a Ctrl-C at the terminal reaches only the capture, which then
    // ends the encoder in order (the video finished up to its last whole frame).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t child = -1;
    const int rc = posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The parent keeps only the write end. Its own copy of the read end has to go, or the child
    // would never see end of input.
    if (input)
        ::close(fds[0]);
    if (rc != 0) {
        if (input)
            ::close(fds[1]);
        return false;
    }
    pid = child;
    if (input)
        *input = fds[1];
    return true;
}

// Exit status of `pid`, or -1 when it did not exit normally. `cpuSeconds`, when given, receives
// the processor time the process used.
int waitProcess(int pid, double* cpuSeconds = nullptr) {
    int status = 0;
    rusage usage{};
    // A signal arriving during the wait only restarts it; any other failure reports -1.
    while (::wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR)
            return -1;
    }
    if (cpuSeconds) {
        *cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    }
    // A child killed by a signal reports -1, the same as a failed wait.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void putBigEndian32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

// Appends one PNG chunk as length, type, data, then a CRC-32 over the type and data (size + 4
// bytes). The CRC starts at `typeAt`, the offset recorded before the type was appended.
void putPngChunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t size) {
    putBigEndian32(out, uint32_t(size));
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    putBigEndian32(out, libdeflate_crc32(0, out.data() + typeAt, size + 4));
}

std::string framePath(const CaptureSink& sink, int64_t index) {
    char name[32];
    // Zero-padded to six digits, e.g. index 42 gives "frame-000042.png". The sink's path already
    // ends in '/'.
    std::snprintf(name, sizeof name, "frame-%06lld.png", static_cast<long long>(index));
    return sink.options.path + name;
}

// Every file of a capture appears whole under its name or not at all.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    return writeWholeFile(path, bytes.data(), bytes.size(), error);
}

// Writes `count` pieces in order, in as few calls as the system takes (a pipe may take part of
// them at a time).
bool writeAllPieces(int fd, iovec* pieces, size_t count) {
    while (count > 0) {
        // One writev call takes at most IOV_MAX pieces; the rest go in later rounds.
        const ssize_t n = ::writev(fd, pieces, int(std::min<size_t>(count, IOV_MAX)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        size_t left = size_t(n);
        // Skips past the pieces written in full and trims the partly written one. With pieces of
        // 3000 and 3000 bytes and n = 4000, the first is dropped and the second starts 1000 bytes
        // in, with 2000 left.
        while (count > 0 && left >= pieces->iov_len) {
            left -= pieces->iov_len;
            ++pieces;
            --count;
        }
        if (count > 0) {
            pieces->iov_base = static_cast<uint8_t*>(pieces->iov_base) + left;
            pieces->iov_len -= left;
        }
    }
    return true;
}

// The encoder takes rows top-down; the frame holds them bottom-up. All rows go in one call rather
// than one call per row.
bool pipeFrameTopDown(int fd, const CaptureFrame& frame, std::vector<iovec>& rows) {
    // rgb24 is three bytes per pixel with no row padding, matching "-pix_fmt rgb24" in
    // startEncoder.
    const size_t rowBytes = size_t(frame.width) * 3;
    rows.resize(size_t(frame.height));
    for (int y = 0; y < frame.height; ++y) {
        rows[size_t(y)].iov_base =
            const_cast<uint8_t*>(frame.rgb.data()) + size_t(frame.height - 1 - y) * rowBytes;
        rows[size_t(y)].iov_len = rowBytes;
    }
    return writeAllPieces(fd, rows.data(), rows.size());
}

std::string describeErrno() {
    return std::strerror(errno);
}

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Body of the writer thread. It wakes for a queued frame or for stopping, and returns only once
// stopping is set and the queue is empty, so frames already queued are always processed before it
// exits.
void writerLoop(CaptureSink* sink) {
    std::vector<uint8_t> png;
    std::vector<iovec> rows;
    for (;;) {
        CaptureFrame frame;
        {
            std::unique_lock<std::mutex> guard(sink->lock);
            sink->changed.wait(guard, [&] { return sink->stopping || !sink->queue.empty(); });
            // Refreshed on every wake, so after the thread ends this holds its total processor
            // time.
            sink->times.writerCpu = threadCpuSeconds();
            if (sink->queue.empty())
                return;
            frame = std::move(sink->queue.front());
            sink->queue.pop_front();
        }
        std::string failure;
        bool failedBefore = false;
        {
            std::lock_guard<std::mutex> guard(sink->lock);
            // The error is read under the lock because the render thread also reads it while
            // waiting for queue room.
            failedBefore = !sink->workerError.empty();
        }
        if (failedBefore) {
            // Nothing after a failed frame is written: what is on disk stays a run of whole
            // frames from the first one.
        } else if (sink->toVideo) {
            // The pipe's write end stays valid while this thread runs, because stopEncoder closes
            // it only after stopWorker has joined the thread.
            if (!pipeFrameTopDown(sink->encoderInput, frame, rows))
                failure = "ffmpeg stopped taking frames (" + describeErrno() + ")";
        } else {
            encodePng(frame.rgb.data(), frame.width, frame.height, png);
            writeFile(framePath(*sink, frame.index), png, failure);
        }
        // framesDone counts only frames fully written. The first failure is kept and later ones
        // are ignored. The buffer goes back to the spare list, and the notify wakes a
        // captureSubmitFrame waiting for room or for the error.
        std::lock_guard<std::mutex> guard(sink->lock);
        if (failure.empty() && !failedBefore)
            ++sink->framesDone;
        else if (sink->workerError.empty())
            sink->workerError = failure;
        sink->spare.push_back(std::move(frame));
        sink->changed.notify_all();
    }
}

bool startEncoder(CaptureSink& sink, int width, int height, std::string& error) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    // ffmpeg reads raw rgb24 frames of the given size and rate from stdin, with no audio. It pads
    // odd sizes up to even ones, since yuv420p needs them: 1001x601 becomes 1002x602. The result
    // is written to videoTemp, and muxAudio later copies that stream without re-encoding.
    const std::vector<std::string> args = {"ffmpeg",
                                           "-hide_banner",
                                           "-loglevel",
                                           "error",
                                           "-y",
                                           "-f",
                                           "rawvideo",
                                           "-pix_fmt",
                                           "rgb24",
                                           "-video_size",
                                           size,
                                           "-framerate",
                                           std::to_string(sink.options.fps),
                                           "-i",
                                           "pipe:0",
                                           "-an",
                                           "-vf",
                                           "pad=ceil(iw/2)*2:ceil(ih/2)*2",
                                           "-c:v",
                                           "libx264",
                                           "-preset",
                                           "ultrafast",
                                           "-crf",
                                           "18",
                                           "-pix_fmt",
                                           "yuv420p",
                                           sink.videoTemp};
    if (!spawnProcess(args, &sink.encoderInput, sink.encoderPid)) {
        error = "capture: cannot start ffmpeg (" + describeErrno() + ")";
        return false;
    }
    // A pipe that holds most of a frame: the writer and ffmpeg take turns a few times a frame
    // instead of every 64 KiB. Where the system refuses, the default pipe works as well.
    ::fcntl(sink.encoderInput, F_SETPIPE_SZ, kEncoderPipeBytes);
    return true;
}

// Sets stopping under the lock so the writer's wait predicate sees it, then joins. Returns false
// when any frame failed.
bool stopWorker(CaptureSink& sink) {
    {
        std::lock_guard<std::mutex> guard(sink.lock);
        sink.stopping = true;
    }
    sink.changed.notify_all();
    if (sink.worker.joinable())
        sink.worker.join();
    // Read after the join, when the writer no longer touches it.
    return sink.workerError.empty();
}

// Must run after stopWorker, since the writer writes into encoderInput. Closing the write end
// gives ffmpeg end of input, so it finishes the file. The wait then records its processor time and
// exit status. Returns true when no encoder was started.
bool stopEncoder(CaptureSink& sink) {
    if (sink.encoderInput >= 0) {
        ::close(sink.encoderInput);
        sink.encoderInput = -1;
    }
    if (sink.encoderPid < 0)
        return true;
    const int status = waitProcess(sink.encoderPid, &sink.times.encoderCpu);
    sink.encoderPid = -1;
    return status == 0;
}

// Terminal progress lines end in '\r'. The newline keeps the next message from overwriting the
// last one. Nothing is written when stderr is not a terminal.
void endProgressLine(CaptureSink& sink) {
    if (sink.progressShown && ::isatty(2))
        std::fputc('\n', stderr);
    sink.progressShown = false;
}

// The track's samples [first, first + count) at the volume of the frame each one plays under.
std::vector<int16_t> fadedRange(const CaptureSink& sink, const int16_t* pcm, size_t sampleCount,
                                int rate, int64_t first, int64_t count) {
    // Samples outside the track stay at zero, and a negative count gives an empty vector.
    std::vector<int16_t> out(size_t(std::max<int64_t>(count, 0)), 0);
    for (int64_t i = 0; i < count; ++i) {
        const int64_t at = first + i;
        if (at < 0 || uint64_t(at) >= sampleCount)
            continue;
        // Maps the sample's offset to the captured frame playing then. At 60 fps and 48000 Hz,
        // sample 1600 falls under frame 2. Samples past the recorded frames play at full volume
        // (255).
        const size_t frame = size_t(i * sink.options.fps / rate);
        const int volume = frame < sink.frameVolumes.size() ? sink.frameVolumes[frame] : 255;
        // Scales linearly, so volume 255 leaves a sample unchanged and 128 roughly halves it. The
        // product is computed in int, so it cannot overflow for 16-bit samples.
        out[size_t(i)] = int16_t(pcm[at] * volume / 255);
    }
    return out;
}

// Writes the chapter list beside the video; empty when there are none or it cannot be written.
std::string writeChapterFile(const CaptureSink& sink) {
    const std::vector<CaptureChapter> chapters = captureChapters(sink);
    if (chapters.empty()) {
        return "";
    }
    const std::string path = pathBeside(sink.options.path, ".chapters.txt");
    const std::string text = chapterMetadata(chapters);
    std::string error;
    if (!writeFile(path, std::vector<uint8_t>(text.begin(), text.end()), error)) {
        return "";
    }
    return path;
}

const char* containerFormat(const std::string& path) {
    if (endsWith(path, ".mkv"))
        return "matroska";
    return endsWith(path, ".mov") ? "mov" : "mp4";
}

void removeFile(const std::string& path) {
    if (!path.empty())
        std::remove(path.c_str());
}

// Adds the sound of the frames written to the encoded video and puts the result at `target`.
// The muxed file is made under a temporary name and renamed over `target` only when ffmpeg
// succeeded; on a failure `target` is untouched and the encoded video (without sound) is kept,
// named in `error`.
bool muxAudio(CaptureSink& sink, const int16_t* pcm, size_t sampleCount, int rate,
              const std::string& target, std::string& error) {
    // First sample under the first frame, e.g. a first frame at 1/60 s with a rate of 48000 gives
    // 800. The tolerance keeps 799.9999999 from flooring to 799.
    int64_t first = int64_t(std::floor(sink.firstFrameTime * rate + kTimeTolerance));
    // Sound exactly as long as the frames written: 120 frames at 60 fps and 48000 Hz gives 96000
    // samples.
    const int64_t count =
        int64_t(std::llround(double(sink.framesWritten) * rate / double(sink.options.fps)));
    const std::string wav = pathBeside(sink.options.path, ".audio.wav");
    std::vector<int16_t> faded;
    const bool fades = std::any_of(sink.frameVolumes.begin(), sink.frameVolumes.end(),
                                   [](uint8_t v) { return v != 255; });
    // Faded samples are copied only when some frame played below full volume. The copy already
    // starts at `first`, so the offset becomes 0.
    if (fades) {
        faded = fadedRange(sink, pcm, sampleCount, rate, first, count);
        pcm = faded.data();
        sampleCount = faded.size();
        first = 0;
    }
    const std::string kept = "; " + target +
                             " was not touched, and the video without sound is kept in " +
                             sink.videoTemp;
    std::string wavError;
    if (!writeWavRange(wav, pcm, sampleCount, rate, first, count, wavError)) {
        error = "capture: " + wavError + kept;
        return false;
    }
    // Input 0 is the encoded video and input 1 the WAV. The chapter file, when present, is input
    // 2, which is why metadata and chapters are mapped from "2".
    std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-loglevel",    "error", "-nostdin",
                                     "-y",     "-i",           sink.videoTemp, "-i",    wav};
    const std::string chapters = writeChapterFile(sink);
    if (!chapters.empty()) {
        args.insert(args.end(), {"-i", chapters, "-map_metadata", "2", "-map_chapters", "2"});
    }
    // The video stream is copied as encoded, and only the sound is encoded (AAC at 192 kbit/s).
    args.insert(args.end(),
                {"-map", "0:v:0", "-map", "1:a:0", "-c:v", "copy", "-c:a", "aac", "-b:a", "192k"});
    // faststart is passed only for the MP4 and MOV containers; MKV targets get no -movflags.
    if (endsWith(target, ".mp4") || endsWith(target, ".mov")) {
        args.push_back("-movflags");
        args.push_back("+faststart");
    }
    const std::string muxed = pathBeside(sink.options.path, ".part");
    // The ".part" name says nothing about the container, so the format is named explicitly from
    // the target's extension.
    args.insert(args.end(), {"-f", containerFormat(target), muxed});
    int pid = -1;
    const bool started = spawnProcess(args, nullptr, pid);
    const int status = started ? waitProcess(pid) : -1;
    // The WAV and chapter files are removed whatever ffmpeg's result.
    removeFile(wav);
    removeFile(chapters);
    if (!started || status != 0) {
        removeFile(muxed);
        error = std::string("capture: ffmpeg could not add the sound to the video (") +
                (started ? "it failed; its message is above" : "it could not be started") + ")" +
                kept;
        return false;
    }
    std::string moveError;
    if (!moveIntoPlace(muxed, target, moveError)) {
        error = "capture: " + moveError + "; the finished video is kept in " + muxed;
        // The finished file in `muxed` holds the video, so the soundless copy is dropped even when
        // the rename fails.
        removeFile(sink.videoTemp);
        return false;
    }
    removeFile(sink.videoTemp);
    return true;
}

// The fixed clock counts frames; its frequency is the frame rate.
uint64_t fixedClockFrames = 0;
// Only the frequency matters before captureUseFixedClock sets it from the frame rate.
uint64_t fixedClockRate = 60;

uint64_t fixedClockCounter() {
    return fixedClockFrames;
}
uint64_t fixedClockFrequency() {
    return fixedClockRate;
}

} // namespace

// From here on the program's clock reads frames/fps, however long a frame takes to render or
// write. An fps below 1 is treated as 1.
void captureUseFixedClock(int fps) {
    fixedClockFrames = 0;
    fixedClockRate = uint64_t(std::max(fps, 1));
    setClockSource(ClockSource{fixedClockCounter, fixedClockFrequency});
}

// Sets up the sink, makes it the one captureFinishActive ends, and switches time and music to the
// frame-driven clock. If captureOpen fails, nothing else is changed.
bool captureBeginRun(CaptureSink& sink, const CaptureOptions& options, std::string& error) {
    // The track is not loaded yet; only the progress line's estimate depends on this.
    if (!captureOpen(sink, options, captureExpectedEnd(0.0), error))
        return false;
    activeCapture = &sink;
    captureUseFixedClock(options.fps);
    // The player then takes its time from musicSetVirtualTime instead of from playback.
    musicPlayer.virtualClock = true;
    return true;
}

// Called once before each frame is drawn: one clock tick per frame, with the music positioned at
// the frame's presentation time.
void captureBeforeFrame(double presentationTime) {
    ++fixedClockFrames;
    musicSetVirtualTime(presentationTime);
}

CaptureSink* activeCapture = nullptr;

// A sink destroyed with its writer or encoder still running is aborted, so the thread is joined
// and the child process waited for.
CaptureSink::~CaptureSink() {
    if (worker.joinable() || encoderPid >= 0)
        captureAbort(*this);
    if (activeCapture == this)
        activeCapture = nullptr;
}

// Recognises the four capture options. On Consumed, `index` is left on the option's value. Other
// arguments return NotCaptureOption with `index` untouched.
CaptureOptionParse parseCaptureOption(CaptureOptions& options, int argc, const char* const* argv,
                                      int& index, std::string& error) {
    const std::string name = argv[index];
    if (name != "--capture" && name != "--fps" && name != "--from" && name != "--to")
        return CaptureOptionParse::NotCaptureOption;
    if (index + 1 >= argc) {
        error = name + " needs a value";
        return CaptureOptionParse::Error;
    }
    const char* value = argv[++index];
    if (name == "--capture") {
        options.path = value;
        return CaptureOptionParse::Consumed;
    }
    double number = 0.0;
    if (!parseNumber(value, number)) {
        error = name + ": '" + value + "' is not a number";
        return CaptureOptionParse::Error;
    }
    if (name == "--fps") {
        // Only whole numbers from 1 to 1000 pass: "30.5", "0" and "1e4" are rejected, while "3e1"
        // gives 30.
        if (number != std::floor(number) || number < 1 || number > 1000) {
            error = "--fps: expected a whole number of frames per second from 1 to 1000, got " +
                    std::string(value);
            return CaptureOptionParse::Error;
        }
        options.fps = int(number);
    } else if (number < 0) {
        error = name + ": the time must not be negative";
        return CaptureOptionParse::Error;
    } else if (name == "--from") {
        options.from = number;
    } else {
        options.to = number;
    }
    return CaptureOptionParse::Consumed;
}

// A negative `to` means no end was given, so the order check applies only to a real end time.
bool validateCaptureOptions(const CaptureOptions& options, std::string& error) {
    if (options.path.empty()) {
        error = "--fps, --from and --to need --capture PATH";
        return false;
    }
    if (!isFolderTarget(options.path) && !isVideoTarget(options.path)) {
        error = "--capture: '" + options.path +
                "' is neither a folder (ending in /) nor a .mp4, .mkv or .mov file";
        return false;
    }
    if (options.from < 0) {
        error = "--from: the time must not be negative";
        return false;
    }
    if (options.to >= 0 && options.to < options.from) {
        error = "--to: the end must not come before --from";
        return false;
    }
    return true;
}

namespace {

std::string megabytes(uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / 1e6);
    return text;
}

// Makes the capture folder and every missing folder above it, remembering which ones this run
// made (a capture that writes nothing removes them again).
bool makeFrameFolder(CaptureSink& sink, std::string& error) {
    // Walks up from the capture folder until it reaches a path that exists. For "out/a/b/" with
    // only "out" present, the missing list is "out/a/b", then "out/a".
    std::vector<std::string> missing;
    for (fs::path p = fs::path(sink.options.path).parent_path(); !p.empty(); p = p.parent_path()) {
        std::error_code ec;
        // symlink_status makes a link count as present even when its target is gone, which ends
        // the walk there.
        if (fs::exists(fs::symlink_status(p, ec)) || p == p.root_path()) {
            break;
        }
        missing.push_back(p.string());
    }
    // Parents are created before their children, in the reverse of the order they were found.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        std::error_code ec;
        // create_directory reports false without an error code when the folder already exists, and
        // that case goes on.
        if (!fs::create_directory(*it, ec) && ec) {
            error = folderProblem(folderOf(*it));
            if (error.empty())
                error = "cannot create the folder " + *it + " (" + ec.message() + ")";
            return false;
        }
        sink.createdFolders.push_back(*it);
    }
    return true;
}

// "frame-" six digits ".png", as framePath names them.
bool isFrameFileName(const std::string& name) {
    // Exactly 16 characters: "frame-", six digits and ".png".
    if (name.size() != std::strlen("frame-000000.png") || name.rfind("frame-", 0) != 0 ||
        !endsWith(name, ".png"))
        return false;
    return std::all_of(name.begin() + 6, name.begin() + 12,
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// Frame files already in the capture folder with a number at or past `from`.
int64_t countFrameFiles(const std::string& folder, int64_t from) {
    int64_t count = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // atoll reads the digits up to the '.', so "frame-000120.png" counts as 120.
        if (isFrameFileName(name) && std::atoll(name.c_str() + 6) >= from) {
            ++count;
        }
    }
    return count;
}

// Where the capture is written must take files before anything is rendered: a folder that can
// be made and written to, a name that fits, room for at least its first frames.
bool checkTarget(CaptureSink& sink, std::string& error) {
    const std::string& path = sink.options.path;
    // A video's files go into the folder holding the target, and frames go into the target itself.
    std::string folder = sink.toVideo ? folderOf(path) : path;
    if (sink.toVideo) {
        if (!fileNameFits(path)) {
            error = "capture: the file name " + fileNameOf(path) + " is " +
                    std::to_string(fileNameOf(path).size()) +
                    " bytes long; names may have at most " + std::to_string(kLongestFileName);
            return false;
        }
        std::error_code ec;
        if (fs::is_directory(path, ec)) {
            error = "capture: " + path + " is a folder; name the video file to write";
            return false;
        }
    } else if (!makeFrameFolder(sink, error)) {
        error = "capture: " + error;
        return false;
    }
    if (const std::string problem = folderProblem(folder); !problem.empty()) {
        error = "capture: " + problem;
        return false;
    }
    const uint64_t room = freeBytesIn(folder);
    if (room < kRoomForFirstFrames) {
        error = "capture: only " + megabytes(room) + " free in " +
                (folder.empty() ? std::string(".") : folder) +
                "; a capture needs room for at least its first frames (" +
                megabytes(kRoomForFirstFrames) + ")";
        return false;
    }
    return true;
}

} // namespace

// Checks everything before the first frame. The order is the options, ffmpeg on PATH, then the
// target. The target check can create folders, so its failure aborts to remove them. The writer
// thread starts last, so every earlier failure leaves no thread to stop.
bool captureOpen(CaptureSink& sink, const CaptureOptions& options, double expectedEnd,
                 std::string& error) {
    if (!validateCaptureOptions(options, error))
        return false;
    sink.options = options;
    sink.expectedEnd = expectedEnd;
    sink.toVideo = isVideoTarget(options.path);
    if (sink.toVideo && !findOnPath("ffmpeg")) {
        error = "capture: ffmpeg was not found on PATH; install ffmpeg to capture a video, or "
                "capture PNG frames into a folder (a PATH ending in /)";
        return false;
    }
    if (!checkTarget(sink, error)) {
        captureAbort(sink);
        return false;
    }
    if (sink.toVideo) {
        sink.videoTemp = pathBeside(options.path, ".video.mkv");
        // A closed pipe must turn into a write error, not end the process.
        std::signal(SIGPIPE, SIG_IGN);
    } else if (const int64_t earlier = countFrameFiles(options.path, 0); earlier > 0) {
        std::fprintf(stderr,
                     "capture: warning: %s already holds %lld frame files from an earlier "
                     "capture; those this capture writes are replaced, the others stay\n",
                     options.path.c_str(), static_cast<long long>(earlier));
    }
    // The writer gets a raw pointer to the sink, so the sink must outlive the thread. The
    // destructor's abort sees to that.
    sink.worker = std::thread(writerLoop, &sink);
    return true;
}

CaptureFrameAction captureFrameAction(const CaptureSink& sink, double t) {
    if (sink.options.to >= 0 && t > sink.options.to + kTimeTolerance)
        return CaptureFrameAction::Finish;
    if (t < sink.options.from - kTimeTolerance)
        return CaptureFrameAction::Skip;
    return CaptureFrameAction::Read;
}

// Reuses a buffer the writer has returned when there is one, so after the first few frames no
// allocation happens. resize keeps the capacity the buffer already has.
CaptureFrame captureTakeBuffer(CaptureSink& sink, int width, int height) {
    CaptureFrame frame;
    {
        std::lock_guard<std::mutex> guard(sink.lock);
        if (!sink.spare.empty()) {
            frame = std::move(sink.spare.back());
            sink.spare.pop_back();
        }
    }
    frame.width = width;
    frame.height = height;
    // width*height*3 bytes of RGB, filled afterwards by readBackFrame.
    frame.rgb.resize(size_t(width) * size_t(height) * 3);
    return frame;
}

bool captureSubmitFrame(CaptureSink& sink, CaptureFrame&& frame, double t, std::string& error) {
    // The first frame fixes the capture's start time and its wall-clock start, and starts the
    // encoder at that frame's size.
    if (sink.framesWritten == 0) {
        sink.firstFrameTime = t;
        sink.startWall = wallSeconds();
        if (sink.toVideo && !startEncoder(sink, frame.width, frame.height, error))
            return false;
    }
    frame.index = sink.framesWritten;
    const double waitStart = wallSeconds();
    std::unique_lock<std::mutex> guard(sink.lock);
    // Blocks while three frames are queued, which bounds memory when writing falls behind. A
    // writer error also ends the wait, so a failed writer cannot leave this blocked.
    sink.changed.wait(guard,
                      [&] { return sink.queue.size() < kQueueDepth || !sink.workerError.empty(); });
    sink.times.handOff += wallSeconds() - waitStart;
    if (!sink.workerError.empty()) {
        error = "capture: " + sink.workerError;
        return false;
    }
    sink.queue.push_back(std::move(frame));
    // framesWritten counts frames handed to the writer, while framesDone counts those it has
    // finished.
    ++sink.framesWritten;
    sink.changed.notify_all();
    return true;
}

namespace {

// Presentation time of the first frame at or after `from`: frames fall on the capture step from
// the start of the presentation (or of the previewed scene), the first one a step after it.
double firstFrameTimeFrom(const CaptureSink& sink) {
    const double start = demoSettings.runMode == kPreviewRunMode
                             ? scheduleEntry(demoSettings.previewScene).firstActive
                             : 0.0;
    const double steps = std::ceil((sink.options.from - start) * sink.options.fps - kTimeTolerance);
    return start + std::max(steps, 1.0) / sink.options.fps;
}

std::string frameFileName(int64_t index) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06lld.png", static_cast<long long>(index));
    return name;
}

// "film.partial.mp4" beside "film.mp4": where an interrupted video is kept.
std::string partialVideoPath(const std::string& target) {
    const std::string name = fileNameOf(target);
    const size_t dot = name.rfind('.');
    const std::string extension = name.substr(dot);
    return pathBeside(folderOf(target) + name.substr(0, dot), ".partial" + extension);
}

} // namespace

// With an end at 10 s, the first frame at 1/60 s and 60 fps, floor(599.000001) + 1 = 600 frames.
// The result is never below the frames already written. Before the first frame it starts from the
// time predicted by firstFrameTimeFrom.
int64_t captureFrameTotal(const CaptureSink& sink) {
    const double end = sink.options.to >= 0 ? sink.options.to : sink.expectedEnd;
    const double first = sink.framesWritten > 0 ? sink.firstFrameTime : firstFrameTimeFrom(sink);
    return std::max<int64_t>(
        sink.framesWritten,
        int64_t(std::floor((end - first) * sink.options.fps + kTimeTolerance)) + 1);
}

// At most one line per interval: every 0.25 s on a terminal, where lines overwrite each other, and
// every 5 s into a log. A negative lastProgressWall lets the first call through.
void captureReportProgress(CaptureSink& sink, double t) {
    const double now = wallSeconds();
    const bool terminal = ::isatty(2);
    const double interval = terminal ? kProgressInterval : kProgressLogInterval;
    if (sink.lastProgressWall >= 0 && now - sink.lastProgressWall < interval)
        return;
    sink.lastProgressWall = now;
    const char* lineEnd = terminal ? "   \r" : "\n";
    if (sink.framesWritten == 0) {
        std::fprintf(stderr, "capture: running up to %.2f s (now at %.2f s)%s", sink.options.from,
                     t, lineEnd);
    } else {
        const int64_t total = captureFrameTotal(sink);
        const double elapsed = std::max(now - sink.startWall, 1e-6);
        const double rate = double(sink.framesWritten) / elapsed;
        // The estimate uses the average rate since the first frame, capped at 359999 s so the int
        // conversion stays in range.
        const int left = int(std::min(double(total - sink.framesWritten) / rate, 359999.0));
        std::fprintf(stderr, "capture: frame %lld/%lld  %.1f fps  %d:%02d left%s",
                     static_cast<long long>(sink.framesWritten), static_cast<long long>(total),
                     rate, left / 60, left % 60, lineEnd);
    }
    sink.progressShown = true;
    std::fflush(stderr);
}

// The writer is stopped first, so every queued frame is written. Then the encoder is closed and
// waited for. Only then are the results checked, in order: writer error, no frames, encoder
// failure. Each of these aborts the capture.
bool captureFinish(CaptureSink& sink, const int16_t* pcm, size_t sampleCount, int rate,
                   std::string& error) {
    const bool written = stopWorker(sink);
    const bool encoded = stopEncoder(sink);
    endProgressLine(sink);
    if (!written) {
        error = "capture: " + sink.workerError;
        captureAbort(sink);
        return false;
    }
    if (sink.framesWritten == 0) {
        error = "capture: no frame was captured (the presentation ended before --from?)";
        captureAbort(sink);
        return false;
    }
    if (sink.toVideo) {
        if (!encoded) {
            error = "capture: ffmpeg failed while encoding the video";
            captureAbort(sink);
            return false;
        }
        const bool muxed = muxAudio(sink, pcm, sampleCount, rate, sink.options.path, error);
        // videoTemp was either moved into the video or kept and named in the error, so an abort
        // after this must not delete it.
        sink.videoTemp.clear(); // moved into the video, or kept and named in the error
        if (!muxed)
            return false;
    }
    // From here on an abort would not remove the folders this run made.
    sink.createdFolders.clear();
    std::fprintf(stderr, "capture: %lld frames written to %s\n",
                 static_cast<long long>(sink.framesWritten), sink.options.path.c_str());
    if (!sink.toVideo) {
        // Counts files numbered at or past framesWritten; lower numbers were all overwritten by
        // this run.
        if (const int64_t older = countFrameFiles(sink.options.path, sink.framesWritten)) {
            std::fprintf(stderr,
                         "capture: %s also holds %lld older frames from %s on, which this "
                         "capture did not replace\n",
                         sink.options.path.c_str(), static_cast<long long>(older),
                         frameFileName(sink.framesWritten).c_str());
        }
    }
    return true;
}

// Ends a run cut off by a signal and keeps whatever was written in full. Frames stay as files. A
// video is muxed with its sound into a ".partial" file beside the target, and the target itself is
// never written. Returns true when something was kept.
bool captureInterrupt(CaptureSink& sink, const char* signalName, double t, const int16_t* pcm,
                      size_t sampleCount, int rate) {
    // Taken before stopping, while firstFrameTime and framesWritten still describe the run as
    // planned.
    const int64_t total = captureFrameTotal(sink);
    // Frames already read back are whole: they are written before the writer stops.
    const bool written = stopWorker(sink);
    const bool encoded = stopEncoder(sink);
    endProgressLine(sink);
    if (sink.framesWritten == 0) {
        std::fprintf(stderr,
                     "capture: interrupted by %s during the run-up to %.2f s (at %.2f s): "
                     "nothing was written\n",
                     signalName, sink.options.from, t);
        captureAbort(sink);
        return false;
    }
    const int64_t done = sink.framesDone;
    std::fprintf(stderr, "capture: interrupted by %s at frame %lld of %lld\n", signalName,
                 static_cast<long long>(done), static_cast<long long>(total));
    if (!sink.toVideo) {
        if (done > 0) {
            std::fprintf(stderr, "capture: %s to %s in %s are complete\n", frameFileName(0).c_str(),
                         frameFileName(done - 1).c_str(), sink.options.path.c_str());
        } else {
            std::fprintf(stderr, "capture: nothing was written\n");
        }
        // For frames, videoTemp is empty, so the abort only tries to remove folders this run made.
        captureAbort(sink); // removes a folder this run made only while it is empty
        return done > 0;
    }
    if (!written || !encoded || done == 0) {
        std::fprintf(stderr,
                     "capture: the video could not be finished; nothing was kept, and "
                     "%s was not touched\n",
                     sink.options.path.c_str());
        captureAbort(sink);
        return false;
    }
    // Narrows the count to frames actually in the video, so the sound length and chapters match
    // it.
    sink.framesWritten = done;
    const std::string partial = partialVideoPath(sink.options.path);
    std::string error;
    const bool kept = muxAudio(sink, pcm, sampleCount, rate, partial, error);
    sink.videoTemp.clear();
    if (kept) {
        std::fprintf(stderr,
                     "capture: the %lld frames written are kept, with their sound, in %s; %s "
                     "was not touched\n",
                     static_cast<long long>(done), partial.c_str(), sink.options.path.c_str());
    } else {
        std::fprintf(stderr, "%s\n", error.c_str());
    }
    return kept;
}

// Called after each frame is drawn. Past `to` the run ends before any readback. Inside the range
// the frame is read, queued and its music volume recorded; skipped frames only report progress.
CaptureStep captureAfterFrame(CaptureSink& sink, double t, int width, int height,
                              std::string& error) {
    const CaptureFrameAction action = captureFrameAction(sink, t);
    if (action == CaptureFrameAction::Finish)
        return CaptureStep::Done;
    // A frame that went wrong is still written, but whoever captures should know which one.
    if (const unsigned glError = takeGlError(); glError != 0 && !sink.glErrorReported) {
        sink.glErrorReported = true;
        endProgressLine(sink);
        std::fprintf(stderr, "capture: OpenGL error 0x%04x in the frame at %.2f s\n", glError, t);
    }
    if (action == CaptureFrameAction::Read) {
        CaptureFrame frame = captureTakeBuffer(sink, width, height);
        const double readStart = wallSeconds();
        readBackFrame(width, height, frame.rgb.data());
        sink.times.readBack += wallSeconds() - readStart;
        if (!captureSubmitFrame(sink, std::move(frame), t, error))
            return CaptureStep::Failed;
        // Pushed only after a successful submit, so entry k is the volume under frame k, as
        // fadedRange expects.
        sink.frameVolumes.push_back(uint8_t(musicPlayer.volume.load()));
    }
    captureReportProgress(sink, t);
    return CaptureStep::Continue;
}

bool captureFinishWithTrack(CaptureSink& sink, std::string& error) {
    return captureFinish(sink, musicPlayer.samples.data(), musicPlayer.samples.size(), kMusicRate,
                         error);
}

// The pointer is cleared before finishing, so a second call does nothing even if this one failed.
bool captureFinishActive() {
    CaptureSink* sink = activeCapture;
    if (!sink)
        return true;
    activeCapture = nullptr;
    std::string error;
    if (captureFinishWithTrack(*sink, error))
        return true;
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
}

namespace {

// watchSchedule takes a plain function, so the sink reaches noteScheduleEvent through this
// pointer, set only for the duration of the call.
CaptureSink* scheduleSink = nullptr; // the sink whose watch is being updated

// Every event is kept for the chapter list and printed on its own line, after ending any progress
// line.
void noteScheduleEvent(const ScheduleEvent& event) {
    scheduleSink->scheduleEvents.push_back(event);
    endProgressLine(*scheduleSink);
    std::fprintf(stderr, "%s\n", describeScheduleEvent(event).c_str());
    std::fflush(stderr);
}

bool previewing() {
    return demoSettings.runMode == kPreviewRunMode;
}

// A run with nothing to end it still stops a little after the schedule's end.
constexpr double kEndWithoutTrack = 480.0;

} // namespace

void captureWatchSchedule(CaptureSink& sink, double t) {
    scheduleSink = &sink;
    watchSchedule(sink.scheduleWatch, t, noteScheduleEvent);
    scheduleSink = nullptr;
}

// A preview ends when its scene is over. Any run ends past the track's length, or past 480 s when
// no track is loaded.
bool captureReachedNaturalEnd(const CaptureSink&, double t) {
    if (previewing()) {
        const Scene* scene = scheduledScene(demoSettings.previewScene);
        if (scene != nullptr && scene->phase() == ScenePhase::Over) {
            return true;
        }
    }
    const double trackEnd = musicLength();
    return t > (trackEnd > 0.0 ? trackEnd : kEndWithoutTrack);
}

// Ends at the last drawn time of the schedule (or of the previewed scene), cut short by a known
// track: a 90 s track with a 120 s schedule gives 90 s.
double captureExpectedEnd(double trackLength) {
    double end = kSceneSchedule.back().lastDrawn;
    if (previewing()) {
        end = scheduleEntry(demoSettings.previewScene).lastDrawn;
    }
    return trackLength > 0.0 ? std::min(end, trackLength) : end;
}

// A negative trackLength means the track is not loaded yet, so only the schedule's end is used. A
// `to` past that end is then left alone, because the track may end elsewhere. A known end that
// `to` exceeds turns `to` into "no end".
bool captureFitToEnd(CaptureOptions& options, double trackLength, std::string& error) {
    const bool trackToCome = trackLength < 0.0;
    trackLength = std::max(trackLength, 0.0);
    const double end = captureExpectedEnd(trackLength);
    const double scheduleEnd = captureExpectedEnd(0.0);
    std::string what = "the presentation";
    // The track is named only when it is what cuts the run short, e.g. 90 s against a 120 s
    // schedule.
    if (trackLength > 0.0 && trackLength < scheduleEnd) {
        what = "the music track";
    } else if (previewing()) {
        what = std::string("the ") + scheduleEntry(demoSettings.previewScene).name + " scene";
    }
    char text[200];
    if (options.from > end + kTimeTolerance) {
        std::snprintf(text, sizeof text,
                      "capture: --from %g s is past the end of %s (%.2f s): there is nothing to "
                      "capture",
                      options.from, what.c_str(), end);
        error = text;
        return false;
    }
    if (options.to > end + kTimeTolerance && !trackToCome) {
        std::fprintf(stderr,
                     "capture: --to %g s is past the end of %s (%.2f s); the capture "
                     "stops there\n",
                     options.to, what.c_str(), end);
        options.to = -1.0; // where a capture without --to stops
    }
    return true;
}

// Turns each scene start into a chapter measured from the first captured frame. Starts before the
// capture clamp to 0, so the last scene begun before it opens the video at 0. Each chapter ends
// where the next begins, and the last one at the video's length.
std::vector<CaptureChapter> captureChapters(const CaptureSink& sink) {
    std::vector<CaptureChapter> chapters;
    if (sink.framesWritten == 0 || sink.options.fps <= 0) {
        return chapters;
    }
    // Video frame k shows presentation time firstFrameTime + k / fps, from k / fps on.
    const double length = double(sink.framesWritten) / sink.options.fps;
    for (const ScheduleEvent& event : sink.scheduleEvents) {
        if (event.kind != ScheduleEventKind::SceneStarts) {
            continue;
        }
        std::string title = scheduleEntry(event.scene).name;
        // The scene name gets a capital first letter for the title: "intro" becomes "Intro".
        title[0] = char(std::toupper(static_cast<unsigned char>(title[0])));
        const double start = std::clamp(event.time - sink.firstFrameTime, 0.0, length);
        if (!chapters.empty()) {
            // With starts of 0, 0 and 5 s, the second replaces the first, giving chapters 0–5 and
            // 5–end.
            if (start <= chapters.back().start) {
                chapters.pop_back(); // replaced before it was ever on screen
            } else {
                chapters.back().end = start;
            }
        }
        // A scene starting at or after the video's end adds no chapter, though it still closed the
        // one before.
        if (start < length) {
            chapters.push_back({start, length, title});
        }
    }
    return chapters;
}

// ffmpeg's metadata file format, with times in milliseconds: a start of 12.3456 s becomes 12346.
std::string chapterMetadata(const std::vector<CaptureChapter>& chapters) {
    std::string text = ";FFMETADATA1\n";
    for (const CaptureChapter& chapter : chapters) {
        char block[160];
        std::snprintf(block, sizeof block, "\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=%lld\nEND=%lld\n",
                      static_cast<long long>(std::llround(chapter.start * 1000.0)),
                      static_cast<long long>(std::llround(chapter.end * 1000.0)));
        text += block;
        text += "title=" + chapter.title + "\n";
    }
    return text;
}

// Undoes a capture at any stage: the writer is joined and the encoder waited for, then the
// soundless video is removed. Each step is a no-op when that part never started.
void captureAbort(CaptureSink& sink) {
    stopWorker(sink);
    stopEncoder(sink);
    endProgressLine(sink);
    removeFile(sink.videoTemp);
    sink.videoTemp.clear();
    // Folders this run made and left empty go again; one that holds anything stays.
    for (auto it = sink.createdFolders.rbegin(); it != sink.createdFolders.rend(); ++it) {
        std::error_code ec;
        fs::remove(*it, ec);
    }
    sink.createdFolders.clear();
}

// Builds a complete PNG in `png` from bottom-up RGB rows, writing them top-down.
void encodePng(const uint8_t* rgbBottomUp, int width, int height, std::vector<uint8_t>& png) {
    // Sub filter on every row (flat areas and gradients become runs), then libdeflate's fastest
    // level: on rendered frames it is about as small as zlib's default level at a tenth of its
    // time. One compressor per writer thread, kept for the thread's life.
    struct Compressor {
        libdeflate_compressor* c = libdeflate_alloc_compressor(1);
        ~Compressor() { libdeflate_free_compressor(c); }
    };
    thread_local Compressor compressor;
    thread_local std::vector<uint8_t> filtered;
    thread_local std::vector<uint8_t> deflated;
    const size_t rowBytes = size_t(width) * 3;
    filtered.resize((rowBytes + 1) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = rgbBottomUp + size_t(height - 1 - y) * rowBytes;
        uint8_t* dst = filtered.data() + size_t(y) * (rowBytes + 1);
        // Filter type 1 (Sub): each byte is stored minus the same channel of the pixel to its
        // left, modulo 256. The first pixel is stored as is. Neighbouring reds of 10 and 13 store
        // 13 as 3.
        dst[0] = 1;
        for (size_t k = 0; k < 3 && k < rowBytes; ++k)
            dst[1 + k] = src[k];
        for (size_t k = 3; k < rowBytes; ++k)
            dst[1 + k] = uint8_t(src[k] - src[k - 3]);
    }
    // Sized to the worst case first, then shrunk to the bytes the compressor actually wrote.
    deflated.resize(libdeflate_zlib_compress_bound(compressor.c, filtered.size()));
    deflated.resize(libdeflate_zlib_compress(compressor.c, filtered.data(), filtered.size(),
                                             deflated.data(), deflated.size()));

    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png.assign(signature, signature + 8);
    std::vector<uint8_t> header;
    putBigEndian32(header, uint32_t(width));
    putBigEndian32(header, uint32_t(height));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8-bit RGB, deflate, adaptive, no interlace
    putPngChunk(png, "IHDR", header.data(), header.size());
    putPngChunk(png, "IDAT", deflated.data(), deflated.size());
    putPngChunk(png, "IEND", nullptr, 0);
}

// Writes a mono 16-bit PCM WAV of `count` samples starting at track sample `first`. Positions
// outside the track are written as silence, so the file always has the requested length.
bool writeWavRange(const std::string& path, const int16_t* pcm, size_t sampleCount, int rate,
                   int64_t first, int64_t count, std::string& error) {
    std::vector<uint8_t> bytes;
    // Two bytes per mono 16-bit sample: 96000 samples make 192000 data bytes.
    const uint32_t dataBytes = uint32_t(count * 2);
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
    };
    auto put16 = [&](uint16_t v) {
        bytes.push_back(uint8_t(v));
        bytes.push_back(uint8_t(v >> 8));
    };
    bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
    // RIFF size is the 36 header bytes after this field plus the data: 44 bytes in all for an
    // empty file.
    put32(36 + dataBytes);
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(uint32_t(rate));
    // Bytes per second and block size for one 16-bit channel: rate*2 and 2.
    put32(uint32_t(rate) * 2);
    put16(2);
    put16(16);
    bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
    put32(dataBytes);
    bytes.reserve(bytes.size() + dataBytes);
    for (int64_t i = 0; i < count; ++i) {
        const int64_t at = first + i;
        const int16_t s = at >= 0 && uint64_t(at) < sampleCount ? pcm[at] : 0;
        // Samples go out little-endian, low byte first, as WAV requires.
        put16(uint16_t(s));
    }
    return writeFile(path, bytes, error);
}
