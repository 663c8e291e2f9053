// exposure: how a capture is exposed, frame by frame: the share of pixels clipped to a pale colour
// (two or more channels at 250 or above), the share of near-black pixels (every channel below 16)
// and the mean level; a summary per second and per scene; the frames over a threshold. Reads a
// folder of PNG frames (as --capture DIR/ writes them) or a video (as --capture FILE.mp4 writes
// it), both through ffmpeg, which decodes them into raw RGB.
#include "command_registry.h"

#include "framework/scene_schedule.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

// posix_spawnp below is handed the current environment explicitly, so ffmpeg and ffprobe see the
// same PATH and variables as this process.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Thresholds in 8-bit levels: a channel at 250 to 255 counts as clipped high, one at 0 to 15 as
// near black.
constexpr int kPaleLevel = 250;
constexpr int kBlackLevel = 16;

// All three measures describe one picture and stay 0 when the picture has no pixels.
struct Exposure {
    double pale = 0.0;  // share of pixels with two or more channels at kPaleLevel or above
    double black = 0.0; // share of pixels with every channel below kBlackLevel
    double mean = 0.0;  // mean of all channel values, 0..255
};

// One measured frame; time stays -1 for a PNG whose name carries no frame number, and such samples
// are left out of the per-second table.
struct Sample {
    std::string name; // file name, or "frame N" of a video
    double time =
        -1.0; // presentation seconds, or video seconds when no start was given; <0 unknown
    std::string scene;
    Exposure exposure;
};

// The parsed command line; from and fps are used even when not given, so without --from times
// start at 0 and count source seconds.
struct Options {
    std::string source;
    double from = 0.0;
    bool fromGiven = false;
    // Always used for PNG folders, and for a video only when --fps was given or the video reports
    // no rate.
    double fps = 60.0;
    bool fpsGiven = false;
    double every = 0.0; // seconds between samples; 0 takes every frame
    double threshold = 30.0;
    // A negative value leaves the --max-pale check off.
    double maxPale = -1.0;
    std::string scene; // every frame's scene, for a --scene capture; empty: from the schedule
    bool quiet = false;
};

// rgb holds `pixels` packed RGB triples. For example, (255, 252, 10) counts as pale since two
// channels reach 250, while (255, 100, 100) does not; (10, 15, 3) counts as black, while (10, 16,
// 3) does not.
Exposure measure(const uint8_t* rgb, size_t pixels) {
    size_t pale = 0;
    size_t black = 0;
    uint64_t sum = 0;
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* p = rgb + 3 * i;
        const int high = (p[0] >= kPaleLevel) + (p[1] >= kPaleLevel) + (p[2] >= kPaleLevel);
        pale += high >= 2 ? 1 : 0;
        black += (p[0] < kBlackLevel && p[1] < kBlackLevel && p[2] < kBlackLevel) ? 1 : 0;
        // The sum is 64-bit because 3 * 255 per pixel over a large picture can pass 32 bits; mean
        // divides it by the channel count, 3 * pixels.
        sum += uint64_t(p[0]) + p[1] + p[2];
    }
    Exposure e;
    if (pixels > 0) {
        e.pale = 100.0 * double(pale) / double(pixels);
        e.black = 100.0 * double(black) / double(pixels);
        e.mean = double(sum) / (3.0 * double(pixels));
    }
    return e;
}

// Runs a program with its standard output on a pipe; the caller reads `fd` and then waits.
bool startReader(const std::vector<std::string>& args, int& fd, pid_t& pid) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, the pipe's write end becomes standard output; both original ends are then
    // closed there, so the child holds only descriptor 1 on the pipe.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    // posix_spawnp searches PATH for argv[0], so "ffmpeg" and "ffprobe" are found by name; status
    // is an error number, not the child's exit status.
    const int status = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    // The parent drops its write end right after spawning, on success and failure alike; otherwise
    // read would never see end of file after the child exits.
    if (status != 0) {
        ::close(pipeEnds[0]);
        return false;
    }
    fd = pipeEnds[0];
    return true;
}

// Loops until size bytes arrive, since one pipe read can return less; returns false on end of file
// or error before that, so a partial frame is never handed on.
bool readFully(int fd, uint8_t* data, size_t size) {
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, data + got, size - got);
        if (n <= 0) {
            return false;
        }
        got += size_t(n);
    }
    return true;
}

// Closing the read end before waiting lets a child that still has output to write fail rather than
// block on a full pipe, so waitpid returns. Returns true only when the child exited normally with
// status 0.
bool finish(int fd, pid_t pid) {
    ::close(fd);
    int status = 0;
    if (::waitpid(pid, &status, 0) < 0) {
        return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The whole standard output of a program; false when it cannot run or fails.
bool runForText(const std::vector<std::string>& args, std::string& text) {
    int fd = -1;
    pid_t pid = -1;
    if (!startReader(args, fd, pid)) {
        return false;
    }
    char buffer[4096];
    ssize_t n = 0;
    // Reads until end of file, which comes when the child closes its output, then waits for its
    // status.
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
        text.append(buffer, size_t(n));
    }
    return finish(fd, pid);
}

// Splits at '\n' without keeping it; a final line without '\n' is kept and a trailing '\n' adds no
// empty line, so "a\nb\n" gives {"a", "b"}.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// Every separator starts a new field, so empty fields survive: "a,,b" gives {"a", "", "b"} and ""
// gives {""}.
std::vector<std::string> splitFields(const std::string& line, char separator) {
    std::vector<std::string> fields;
    size_t at = 0;
    for (;;) {
        const size_t end = line.find(separator, at);
        fields.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) {
            return fields;
        }
        at = end + 1;
    }
}

// The scene on screen at presentation time t: the last one that has started by then.
std::string sceneAt(double t) {
    const char* name = "";
    for (const SceneScheduleEntry& entry : kSceneSchedule) {
        // The 1e-6 slack lets a time computed a hair before a start, such as 112.79999999, still
        // fall in the scene starting at 112.8; with no entry reached, the name is empty.
        if (t + 1e-6 >= entry.firstActive) {
            name = entry.name;
        }
    }
    return name;
}

// Returns 0 for a name that is not a scene, so the local time printed for it equals the
// presentation time.
double sceneStart(const std::string& name) {
    SceneId id;
    return sceneIdFromName(name, id) ? scheduleEntry(id).firstActive : 0.0;
}

// A chapter's start in video seconds and its title in lower case.
struct Chapter {
    double start = 0.0;
    std::string title;
};

struct VideoInfo {
    int width = 0;
    int height = 0;
    double fps = 0.0;
    std::vector<Chapter> chapters;
};

// Reads ffprobe's rates, written as a fraction or a plain number: "30000/1001" gives about 29.97,
// "60" gives 60, and a zero denominator such as "0/0" gives 0, meaning unknown.
double parseRate(const std::string& text) {
    const size_t slash = text.find('/');
    if (slash == std::string::npos) {
        return std::atof(text.c_str());
    }
    const double den = std::atof(text.c_str() + slash + 1);
    return den > 0.0 ? std::atof(text.substr(0, slash).c_str()) / den : 0.0;
}

// Runs ffprobe twice: once for the first video stream's size and average rate, which must succeed,
// and once for chapters, where a failure leaves the list empty.
bool probeVideo(const std::string& path, VideoInfo& info, std::string& error) {
    std::string text;
    if (!runForText({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                     "stream=width,height,avg_frame_rate", "-of", "default=nw=1", path},
                    text)) {
        error = "ffprobe cannot read " + path + " (is ffmpeg installed?)";
        return false;
    }
    // The output has one key=value line per entry; unknown keys and lines without '=' are skipped.
    for (const std::string& line : splitLines(text)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        if (key == "width") {
            info.width = std::atoi(value.c_str());
        } else if (key == "height") {
            info.height = std::atoi(value.c_str());
        } else if (key == "avg_frame_rate") {
            info.fps = parseRate(value);
        }
    }
    // Rejects a missing size as well as one over 16384, which bounds the per-frame buffer.
    if (info.width <= 0 || info.height <= 0 || info.width > 16384 || info.height > 16384) {
        error = path + " has no video stream of a usable size";
        return false;
    }
    std::string chapters;
    if (runForText({"ffprobe", "-v", "error", "-show_chapters", "-of", "csv=p=0", path},
                   chapters)) {
        // id, time base, start, start time, end, end time, title
        for (const std::string& line : splitLines(chapters)) {
            const std::vector<std::string> f = splitFields(line, ',');
            if (f.size() >= 7) {
                // Field 3 is the chapter's start in seconds and field 6 its title; shorter lines
                // are skipped. Titles are lowered before being used as scene names.
                std::string title = f[6];
                std::transform(title.begin(), title.end(), title.begin(),
                               [](unsigned char c) { return char(std::tolower(c)); });
                info.chapters.push_back({std::atof(f[3].c_str()), title});
            }
        }
    }
    return true;
}

// Returns the title of the last chapter whose start is at or before videoTime, with the same 1e-6
// slack as sceneAt; empty before the first chapter or when there are no chapters.
std::string chapterAt(const std::vector<Chapter>& chapters, double videoTime) {
    std::string title;
    for (const Chapter& c : chapters) {
        if (videoTime + 1e-6 >= c.start) {
            title = c.title;
        }
    }
    return title;
}

// Frame n of the source, as a presentation time (or a source time without --from).
double frameTime(const Options& o, double fps, int64_t n) {
    // With from 112.8 and fps 60, frame 120 is at 114.8 s.
    return o.from + double(n) / fps;
}

// Gives the number of source frames between samples: every 0.5 at 60 fps gives 30; a value
// rounding to 0, like 0.001 at 60 fps, still gives 1; and no --every takes every frame.
int64_t sampleStep(const Options& o, double fps) {
    return o.every > 0.0 ? std::max<int64_t>(1, std::llround(o.every * fps)) : 1;
}

bool readVideo(const Options& o, std::vector<Sample>& samples, std::string& error) {
    VideoInfo info;
    if (!probeVideo(o.source, info, error)) {
        return false;
    }
    // An explicit --fps wins over the rate the video reports.
    const double fps = o.fpsGiven ? o.fps : (info.fps > 0.0 ? info.fps : o.fps);
    const int64_t step = sampleStep(o, fps);
    // The select filter keeps frames whose index is a multiple of step, with the comma escaped for
    // the filter syntax; passthrough keeps ffmpeg from duplicating or dropping frames for a
    // constant rate, so the k-th picture read is source frame k * step.
    const std::vector<std::string> args = {"ffmpeg",
                                           "-v",
                                           "error",
                                           "-i",
                                           o.source,
                                           "-vf",
                                           "select=not(mod(n\\," + std::to_string(step) + "))",
                                           "-fps_mode",
                                           "passthrough",
                                           "-f",
                                           "rawvideo",
                                           "-pix_fmt",
                                           "rgb24",
                                           "pipe:1"};
    int fd = -1;
    pid_t pid = -1;
    if (!startReader(args, fd, pid)) {
        error = "cannot start ffmpeg (is it installed?)";
        return false;
    }
    const size_t pixels = size_t(info.width) * size_t(info.height);
    std::vector<uint8_t> frame(3 * pixels);
    // Each iteration reads one whole RGB frame of width * height * 3 bytes; the loop ends at the
    // first short read, normally ffmpeg's end of output.
    for (int64_t k = 0; readFully(fd, frame.data(), frame.size()); ++k) {
        const int64_t n = k * step;
        Sample s;
        s.name = "frame " + std::to_string(n);
        s.time = frameTime(o, fps, n);
        // Chapters lie on the video's own timeline, so they are looked up with n / fps, not with
        // the time shifted by --from.
        const std::string chapter = chapterAt(info.chapters, double(n) / fps);
        // The scene is chosen by precedence: --scene, then the chapter title, then the schedule
        // when --from is known; otherwise none.
        s.scene = !o.scene.empty()   ? o.scene
                  : !chapter.empty() ? chapter
                                     : (o.fromGiven ? sceneAt(s.time) : "");
        s.exposure = measure(frame.data(), pixels);
        samples.push_back(s);
        // The progress line is drawn only when standard error is a terminal, with \r overwriting
        // it in place.
        if (!o.quiet && isatty(2)) {
            std::fprintf(stderr, "\rexposure: %lld frames read", static_cast<long long>(n + 1));
        }
    }
    if (!o.quiet && isatty(2)) {
        std::fputc('\n', stderr);
    }
    // A failed ffmpeg exit makes the whole read fail, even when some frames were already measured.
    if (!finish(fd, pid)) {
        error = "ffmpeg could not decode " + o.source;
        return false;
    }
    return true;
}

// Width and height from a PNG's header, which ffmpeg's raw output does not carry.
bool pngSize(const fs::path& path, int& width, int& height) {
    FILE* f = std::fopen(path.string().c_str(), "rb");
    if (f == nullptr) {
        return false;
    }
    uint8_t head[24];
    // Checks for "PNG" at bytes 1 to 3 and "IHDR" at bytes 12 to 15; width and height then sit at
    // bytes 16 and 20 of the 24 bytes read.
    const bool ok = std::fread(head, 1, sizeof head, f) == sizeof head &&
                    std::memcmp(head + 1, "PNG", 3) == 0 && std::memcmp(head + 12, "IHDR", 4) == 0;
    std::fclose(f);
    if (!ok) {
        return false;
    }
    auto be32 = [](const uint8_t* p) {
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    };
    width = int(be32(head + 16));
    height = int(be32(head + 20));
    return width > 0 && height > 0 && width <= 16384 && height <= 16384;
}

// "frame-000123.png" -> 123; -1 for other names.
int64_t frameNumber(const std::string& name) {
    // Needs "frame-", at least one character and ".png", so "frame-7.png" (11 characters) is the
    // shortest name accepted.
    if (name.size() < 11 || name.compare(0, 6, "frame-") != 0 ||
        name.compare(name.size() - 4, 4, ".png") != 0) {
        return -1;
    }
    // Takes the characters between the 6-byte prefix and the 4-byte suffix: "frame-000123.png" has
    // 16 characters, leaving the 6 digits "000123".
    const std::string digits = name.substr(6, name.size() - 10);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) {
        return -1;
    }
    return std::atoll(digits.c_str());
}

// One picture through its own ffmpeg run: the slow way, for frames the batch could not decode.
bool decodeOne(const fs::path& path, std::vector<uint8_t>& rgb, bool& started) {
    int fd = -1;
    pid_t pid = -1;
    started = startReader({"ffmpeg", "-v", "error", "-i", path.string(), "-f", "rawvideo",
                           "-pix_fmt", "rgb24", "pipe:1"},
                          fd, pid);
    if (!started) {
        return false;
    }
    // rgb must already be sized to the picture's bytes; a picture that yields fewer bytes fails.
    const bool whole = readFully(fd, rgb.data(), rgb.size());
    // finish runs even after a short read, so the child is always waited for; started tells the
    // caller whether a failure means ffmpeg itself could not run.
    return finish(fd, pid) && whole;
}

// Many pictures of one size through one ffmpeg run (its concat list); calls `take` with each
// decoded picture in order. Returns how many were decoded; the rest is left to decodeOne.
size_t decodeBatch(const std::vector<fs::path>& paths, size_t pixels, const fs::path& listPath,
                   const std::function<void(size_t, const std::vector<uint8_t>&)>& take) {
    {
        // The list is written and closed in this inner scope, so it is flushed before ffmpeg opens
        // it.
        std::ofstream list(listPath);
        list << "ffconcat version 1.0\n";
        for (const fs::path& p : paths) {
            std::string quoted;
            // Each path is made absolute and wrapped in single quotes, with every ' written as
            // '\'' so that a quote in a file name closes the quote, adds an escaped one and
            // reopens it.
            for (char c : fs::absolute(p).string()) {
                quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
            }
            list << "file '" << quoted << "'\n";
        }
        if (!list) {
            return 0;
        }
    }
    int fd = -1;
    pid_t pid = -1;
    // -safe 0 lets the list name absolute paths; -v quiet is used because a picture the batch
    // cannot decode is retried one by one rather than reported here.
    if (!startReader({"ffmpeg", "-v", "quiet", "-f", "concat", "-safe", "0", "-i",
                      listPath.string(), "-f", "rawvideo", "-pix_fmt", "rgb24", "pipe:1"},
                     fd, pid)) {
        return 0;
    }
    std::vector<uint8_t> rgb(3 * pixels);
    size_t decoded = 0;
    // take gets the index in paths and the decoded bytes; reading stops after paths.size()
    // pictures even if ffmpeg produces more.
    while (decoded < paths.size() && readFully(fd, rgb.data(), rgb.size())) {
        take(decoded, rgb);
        ++decoded;
    }
    // The exit status is not consulted: the caller relies only on the count of whole pictures
    // received.
    finish(fd, pid);
    return decoded;
}

// Measures the PNG frames in the folder in name order, decoding them through one batched ffmpeg
// run and falling back to one run per picture from the first frame the batch did not deliver.
bool readFolder(const Options& o, std::vector<Sample>& samples, std::string& error) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(o.source, ec)) {
        if (entry.is_regular_file() && entry.path().extension() == ".png") {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    if (names.empty()) {
        error = o.source + " holds no PNG frames";
        return false;
    }
    // The sampled frames whose header is sound and of the first one's size.
    const int64_t step = sampleStep(o, o.fps);
    std::vector<std::string> taken;
    std::vector<fs::path> paths;
    int width = 0;
    int height = 0;
    int unreadable = 0;
    for (const std::string& name : names) {
        const int64_t n = frameNumber(name);
        // Only named frames are thinned out by --every; a file whose name carries no frame number
        // is always taken. With step 30, frame-000030.png is taken and frame-000031.png is
        // skipped.
        if (n >= 0 && n % step != 0) {
            continue;
        }
        int w = 0;
        int h = 0;
        const fs::path path = fs::path(o.source) / name;
        // The first readable frame fixes width and height; every later one must match, since the
        // batch reads fixed-size pictures.
        if (!pngSize(path, w, h) || (!taken.empty() && (w != width || h != height))) {
            std::printf("%s: not a readable PNG frame%s\n", name.c_str(),
                        taken.empty() || w == 0 ? "" : " of the capture's size");
            ++unreadable;
            continue;
        }
        width = w;
        height = h;
        taken.push_back(name);
        paths.push_back(path);
    }
    const size_t pixels = size_t(width) * size_t(height);
    std::vector<Exposure> measured(taken.size());
    std::vector<bool> done(taken.size(), false);
    char listName[64];
    // The process id in the list file's name keeps two runs at the same time from sharing one
    // list.
    std::snprintf(listName, sizeof listName, "tessarvane-exposure-%d.txt", int(::getpid()));
    const fs::path listPath = fs::temp_directory_path(ec) / listName;
    // The lambda records each measure by index, and done marks which slots were filled.
    size_t decoded = decodeBatch(paths, pixels, listPath, [&](size_t i, const auto& rgb) {
        measured[i] = measure(rgb.data(), pixels);
        done[i] = true;
    });
    // The list is removed right after the batch whether or not it succeeded; errors are ignored
    // through ec.
    fs::remove(listPath, ec);
    // A frame the batch stopped at (a sound header over broken data) and those after it, one by
    // one.
    std::vector<uint8_t> rgb(3 * pixels);
    // Everything from the first undelivered frame on is retried alone, because the batch stops at
    // the first picture it cannot decode.
    for (size_t i = decoded; i < taken.size(); ++i) {
        bool started = false;
        if (decodeOne(paths[i], rgb, started)) {
            measured[i] = measure(rgb.data(), pixels);
            done[i] = true;
        } else if (!started) {
            error = "cannot start ffmpeg (is it installed?)";
            return false;
        } else {
            std::printf("%s: not a readable PNG frame\n", taken[i].c_str());
            ++unreadable;
        }
    }
    // Samples are made only for measured frames, in the sorted order of taken.
    for (size_t i = 0; i < taken.size(); ++i) {
        if (!done[i]) {
            continue;
        }
        const int64_t n = frameNumber(taken[i]);
        Sample s;
        s.name = taken[i];
        // Only frames named with a number get a time, and a scene from --scene or, with --from,
        // from the schedule; others keep time -1.
        if (n >= 0) {
            s.time = frameTime(o, o.fps, n);
            s.scene = !o.scene.empty() ? o.scene : (o.fromGiven ? sceneAt(s.time) : "");
        }
        s.exposure = measured[i];
        samples.push_back(s);
    }
    if (samples.empty()) {
        error = "no frame of " + o.source + " could be read";
        return false;
    }
    if (unreadable > 0) {
        std::printf("%d frames could not be read\n", unreadable);
    }
    return true;
}

// Holds the sums of one group's exposures; print divides them by count to give averages, palest is
// the group's largest pale share, and over counts frames strictly above the threshold.
struct Tally {
    int count = 0;
    double pale = 0.0;
    double palest = 0.0;
    double black = 0.0;
    double mean = 0.0;
    int over = 0;
    void add(const Exposure& e, double threshold) {
        ++count;
        pale += e.pale;
        palest = std::max(palest, e.pale);
        black += e.black;
        mean += e.mean;
        over += e.pale > threshold ? 1 : 0;
    }
    void print(const char* label, double threshold) const {
        std::printf(
            "%s  pale %5.1f %% (most %5.1f %%)  black %5.1f %%  mean %5.1f  frames %d, over "
            "%g %%: %d\n",
            label, pale / count, palest, black / count, mean / count, count, threshold, over);
    }
};

// Local scene time, for reading a line beside the scene's own timeline.
std::string timeLabel(const Options& o, const Sample& s) {
    char text[64];
    // A sample without a known time gets an empty label.
    if (s.time < 0.0) {
        return "";
    }
    // Local time is shown only with --from, since without it times are source seconds, not
    // presentation times.
    if (o.fromGiven && !s.scene.empty()) {
        std::snprintf(text, sizeof text, "%8.2f s  %-6s %6.2f", s.time, s.scene.c_str(),
                      s.time - sceneStart(s.scene));
    } else {
        std::snprintf(text, sizeof text, "%8.2f s  %-6s", s.time, s.scene.c_str());
    }
    return text;
}

// Prints every sample, then summaries per whole second, per scene and over all samples, then the
// list of frames over the threshold.
void report(const Options& o, const std::vector<Sample>& samples) {
    std::printf("per frame (time, scene, local time):\n");
    for (const Sample& s : samples) {
        std::printf("%-18s %s  pale %5.1f %%  black %5.1f %%  mean %5.1f\n", s.name.c_str(),
                    timeLabel(o, s).c_str(), s.exposure.pale, s.exposure.black, s.exposure.mean);
    }
    std::map<int64_t, Tally> seconds;
    std::vector<std::pair<std::string, Tally>> scenes; // in order of appearance
    Tally all;
    for (const Sample& s : samples) {
        all.add(s.exposure, o.threshold);
        if (s.time >= 0.0) {
            // Seconds are bucketed by floor with a small slack, so a time computed as 2.9999999999
            // lands in second 3; samples with unknown time are left out.
            seconds[int64_t(std::floor(s.time + 1e-9))].add(s.exposure, o.threshold);
        }
        const std::string scene = s.scene.empty() ? "(unknown)" : s.scene;
        // A linear search keeps scenes in order of first appearance, where a map would sort them
        // by name; samples without a scene share "(unknown)".
        auto it = std::find_if(scenes.begin(), scenes.end(),
                               [&](const auto& entry) { return entry.first == scene; });
        if (it == scenes.end()) {
            scenes.push_back({scene, Tally{}});
            it = scenes.end() - 1;
        }
        it->second.add(s.exposure, o.threshold);
    }
    // The per-second table is left out when no sample has a time.
    if (!seconds.empty()) {
        std::printf("\nper second:\n");
        for (const auto& [second, tally] : seconds) {
            char label[48];
            std::snprintf(label, sizeof label, "%6lld s", static_cast<long long>(second));
            tally.print(label, o.threshold);
        }
    }
    std::printf("\nper scene:\n");
    for (const auto& [scene, tally] : scenes) {
        char label[48];
        std::snprintf(label, sizeof label, "%-9s", scene.c_str());
        tally.print(label, o.threshold);
    }
    all.print("all      ", o.threshold);
    std::printf("\nframes over %g %% pale:", o.threshold);
    int listed = 0;
    for (const Sample& s : samples) {
        if (s.exposure.pale > o.threshold) {
            std::printf("\n  %-18s %s  pale %5.1f %%", s.name.c_str(), timeLabel(o, s).c_str(),
                        s.exposure.pale);
            ++listed;
        }
    }
    std::printf(listed == 0 ? " none\n" : "\n");
}

// Accepts only text that strtod consumes entirely as a finite number: "1.5" and "1e2" pass, while
// "", "1.5s" and "inf" fail.
bool parseNumber(const std::string& text, double& value) {
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end != nullptr && *end == '\0' && std::isfinite(value);
}

const char* kUsage = "usage: tessarvane-assets exposure DIR/|VIDEO [--from T] [--fps N] "
                     "[--every S] [--scene NAME] [--threshold P] [--max-pale P] [--quiet]\n";

void printHelp() {
    std::printf(
        "%s"
        "Measures the exposure of captured frames: per frame the share of pale-clipped pixels\n"
        "(two or more channels at 250 or above), of near-black pixels (every channel below 16)\n"
        "and the mean level; then a summary per second and per scene, and the frames whose\n"
        "pale share is over the threshold. The source is a folder of PNG frames as --capture\n"
        "DIR/ writes them (frame-000000.png, ...) or a video as --capture FILE.mp4 writes it;\n"
        "both are decoded through ffmpeg.\n"
        "\n"
        "  --from T        presentation time of the capture's first frame (the --from it was\n"
        "                  captured with; a --scene capture starts at the scene's start, e.g.\n"
        "                  112.8 for the moon): times and scenes then follow the schedule\n"
        "  --fps N         frames per second of a PNG capture (default 60; a video's own rate\n"
        "                  is read from it)\n"
        "  --every S       take one frame every S seconds (default: every frame)\n"
        "  --scene NAME    count every frame to that scene (a --scene capture of PNG frames\n"
        "                  goes on past the next scene's start)\n"
        "  --threshold P   list the frames more than P %% pale (default 30)\n"
        "  --max-pale P    exit with 1 when any frame read is more than P %% pale\n"
        "  --quiet         no progress line\n"
        "\n"
        "A video's chapters (captures write one per scene) name the scene of each frame.\n"
        "Example, the moon at 60 fps sampled once a second:\n"
        "  build/run/tessarvane --no-music --scene moon --capture moon.mp4\n"
        "  tessarvane-assets exposure moon.mp4 --from 112.8 --every 1\n",
        kUsage);
}

// Parses options, reads a folder or a video, and reports; exits 0, or 1 when --max-pale is
// exceeded, or 2 for a bad command line or a source that cannot be read.
int runExposure(const std::vector<std::string>& args) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        double value = 0.0;
        if (a == "--help" || a == "-h") {
            printHelp();
            return 0;
        } else if (a == "--quiet") {
            o.quiet = true;
        } else if (a == "--scene") {
            SceneId id;
            // The scene name is checked against the schedule here, so later lookups can rely on
            // it.
            if (!hasValue || !sceneIdFromName(args[i + 1], id)) {
                std::fprintf(stderr, "exposure: --scene takes one of %s\n",
                             sceneNameList().c_str());
                return 2;
            }
            o.scene = args[++i];
        } else if ((a == "--from" || a == "--fps" || a == "--every" || a == "--threshold" ||
                    a == "--max-pale")) {
            // Each numeric option consumes the next argument; ++i below skips it so it is not
            // taken as the source.
            if (!hasValue || !parseNumber(args[i + 1], value)) {
                std::fprintf(stderr, "exposure: %s needs a number\n%s", a.c_str(), kUsage);
                return 2;
            }
            ++i;
            if (a == "--from") {
                o.from = value;
                o.fromGiven = true;
            } else if (a == "--fps") {
                // fps is a divisor in frameTime, so zero and negative values are refused; --every
                // 0 stays allowed and means every frame.
                if (value <= 0.0) {
                    std::fprintf(stderr, "exposure: --fps must be above 0\n");
                    return 2;
                }
                o.fps = value;
                o.fpsGiven = true;
            } else if (a == "--every") {
                if (value < 0.0) {
                    std::fprintf(stderr, "exposure: --every must not be negative\n");
                    return 2;
                }
                o.every = value;
            } else if (a == "--threshold") {
                o.threshold = value;
            } else {
                o.maxPale = value;
            }
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "exposure: unknown option %s\n%s", a.c_str(), kUsage);
            return 2;
        } else if (o.source.empty()) {
            o.source = a;
        } else {
            std::fprintf(stderr, "%s", kUsage);
            return 2;
        }
    }
    if (o.source.empty()) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    std::error_code ec;
    if (!fs::exists(o.source, ec)) {
        std::fprintf(stderr, "exposure: %s does not exist\n", o.source.c_str());
        return 2;
    }
    std::vector<Sample> samples;
    std::string error;
    // A directory is read as PNG frames; anything else is handed to ffprobe and ffmpeg as a video.
    const bool ok = fs::is_directory(o.source, ec) ? readFolder(o, samples, error)
                                                   : readVideo(o, samples, error);
    if (!ok) {
        std::fprintf(stderr, "exposure: %s\n", error.c_str());
        return 2;
    }
    report(o, samples);
    // Only the palest sample is compared, so one frame over the limit fails the run.
    if (o.maxPale >= 0.0) {
        const auto palest =
            std::max_element(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) {
                return a.exposure.pale < b.exposure.pale;
            });
        // The test is strictly above, so a frame exactly at --max-pale passes.
        if (palest->exposure.pale > o.maxPale) {
            std::printf("over --max-pale %g %%: %s is %.1f %% pale\n", o.maxPale,
                        palest->name.c_str(), palest->exposure.pale);
            return 1;
        }
    }
    return 0;
}

} // namespace

TV_ASSET_COMMAND(exposure, "exposure",
                 "DIR/|VIDEO [--from T] [--fps N] [--every S] [--scene NAME] [--threshold P] "
                 "[--max-pale P]",
                 "measures pale-clipped and near-black shares and mean level of captured frames",
                 runExposure);
