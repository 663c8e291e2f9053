/*
 * Implements the developer aids: a window-title readout, camera marks, a frame-rate log kept in
 * 0.1 s bins, and a load report. Their state lives in DemoContext (the log stream and bins, the
 * report file and entries) and in cameraMarkText. openFrameRateLog must come before
 * recordFrameRate and closeFrameRateLog at the end; openLoadReport comes before writeLoadReport. A
 * file that cannot be opened or written is reported once on stderr and the run goes on, since
 * writes to a failed stream do nothing.
 */
#include "app/developer_aids.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <utility>

#include "platform/dev_platform.h"

// Filled by recordCameraMark and read by the caller of handOverCameraMarks.
std::string cameraMarkText;

namespace {

void warnUnwritable(const std::string& path) {
    std::cerr << "tessarvane: cannot write developer file \"" << path << "\"; it will be missing\n";
}

} // namespace

// ("dev", "a.txt") and ("dev/", "a.txt") both give "dev/a.txt"; ("", "a.txt") gives "a.txt",
// relative to the current directory.
std::string developerFilePath(const std::string& dir, const char* name) {
    if (dir.empty()) {
        return name;
    }
    if (dir.back() == '/') {
        return dir + name;
    }
    return dir + "/" + name;
}

// %.6g drops the point for whole values, which is added back: 100 prints "100" and becomes "100.";
// 1e10 prints "1e+10" and becomes "1.e+10". Non-finite values are returned as printed; without
// that test "inf" would become "inf.".
std::string formatG6(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6g", value);
    std::string text = buffer;
    if (!std::isfinite(value) || text.find('.') != std::string::npos) {
        return text;
    }
    const size_t exponent = text.find('e');
    if (exponent == std::string::npos) {
        text += '.';
    } else {
        text.insert(exponent, ".");
    }
    return text;
}

// ---- title readout --------------------------------------------------------------------------

namespace {

// Base width of the line. The last value starts at column 104, so the line grows to fit it: an Aux
// of 0.123457 makes it 112 characters long.
constexpr size_t kReadoutWidth = 105;

// Overwrites line from column on, growing it when the text runs past its end.
void placeAt(std::string& line, size_t column, const std::string& text) {
    // A %.6g value is at most 13 characters ("-1.23457e-308"), and every value slot is at least 15
    // wide (Time: 65 to 80), so a value never overwrites the next label.
    if (line.size() < column + text.size()) {
        line.resize(column + text.size(), ' ');
    }
    line.replace(column, text.size(), text);
}

} // namespace

std::string composeTitleReadout(const TitleReadoutSource& source) {
    // A default-constructed FrameInputs stands in when no inputs are given, so a null pointer is
    // never dereferenced.
    static const FrameInputs kNoInputs;
    const FrameInputs& in = source.inputs != nullptr ? *source.inputs : kNoInputs;
    const double x = source.leftButtonDown ? in.freeX : in.lookX;
    const double y = source.leftButtonDown ? in.freeY : in.lookY;
    const double z = source.leftButtonDown ? in.freeZ : in.wheel;
    // The 0.01 floor keeps the division finite when no time has accumulated: 0 frames over 0 s
    // gives 0 / 0.01 = 0, and 5 frames over 0.005 s gives 500.
    const double fps = source.fpsFrames / std::max(source.fpsAccum, 0.01);

    std::string line(kReadoutWidth, ' ');
    placeAt(line, 0, "X:");
    placeAt(line, 3, formatG6(x));
    placeAt(line, 20, "Y:");
    placeAt(line, 23, formatG6(y));
    placeAt(line, 40, "Z:");
    placeAt(line, 43, formatG6(z));
    placeAt(line, 60, "Time:");
    placeAt(line, 65, formatG6(source.presentationTime));
    placeAt(line, 80, "Fps:");
    placeAt(line, 84, formatG6(fps));
    placeAt(line, 100, "Aux:");
    placeAt(line, 104, formatG6(source.aux));
    return line;
}

void updateTitleReadout(const TitleReadoutSource& source) {
    platformSetWindowTitle(composeTitleReadout(source).c_str());
}

// ---- camera marks ---------------------------------------------------------------------------

void appendCameraMark(std::string& text, const FrameInputs& inputs) {
    // Each mark is two lines followed by a " \n" line, which leaves a blank-looking line between
    // marks.
    text += "Cam :" + formatG6(inputs.lookX) + "," + formatG6(inputs.lookY) + "," +
            formatG6(inputs.wheel) + "  \n";
    text += "Pnt :" + formatG6(inputs.freeX) + "," + formatG6(inputs.freeY) + "," +
            formatG6(inputs.freeZ) + "  \n \n";
}

void recordCameraMark() {
    appendCameraMark(cameraMarkText, frameInputs);
}

bool copyTextToClipboard(const char* text) {
    return platformSetClipboardText(text != nullptr ? text : "");
}

void handOverCameraMarks(const std::string& text, const std::string& dir) {
    // The clipboard is set even for empty text, so it is emptied when nothing was marked; only
    // then does the early return skip the file and stderr.
    copyTextToClipboard(text.c_str());
    if (text.empty()) {
        return;
    }
    const std::string path = developerFilePath(dir, kCameraMarksName);
    std::ofstream file(path, std::ios::out | std::ios::trunc);
    file << text;
    // Closing before the check catches a failed flush as well as a failed open.
    file.close();
    if (!file) {
        warnUnwritable(path);
    }
    std::fprintf(stderr, "Camera marks (also on the clipboard and in \"%s\"):\n%s", path.c_str(),
                 text.c_str());
    std::fflush(stderr);
}

// ---- frame-rate log -------------------------------------------------------------------------

void openFrameRateLog(DemoContext& ctx, const std::string& path, double duration) {
    // close and clear first: opening an fstream that is already open fails, and a failbit left
    // from an earlier open would otherwise persist.
    ctx.frameRateLog.close();
    ctx.frameRateLog.clear();
    ctx.frameRateLog.open(path, std::ios::out | std::ios::trunc);
    if (!ctx.frameRateLog.is_open()) {
        warnUnwritable(path);
    }
    ctx.logDuration = duration;
    const double tenths = 10.0 * duration;
    // 450 s gives 4500 bins. Durations under 0.1 s, negative or NaN fail the test and give no
    // bins, so the cast never sees such a value.
    const size_t count = tenths >= 1.0 ? static_cast<size_t>(tenths) : 0;
    ctx.logBins.assign(count, FrameRateBin{});
    for (size_t i = 0; i < count; ++i) {
        // Bins are pre-timed at multiples of 0.1 s, so a bin that never gets a sample still writes
        // its own time.
        ctx.logBins[i].time = static_cast<double>(i) * 0.1;
    }
}

void recordFrameRate(DemoContext& ctx, double fps, double t, int32_t flag) {
    // Compared as a double first: a time far outside the log must not reach the integer cast, and
    // a sample before 0 (which would truncate into bin 0) does not belong to the log at all.
    const double tenths = 10.0 * t;
    // The negated form also rejects NaN, for which both comparisons are false. With 4500 bins, t =
    // 449.97 lands in bin 4499 and t = 450 is dropped.
    if (!(t >= 0.0) || !(tenths < static_cast<double>(ctx.logBins.size()))) {
        return;
    }
    // A later sample in the same tenth replaces the earlier one, and the bin's time becomes the
    // sample's own time.
    ctx.logBins[static_cast<size_t>(tenths)] = FrameRateBin{t, fps, flag};
}

void recordFrameStep(DemoContext& ctx, double timeStep, double t) {
    // A zero step gives 100000 fps instead of an infinite value.
    recordFrameRate(ctx, 1.0 / std::max(timeStep, 0.00001), t, 0);
}

void smoothFrameRateBins(std::vector<FrameRateBin>& bins) {
    const size_t n = bins.size();
    // Written as i + 4 <= n so that fewer than 7 bins skip the loop instead of underflowing n - 4.
    // The weights sum to 42, so a constant run of values stays unchanged; bins i-3 to i-1 have
    // already been overwritten when bin i is computed.
    for (size_t i = 3; i + 4 <= n; ++i) {
        bins[i].value = (2 * bins[i - 3].value + 3 * bins[i - 2].value + 6 * bins[i - 1].value +
                         20 * bins[i].value + 6 * bins[i + 1].value + 3 * bins[i + 2].value +
                         2 * bins[i + 3].value) /
                        42;
    }
}

void writeFrameRateBins(std::ostream& out, const std::vector<FrameRateBin>& bins) {
    // The count comes first, so a reader knows how many triples follow.
    out << bins.size() << "\n";
    for (const FrameRateBin& bin : bins) {
        out << bin.time << "\n" << bin.value << "\n" << bin.flag << "\n";
    }
}

void closeFrameRateLog(DemoContext& ctx) {
    // After this the bins are empty, so a later recordFrameRate drops every sample.
    smoothFrameRateBins(ctx.logBins);
    writeFrameRateBins(ctx.frameRateLog, ctx.logBins);
    ctx.frameRateLog.close();
    ctx.logBins.clear();
    ctx.logBins.shrink_to_fit();
}

// ---- load report ----------------------------------------------------------------------------

void openLoadReport(DemoContext& ctx, const std::string& path) {
    // Reset as in openFrameRateLog, so reopening works after an earlier open or failure.
    ctx.loadReportFile.close();
    ctx.loadReportFile.clear();
    ctx.loadReportFile.open(path, std::ios::out | std::ios::trunc);
    if (!ctx.loadReportFile.is_open()) {
        warnUnwritable(path);
    }
}

void sortLoadReport(std::vector<LoadReportEntry>& entries) {
    // std::string compares bytes as unsigned char and puts a prefix first. The exchange order
    // below is kept as it is because it decides which of two equal names ends up first.
    for (size_t e = 1; e < entries.size(); ++e) {
        // After each pass of e, entries 0 to e are in ascending order; this takes a quadratic
        // number of comparisons.
        for (size_t p = 0; p < e; ++p) {
            if (entries[e].name < entries[p].name) {
                std::swap(entries[e], entries[p]);
            }
        }
    }
}

namespace {

// Compares names only, regardless of kind.
bool nameSeenBefore(const std::vector<LoadReportEntry>& entries, size_t index) {
    for (size_t p = 0; p < index; ++p) {
        if (entries[p].name == entries[index].name) {
            return true;
        }
    }
    return false;
}

// Lists the entries of one kind whose name no earlier entry carries; returns how many.
int32_t writeDistinctNames(std::ostream& out, const std::vector<LoadReportEntry>& sorted,
                           int32_t kind) {
    int32_t count = 0;
    for (size_t i = 0; i < sorted.size(); ++i) {
        // Because the name test ignores kind, an image and a mesh sharing a name appear only once,
        // under whichever comes first in sorted order.
        if (sorted[i].kind == kind && !nameSeenBefore(sorted, i)) {
            out << "Name  : " << sorted[i].name << "\n";
            ++count;
        }
    }
    return count;
}

} // namespace

void writeLoadReport(std::ostream& out, const std::vector<LoadReportEntry>& entries,
                     double loadSeconds) {
    // 64-bit so that a large texture set cannot wrap the total.
    int64_t totalBytes = 0;
    out << "\n-- JPG LIST\n";
    for (const LoadReportEntry& entry : entries) {
        if (entry.kind == kLoadReportImage) {
            out << entry.name << " (" << entry.width << "," << entry.height << ") @ " << entry.slot
                << " position. \n";
            // Three bytes per pixel: a 256 x 256 image adds 196608.
            totalBytes += int64_t{entry.width} * entry.height * 3;
        }
    }
    out << "\n-- 3DS LIST\n";
    for (const LoadReportEntry& entry : entries) {
        if (entry.kind == kLoadReportMesh) {
            out << entry.name << " " << entry.slot << " position. \n";
            totalBytes += int64_t{entry.width} * entry.height * 3;
        }
    }
    // Counts every entry of both kinds, repeated names included.
    out << "\nTotal : " << entries.size() << " files,  " << totalBytes << " bytes\n";
    out << "Loadtime :" << loadSeconds << "\n\n";

    // The sort works on a copy, so the lists above keep load order.
    std::vector<LoadReportEntry> sorted = entries;
    sortLoadReport(sorted);
    out << "-- JPG Sorted\n";
    for (const LoadReportEntry& entry : sorted) {
        if (entry.kind == kLoadReportImage) {
            out << "Name  : " << entry.name << "\n";
        }
    }
    out << "\n-- JPG LIST\n";
    int32_t distinct = writeDistinctNames(out, sorted, kLoadReportImage);
    out << "\n-- 3DS LIST\n";
    distinct += writeDistinctNames(out, sorted, kLoadReportMesh);
    // No newline ends the report; the DemoContext overload closes the file right after it.
    out << "\nTotal sorted : " << distinct;
}

void writeLoadReport(DemoContext& ctx, double loadSeconds) {
    // When openLoadReport failed, the stream is in a failed state and this writes nothing.
    writeLoadReport(ctx.loadReportFile, ctx.loadReport, loadSeconds);
    ctx.loadReportFile.close();
}
