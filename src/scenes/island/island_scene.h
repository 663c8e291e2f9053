// The island scene, second in render order: an island lit by projected caustics and lines,
// growing vines, spinning fans and saws, a rippling water quad and strip sprites, composited with
// glow, a chromatic zoom blur and grain. Starts with logoDone, hands over (islandDone) at local
// 59.6 s and draws until 63.85 s.
#pragma once

#include "math/ripple_surface.h"
#include "math/spline.h"
#include "math/vector3.h"
#include "render/particles.h"
#include "scenes/common/scene_clock.h"

#include <cstdint>
#include <vector>

struct DemoContext;
struct RenderTarget;

constexpr double kIslandHandOverTime = 59.6;
constexpr double kIslandEndTime = 63.85;
// The water ripples (drops, waves, the ripple image) from this local time on; the saws and the
// sparks stop there.
constexpr double kIslandWaterTime = 51.81;

// Texture slots. The screen copy (100) and the second copy (203) are shared with other scenes.
enum IslandTexture : int32_t {
    kIslandScreenCopy = 100,
    kIslandGlowA = 201, // 128 x 128 glow work textures
    kIslandGlowB = 202,
    kIslandSecondCopy = 203,
    kIslandDepth = 205, // the projector's depth texture (shadow compare)
    kIslandGlowC = 207,
    kIslandCaustic = 210,
    kIslandBlob = 211,
    kIslandCross = 212,
    kIslandStrips = 213,
    kIslandStripsV = 214,
    kIslandGradient = 215,
    kIslandLines = 220,
    kIslandGradientB = 221,
    kIslandRipple = 225, // 256 x 256 normal image of the water
    kIslandOverlay = 241,
};

enum IslandMesh : int32_t {
    kIslandMeshSlot = 200,
    kFanMeshSlot = 201,
    kSawMeshSlot = 202,
    kQuadMeshSlot = 203,
};

// Program slots: a pair at s holds its vertex program in s and its fragment program in s + 1.
enum IslandProgram : int32_t {
    kIslandBlurProgram = 200,         // fragment only
    kIslandEarlyProgram = 202,        // holes + untextured2: the island and the fans before 19 s
    kIslandLitProgram = 204,          // holes + untextured: the island from 19 s
    kIslandFanProgram = 206,          // holes + untextured3: the fans from 19 s
    kIslandSawProgram = 208,          // vertex_all + saw
    kIslandCircularBlurProgram = 210, // fragment only
    kIslandWaterProgram = 212,        // vertex_all + water
};
// The vertex programs' parameter slot of "thescale".
constexpr int32_t kThescaleParameter = 3;

constexpr int32_t kIslandAnchorCount = 11;
constexpr int32_t kIslandSampleCount = 1000;
constexpr int32_t kIslandVineRounds = 7;
constexpr int32_t kIslandPathCount = 70;
constexpr int32_t kIslandSpiralsPerPath = 5;
constexpr int32_t kIslandSparkRecords = 1001;

// The points the vines grow towards and the flowers and glints surround.
extern const Vector3 kIslandAnchors[kIslandAnchorCount];

// The clock equals clockSum; the pacing scales the shared step, in part also while the scene
// waits for logoDone.
class IslandScene : public ClockedScene {
public:
    IslandScene();

    void render(double* timeStep, RenderTarget& target, DemoContext& ctx,
                FrameInputs* frame) override;
    void load(DemoContext& ctx) override;

    int32_t slotBase = 200;

    RippleSurface ripple;
    std::vector<Vector3> samplePositions;
    std::vector<Vector3> sampleNormals;
    std::vector<Vector3> sampleCrosses;
    std::vector<Vector3> sampleAttributes;
    std::vector<Spline> vines;
    std::vector<Spline> paths;
    std::vector<Spline> pathBases;
    std::vector<Spline> spirals;
    TrailSet sparksA;
    TrailSet sparksB;
    int32_t sparkIndex = 0;

private:
    void updateWater(DemoContext& ctx, double t, double step);
    void runGlow(DemoContext& ctx, RenderTarget& target, double t);
    void composite(DemoContext& ctx, double t, double step);
};

// The island scene while its render runs, null otherwise; the receiver callback reaches the
// scene through it.
extern IslandScene* activeIslandScene;

// ---- load-time growth (island_growth.cpp) ------------------------------------------------------

// Seven rounds over the anchors: each vine rooted where the anchor's ray towards the origin meets
// the island, arching out to the anchor. Seeds the generator with 50.
void growIslandVines(DemoContext& ctx, IslandScene& scene);
// Seventy helix walks over the island's surface samples, with their unchanged copies and five
// spirals along each. Seeds the generator with 600.
void growIslandPaths(DemoContext& ctx, IslandScene& scene);
// The spiral of twenty points that opens out from path parameter u (resampled to 20 points).
Spline islandSpiral(const Spline& path, double u);

// ---- frame pieces (island_scene.cpp) -----------------------------------------------------------

// The scene camera by window of local time t (eye, target, up), into ctx.
void setIslandCamera(DemoContext& ctx, double t);
// The drop cell for a random draw: truncate(250 r + 5), 5 .. 255 (a drop's stamp may run past the
// grid's far edges: see RippleSurface::drop).
int32_t islandDropCell(double r);
// The composite's in-place smoothing of the spectrum with the 7-tap kernel; taps beyond the first
// and last bin read the edge bin.
void smoothIslandSpectrum(float* spectrum, int32_t bins);

// ---- the receiver layers (island_layers*.cpp) --------------------------------------------------

// Everything drawn into the offscreen buffer during the scene pass.
void drawIslandLayers(DemoContext& ctx);

// The effect parameters of a frame (island_layers.cpp).
struct IslandEffectParameters {
    double o = 0.0; // "intersection" is -o
    double c = 0.0; // surface wobble, "thescale" y
    double t = 0.0; // light strength, "thescale" z
};
// Draws its random numbers from the seed truncate(100 t) and leaves the generator seeded with 1000.
IslandEffectParameters islandEffectParameters(double t);

// Spark spawners and drawers (island_sparks.cpp). Spawners write record `index` (kept inside the
// set) and draw six (A) or seven (B) random numbers.
void spawnSparkA(TrailSet& set, int32_t index, double t);
void spawnSparkB(TrailSet& set, int32_t index, double t);
// Advances every live record by `step` and draws it: as streaks (inside the caller's GL_QUADS
// batch) or as points (inside the caller's GL_POINTS batch).
void drawSparkStreaks(TrailSet& set, double step, const Vector3& eye);
void drawSparkPoints(TrailSet& set, double step);

Scene* makeIslandScene();
