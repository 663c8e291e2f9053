// Developer aids: the title-bar readout, camera marks handed over through the clipboard, the
// frame-rate log and the load report. None of them is active in a normal run.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "framework/demo_context.h"
#include "framework/frame_inputs.h"
#include "framework/load_report.h"

// The developer files keep their historical names; only their directory is the run's choice.
constexpr const char* kFrameRateLogName = "Project Tessarvane post 6.log";
constexpr const char* kLoadReportName = "3dsjpglist.txt";
constexpr const char* kCameraMarksName = "camera marks.txt";
constexpr double kFrameRateLogSeconds = 450.0; // 4500 bins of 0.1 s

// dir + "/" + name; an empty dir means the current directory.
std::string developerFilePath(const std::string& dir, const char* name);

// A double with 6 significant digits in %g notation, always with a decimal point: 100 -> "100.",
// 1e+10 -> "1.e+10", 0.25 -> "0.25".
std::string formatG6(double value);

// ---- title readout --------------------------------------------------------------------------

// What the readout shows this frame. The frame driver owns the time and frame-rate values; the
// window procedure owns the button state.
struct TitleReadoutSource {
    const FrameInputs* inputs = nullptr;
    bool leftButtonDown = false; // free-camera values while held, mouse-look values otherwise
    double presentationTime = 0.0;
    int32_t fpsFrames = 0;
    double fpsAccum = 0.0;
    double aux = 0.0;
};

// The readout line: 105 blanks with "X:" "Y:" "Z:" "Time:" "Fps:" "Aux:" and their values at fixed
// columns; the line grows past 105 characters when the last value needs it.
std::string composeTitleReadout(const TitleReadoutSource& source);

// Puts the readout line into the window title. Called every frame of a developer run.
void updateTitleReadout(const TitleReadoutSource& source);

// ---- camera marks ---------------------------------------------------------------------------

// Every mark recorded this run, in click order; emptied by initDemo, put on the clipboard when the
// quit fade completes.
extern std::string cameraMarkText;

// Appends the "Cam :" and "Pnt :" lines of one mark.
void appendCameraMark(std::string& text, const FrameInputs& inputs);

// A middle click: appends the global frame inputs' camera values to cameraMarkText.
void recordCameraMark();

// Puts text on the system clipboard; false on failure (callers may ignore it).
bool copyTextToClipboard(const char* text);

// The hand-over at the end of the quit fade. The clipboard gets the text (empty when nothing was
// marked); but on X11 the clipboard goes with the window a moment later, so marks, when there
// are any, are also written to kCameraMarksName in `dir` (developerFilePath) and to stderr.
void handOverCameraMarks(const std::string& text, const std::string& dir);

// ---- frame-rate log -------------------------------------------------------------------------

// Opens (truncating) the log file and prepares trunc(10 * duration) empty bins of 0.1 s. A file
// that cannot be opened leaves the stream failed; samples are still collected.
void openFrameRateLog(DemoContext& ctx, const std::string& path, double duration);

// Keeps the sample in the bin of its tenth of a second, replacing an earlier one; samples before
// 0 or past the last bin are dropped.
void recordFrameRate(DemoContext& ctx, double fps, double t, int32_t flag);

// The frame driver's sample: 1 / max(timeStep, 0.00001) frames per second at presentation time t,
// flag 0.
void recordFrameStep(DemoContext& ctx, double timeStep, double t);

// 7-tap smoothing of bins 3 .. N-4, in place and in ascending order, so each bin sees its left
// neighbours already smoothed. The first and last three bins stay as recorded.
void smoothFrameRateBins(std::vector<FrameRateBin>& bins);

// Writes the bin count, then time, value and flag of every bin, one per line.
void writeFrameRateBins(std::ostream& out, const std::vector<FrameRateBin>& bins);

// Smooths and writes the bins to the log file, closes it and releases the bins.
void closeFrameRateLog(DemoContext& ctx);

// ---- load report ----------------------------------------------------------------------------

// Opens (truncating) the report file before loading starts.
void openLoadReport(DemoContext& ctx, const std::string& path);

// Byte-wise ascending by name with the historical exchange order, which decides which of two
// equally named entries comes first.
void sortLoadReport(std::vector<LoadReportEntry>& entries);

// The whole report: the lists in load order, totals, load time, then the sorted lists.
void writeLoadReport(std::ostream& out, const std::vector<LoadReportEntry>& entries,
                     double loadSeconds);

// Writes ctx.loadReport to the report file opened by openLoadReport and closes it.
void writeLoadReport(DemoContext& ctx, double loadSeconds);
