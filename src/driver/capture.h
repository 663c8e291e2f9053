// Frame-exact capture: the presentation runs on a fixed step of 1/fps seconds with a virtual
// music clock, and the frames read back from the window go either into numbered PNG files or
// through ffmpeg into a video with the matching stretch of the track.
//
// Per frame the caller asks captureFrameAction for the frame's presentation time: frames before
// `from` are rendered but not read back (so a capture from T equals the same frames of a capture
// from 0), frames after `to` end the capture.
#pragma once

#include "framework/scene_schedule.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct CaptureOptions {
    std::string path;  // folder ending in '/' for PNG frames, or a .mp4/.mkv/.mov video file
    int fps = 60;      // frames per presentation second
    double from = 0.0; // first presentation time read back
    double to = -1.0;  // last presentation time read back; negative: until the presentation ends
};

enum class CaptureOptionParse { NotCaptureOption, Consumed, Error };

// Recognises --capture PATH, --fps N, --from T and --to T at argv[index]; on Consumed, `index`
// is left on the option's value. Error leaves a message in `error`.
CaptureOptionParse parseCaptureOption(CaptureOptions& options, int argc, const char* const* argv,
                                      int& index, std::string& error);
// Checks the options as a whole (call after parsing): fps range, from/to order, target kind.
bool validateCaptureOptions(const CaptureOptions& options, std::string& error);

enum class CaptureFrameAction { Skip, Read, Finish };

struct CaptureFrame {
    std::vector<uint8_t> rgb; // bottom-up rows as glReadPixels returns them
    int width = 0;
    int height = 0;
    int64_t index = 0;
};

// Free space a capture target needs before anything is rendered: two frames as read back from
// the 800 x 600 window. A disk this full would fail within the first frames.
constexpr uint64_t kRoomForFirstFrames = 2ull * 800 * 600 * 3;

// Where a capture's time went, in seconds over the whole run (for benchmarks and progress).
struct CaptureTimes {
    double readBack = 0.0;   // the renderer copying frames out of GL (after it finished drawing)
    double handOff = 0.0;    // the renderer waiting for room in the writer's queue
    double writerCpu = 0.0;  // the writer thread's processor time (PNG encoding, pipe writes)
    double encoderCpu = 0.0; // ffmpeg's processor time while encoding, once it has ended
};

struct CaptureSink {
    CaptureOptions options;
    bool toVideo = false;
    double expectedEnd = 0.0;  // presentation time the capture should reach, for progress
    std::string videoTemp;     // video stream before the audio is muxed in, beside the target
    int encoderPid = -1;       // ffmpeg reading raw frames on its standard input
    int encoderInput = -1;     // write end of that pipe
    int64_t framesWritten = 0; // frames handed to the writer
    int64_t framesDone = 0;    // frames the writer has put whole into a file or the encoder
    // Folders this run made for its frames, outermost first: removed again while still empty
    // when the capture fails or is interrupted before writing anything.
    std::vector<std::string> createdFolders;
    double firstFrameTime = -1.0;
    double startWall = 0.0; // steady-clock seconds at the first read frame
    double lastProgressWall = -1.0;
    bool progressShown = false;
    // The music volume (0..255) while each written frame was shown; the muxed audio follows it,
    // so the video keeps the end-of-music and quit fades. Frames without an entry are at 255.
    std::vector<uint8_t> frameVolumes;
    bool glErrorReported = false; // the first GL error of the run is reported, once
    // Scene starts and ends seen so far, in the order they happened.
    ScheduleWatch scheduleWatch;
    std::vector<ScheduleEvent> scheduleEvents;

    // Encoding and writing run on one worker thread, a few frames behind the renderer.
    std::thread worker;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<CaptureFrame> queue;
    std::vector<CaptureFrame> spare; // recycled buffers: no allocation per frame once running
    bool stopping = false;
    std::string workerError;
    CaptureTimes times;

    CaptureSink() = default;
    CaptureSink(const CaptureSink&) = delete;
    CaptureSink& operator=(const CaptureSink&) = delete;
    ~CaptureSink(); // an unfinished capture is aborted: worker stopped, ffmpeg ended
};

// Prepares the target before anything is rendered: makes the folder, or checks for ffmpeg; then
// checks that the folder takes files, that the video's name fits and that there is room for the
// first frames (kRoomForFirstFrames), and warns when a frame folder already holds frames.
// `expectedEnd` is the presentation time a capture without `to` is expected to reach.
bool captureOpen(CaptureSink& sink, const CaptureOptions& options, double expectedEnd,
                 std::string& error);
// What to do with the frame that shows presentation time `t`.
CaptureFrameAction captureFrameAction(const CaptureSink& sink, double t);
// A buffer to read the next frame into (width * height * 3 bytes), reused between frames.
CaptureFrame captureTakeBuffer(CaptureSink& sink, int width, int height);
// Queues a frame read back at presentation time `t`. False when writing has failed.
bool captureSubmitFrame(CaptureSink& sink, CaptureFrame&& frame, double t, std::string& error);
// Updates the progress line on stderr (at most a few times a second).
void captureReportProgress(CaptureSink& sink, double t);
// Frames the capture is to write in all: from the first one at or after `from` to `to` (or the
// expected end), never fewer than already written.
int64_t captureFrameTotal(const CaptureSink& sink);
// Writes what is queued, closes the target and, for a video, muxes in the track's samples that
// match the frames written (silence where the track has none). Every file appears whole under its
// name or not at all: the video is muxed under a temporary name and renamed over the target at
// the end. False with a message on failure; the target is then untouched, and when only adding
// the sound failed the encoded video is kept (the message names it).
bool captureFinish(CaptureSink& sink, const int16_t* pcm, size_t sampleCount, int rate,
                   std::string& error);
// Ends a capture that a signal (named `signalName`) interrupted at presentation time `t`, saying
// so on stderr: "interrupted by SIGINT at frame N of M". The frames already read back are
// written; a frame folder keeps its whole frames, and a video is finished up to its last whole
// frame and kept, with its sound, beside the target as NAME.partial.EXT (the target itself is
// untouched). True when something was kept.
bool captureInterrupt(CaptureSink& sink, const char* signalName, double t, const int16_t* pcm,
                      size_t sampleCount, int rate);
// Sets up a capture run before start-up: opens `sink` (ffmpeg checked, folder made), makes it the
// activeCapture, switches the frame clock to the fixed step and the music player to its virtual
// clock (no audio device). False with a message when the target cannot be used.
//
// Then per frame: captureBeforeFrame(presentationTime); runFrame(); captureAfterFrame(...) before
// the swap; and captureFinishActive() on every path that ends the run.
bool captureBeginRun(CaptureSink& sink, const CaptureOptions& options, std::string& error);

// Fixed-step frame clock: from now on the frame clock (clockElapsed) moves by exactly 1/fps per
// captureBeforeFrame and not at all in between, so every frame's measured step is 1/fps.
void captureUseFixedClock(int fps);
// Before each frame of a capture: one step of the fixed clock, and the virtual music clock put
// where the picture is (so the frame driver's sync pull is zero and the spectrum is the one at
// `presentationTime`). The music player must run with `virtualClock`.
void captureBeforeFrame(double presentationTime);

// The presentation's own capture, when one runs: the process-ending paths finish it.
extern CaptureSink* activeCapture;

enum class CaptureStep { Continue, Done, Failed };

// After the frame showing presentation time `t` is drawn (before the swap): reads it back from the
// window when it is in range and queues it, and updates the progress line. Done once past `to`.
CaptureStep captureAfterFrame(CaptureSink& sink, double t, int width, int height,
                              std::string& error);
// Finishes `sink` with the music player's track as the audio.
bool captureFinishWithTrack(CaptureSink& sink, std::string& error);
// For the paths that end the process: finishes activeCapture, if any, with the track and reports
// a failure on stderr. False when the capture failed (the process should then exit with 1).
bool captureFinishActive();

// After the scenes of a frame at presentation time t: notes every scene that started or ended
// and the end of the presentation, and prints each on stderr ("island starts at 46.02 s").
void captureWatchSchedule(CaptureSink& sink, double t);
// Whether a capture without --to is complete after the frame at t: the previewed scene is over
// (a preview of any scene but the last never ends by itself), or the track has ended.
bool captureReachedNaturalEnd(const CaptureSink& sink, double t);
// The presentation time a capture run is expected to reach (for progress): the previewed scene's
// last frame or the presentation's end, and never past the end of the track.
double captureExpectedEnd(double trackLength);

// Fits the range to where the presentation ends (the previewed scene's last frame, or the
// presentation's, and never past a track of `trackLength` seconds; 0 for none): a `to` past it
// is dropped with a line on stderr, so the capture stops where one without --to would. False
// with a message when `from` lies past it: nothing would be captured. A negative `trackLength`
// says a track is yet to be loaded: only `from` is checked, `to` waits for the track.
bool captureFitToEnd(CaptureOptions& options, double trackLength, std::string& error);

// One chapter of a captured video: the scene on screen from `start` seconds of the video on.
struct CaptureChapter {
    double start = 0.0;
    double end = 0.0;
    std::string title;
};
// The video's chapters, one per scene from the frame it starts in, as far as the written frames
// reach: a scene that started before the first written frame opens the video.
std::vector<CaptureChapter> captureChapters(const CaptureSink& sink);
// The chapters in ffmpeg's metadata file format (times in milliseconds).
std::string chapterMetadata(const std::vector<CaptureChapter>& chapters);

// Stops a capture after a failure: ends the worker and ffmpeg and removes temporary files and
// the folders the run made, while they are empty.
void captureAbort(CaptureSink& sink);

// PNG of an RGB frame given bottom-up (written top-down); identical input gives identical bytes.
void encodePng(const uint8_t* rgbBottomUp, int width, int height, std::vector<uint8_t>& png);
// 16-bit mono PCM WAV file of `count` samples from `first` (zeros outside the track). False with
// the reason in `error`.
bool writeWavRange(const std::string& path, const int16_t* pcm, size_t sampleCount, int rate,
                   int64_t first, int64_t count, std::string& error);
