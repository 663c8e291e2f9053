// The one process-wide rendering context passed to every scene and shared routine. It owns the
// GPU-side tables (textures, meshes, effects) and the shared draw state for the whole run.
//
// Members are grouped by the subsystem that uses them; each group is declared next to the code
// that reads it and kept in this one record.
#pragma once

#include "assets/model3ds.h"
#include "framework/load_report.h"
#include "math/vector3.h"
#include "platform/gpu_programs.h"
#include "render/texture_coverage.h"

#include <cstdint>
#include <fstream>
#include <map>
#include <vector>

struct FrameInputs;
struct PlatformWindow;

using ProgressCallback = void (*)(double progressStep);

// One tenth of a second of the developer frame-rate log.
struct FrameRateBin {
    double time = 0.0;  // seconds of presentation time of the sample kept
    double value = 0.0; // frames per second
    int32_t flag = 0;
};

constexpr int32_t kTextureNameCount = 300000;
constexpr int32_t kFilmTextureSlot = 90000;
constexpr int32_t kMeshTextureBase = 100000; // + 100 x mesh slot + material
constexpr int32_t kMeshNormalMapOffset = 50; // normal map of a mesh material texture slot
constexpr int32_t kProgramSlots = 1000;
constexpr int32_t kParameterSlots = 16;

// A camera as the passes take it: eye, target and up, in this order. The scene camera and the
// projector (light) camera of the shadowed pass are both such records.
struct CameraRecord {
    Vector3 eye;
    Vector3 target;
    Vector3 up;
};

struct DemoContext {
    DemoContext(); // creates the first effect context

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

    // Reads the model into the slot, scales it and loads the textures its materials name into
    // texture slots 100000 + 100 x meshSlot + number (normal maps at + 50). A missing model leaves
    // the mesh empty.
    void loadMesh(int32_t meshSlot, double scale, const char* path);

    // Textures: slot s is textureNames[textureBase + s]; entries never loaded stay 0.
    std::vector<uint32_t> textureNames = std::vector<uint32_t>(kTextureNameCount, 0u);
    int32_t textureBase = 0;
    // Coverage of the textures a scene measured (measureTextureCoverage), by table index.
    std::map<int64_t, TextureCoverage> textureCoverage;

    // RGB texture from one scrambled JPEG.
    void loadTexture(const char* path, int32_t slot);
    // RGB normal map from the red channel of a JPEG height map (wrapping at the edges).
    void loadNormalMap(const char* path, int32_t slot);
    // RGBA texture: colour from one JPEG, alpha from the green channel of another.
    void loadTextureWithAlpha(const char* colourPath, const char* alphaPath, int32_t slot);
    // Black RGB texture of the given size, later filled by framebuffer copies.
    void createRenderTexture(int32_t slot, int32_t width, int32_t height);
    // The shared film-grain texture in slot 90000.
    void loadFilmTexture();

    // Effects: program slot s and its 16 parameter slots. A pair at s uses s and s + 1.
    GpuContext cgContext = 0;
    int32_t vertexProfile = 0;
    int32_t fragmentProfile = 0;
    GpuProgram cgPrograms[kProgramSlots] = {};
    // The profile each slot was created for, kept even when creation failed so that binding an
    // empty slot clears that stage instead of leaving an older program in it.
    int32_t cgProgramProfiles[kProgramSlots] = {};
    GpuParameter cgParameters[kProgramSlots][kParameterSlots] = {};

    // Camera, light and material state: scenes set it every frame; the passes and camera
    // routines load it into GL or derive values from it.
    Vector3 cameraEye;
    Vector3 cameraTarget;
    Vector3 cameraUp;
    CameraRecord previousCamera; // as the scene stored it after its last viewDepthFactor call
    CameraRecord lightCamera;    // the projector of the shadowed pass, set by the active scene
    float lightPosition[3] = {0.0f, 0.0f, 0.0f};
    double lightAmbient[3] = {0.0, 0.0, 0.0};
    double ambientColour[3] = {0.0, 0.0, 0.0};
    double diffuseColour[3] = {0.0, 0.0, 0.0};
    double fade = 1.0; // alpha of the material colours

    // Per-draw object state read by drawMeshWithEffect for every object. Scenes write it between
    // draws and put it back afterwards.
    Vector3 objectOffset;
    double objectAngle = 0.0; // degrees
    Vector3 objectAxis = Vector3(0.0f, 0.0f, 0.0f);
    Vector3 objectScale = Vector3(1.0f, 1.0f, 1.0f);
    Vector3 objectBasisX; // replacement columns of the rotation part
    Vector3 objectBasisZ;
    Vector3 objectBasisY;
    bool useObjectBasis = false;
    int32_t onlyObject = -1;   // -1 draws every object, k only object k
    float drawFraction = 1.0f; // fraction of each object's triangles that is drawn
    bool casterPass = false;   // true while the shadowed pass draws its casters
    // Animation time every receiver draw passes to the mesh tracks; no scene changes it.
    double meshAnimationTime = 0.0;

    // Scene clocks: the active scene's step after its pacing, read by its layers.
    double sceneStep = 0.0;
    // When set, the scenes run their clocks, pacing and hand-over flags and draw nothing: the
    // schedule can then be played through without a picture.
    bool clockOnly = false;
};

// The scene camera as a record.
inline CameraRecord sceneCamera(const DemoContext& ctx) {
    return CameraRecord{ctx.cameraEye, ctx.cameraTarget, ctx.cameraUp};
}

// The one global context, constructed before main runs.
extern DemoContext demoContext;
