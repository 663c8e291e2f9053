// The one process-wide rendering context passed to every scene and shared routine. It owns the
// GPU-side tables (textures, meshes, effects) and the shared draw state for the whole run.
//
// Members are grouped by the subsystem that uses them; each group is declared next to the code
// that reads it and kept in this one record.
#pragma once

#include "assets/model3ds.h"

#include <cstdint>
#include <fstream>
#include <vector>

#include "framework/load_report.h"

struct FrameInputs;
struct PlatformWindow;

using ProgressCallback = void (*)(double progressStep);

// One tenth of a second of the developer frame-rate log.
struct FrameRateBin {
    double time = 0.0;  // seconds of presentation time of the sample kept
    double value = 0.0; // frames per second
    int32_t flag = 0;
};

struct DemoContext {
    // Framework
    ProgressCallback progressCallback = nullptr; // redraws the loading screen; null until set
    FrameInputs* currentInputs = nullptr;        // the record the current scene renders with
    PlatformWindow* windowDC = nullptr;          // the window, stored when creation succeeds

    // Offscreen perspective and render sizes
    double fovAdjust = 0.0;
    double nearPlane = 1.5;
    double farPlane = 100.0;
    int32_t screenCopySize = 512;
    int32_t renderTargetMode = 2; // 800 x 600 image inside the 1024 x 1024 buffer

    // Developer aids: frame-rate log and load report. Streams that fail to open stay failed and
    // swallow every write.
    std::ofstream frameRateLog;              // written and closed at shutdown
    double logDuration = 0.0;                // seconds covered by logBins
    std::vector<FrameRateBin> logBins;       // trunc(10 * logDuration) bins of 0.1 s
    std::vector<LoadReportEntry> loadReport; // one entry per texture or mesh load, in load order
    std::ofstream loadReportFile;            // opened before loading, written once after it

    // Mesh slots: each holds a model and its material texture table, filled once by a scene's
    // load; drawing and object queries address them by slot number.
    static constexpr int kMeshSlotCount = 1000;
    MeshSlot meshSlots[kMeshSlotCount];
};

// The one global context, constructed before main runs.
extern DemoContext demoContext;
