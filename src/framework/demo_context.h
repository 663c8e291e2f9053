// The one process-wide rendering context passed to every scene and shared routine. It owns the
// GPU-side tables (textures, meshes, effects) and the shared draw state for the whole run.
//
// Members are grouped by the subsystem that uses them; each group is declared next to the code
// that reads it and kept in this one record.
#pragma once

#include "assets/model3ds.h"

#include <cstdint>

struct FrameInputs;
struct PlatformWindow;

using ProgressCallback = void (*)(double progressStep);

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

    // Mesh slots: each holds a model and its material texture table, filled once by a scene's
    // load; drawing and object queries address them by slot number.
    static constexpr int kMeshSlotCount = 1000;
    MeshSlot meshSlots[kMeshSlotCount];
};

// The one global context, constructed before main runs.
extern DemoContext demoContext;
