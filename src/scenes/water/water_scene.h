// The water scene, sixth in render order and fifth on screen: under night fog a holder of water
// stirred by a fluid grid, swinging strands and rods, a fish and a bee, then a music box and an
// hourglass. Starts with twirlDone, hands over (waterDone) at local 88 s and draws until 92 s.
#pragma once

#include "math/fluid_grid.h"
#include "math/geometry.h"
#include "math/spline.h"
#include "math/spring_chain.h"
#include "math/vector3.h"
#include "scenes/common/scene_clock.h"

#include <cstdint>

struct DemoContext;
struct RenderTarget;

constexpr double kWaterHandOverTime = 88.0;
constexpr double kWaterEndTime = 92.0;

// Texture slots (the table base is 0, so these are absolute slot numbers).
enum WaterTextureSlot : int32_t {
    kWaterTextureBase = 500,
    kWaterGlowTexture = 501,   // 128 x 128 glow work texture
    kWaterSpareTextureA = 503, // 128 x 128, never bound here
    kWaterSpareTextureB = 511, // 128 x 128, never bound here
    kWaterScreenCopy = 100,    // 1024 x 1024, output of the shadowed pass
    kWaterFrameCopy = 203,     // 1024 x 1024, what the water surfaces and the glass refract
    kWaterDepthTexture = 506,  // 512 x 512 depth texture of the water effect
    kWaterBlob = 510,          // blob41b
    kWaterEnvironment = 523,   // envmap5a
    kWaterClouds = 524,        // clouds4
    kWaterFaces = 525,         // faces: the flicker picture
    kWaterCloudNormals = 541,  // normal map of cloudalpha
    kWaterWood = 591,          // wood02
    kWaterNightSky = 600,      // night_posx .. night_negz in 600 .. 605
    kWaterShadowBox = 610,
    kWaterMore = 620,
    kWaterGradient = 621, // gradient13ab
    kWaterSquared = 622,
    kWaterLightTexture = 1000, // the "light" texture most receivers are drawn with
};

// Mesh slots.
enum WaterMeshSlot : int32_t {
    kWaterMeshWater = 500,
    kWaterMeshHolder = 501,
    kWaterMeshGroundPiece = 510,
    kWaterMeshFish = 513,
    kWaterMeshBee = 514,
    kWaterMeshMusicBox = 520,
    kWaterMeshHourglass = 524,
    kWaterMeshSand = 526,
};

// Program slots: a pair at s holds its vertex program in s and its fragment program in s + 1.
enum WaterProgramSlot : int32_t {
    kWaterGlowEffect = 500,         // fragment-only Blur256
    kWaterMovingLightEffect = 502,  // pair; the tubes are drawn through it
    kWaterDepthOfField = 504,       // fragment-only, loaded but not bound
    kWaterMovingLight2Effect = 506, // pair; the holders
    kWaterSurfaceEffect = 512,      // pair; the water surfaces (fragment program 513)
    kWaterGroundEffect = 514,       // pair: ground vertex program with the texture fragment program
    kWaterFishEffect = 516,
    kWaterBeeEffect = 518,
    kWaterBoxEffect = 520, // replaces the circular blur loaded there first
    kWaterMetalEffect = 522,
    kWaterGlassEffect = 524,
    kWaterBox2Effect = 528,
};

constexpr int32_t kWaterStrandCount = 20;
constexpr int32_t kWaterRodCount = 11;
constexpr int32_t kWaterRodPathCount = 13;
constexpr int32_t kWaterTipCount = 31;
constexpr int32_t kWaterGroundPointCount = 3000;
constexpr int32_t kWaterTriangulatedPointCount = 2990; // the rest are never triangulated
constexpr int32_t kWaterGroundTriangleCapacity = 12000;
constexpr int32_t kWaterFluidSize = 32;

// The clock equals clockSum; the speed bumps scale the shared step in place, and each advance
// writes the clock into the frame's aux.
class WaterScene : public ClockedScene {
public:
    WaterScene();
    void render(double* timeStep, RenderTarget& target, DemoContext& ctx,
                FrameInputs* frame) override;
    void load(DemoContext& ctx) override;

    SpringChain strands[kWaterStrandCount]; // the tassel, advanced while 4 < t < 73
    FluidGrid fluid;                        // 32 x 32, stirred at its rim until 52 s
    Spline rodPaths[kWaterRodPathCount];    // rod m's curve of this frame (0 .. 9 used)
    SpringChain rods[kWaterRodCount];       // the stalks, advanced every frame
    // Written by the rods late in the early layers and read early in the next frame: rod tips
    // (0 .. 2 the holder stalks, 3 .. 9 the thin stalks) and unit directions at the tips.
    Vector3 tipPositions[kWaterTipCount];
    Vector3 tipDirections[kWaterTipCount];
    Spline fishPath; // rebuilt for each fish
    Vector3 cubeOffset = Vector3(0.0f, 0.0f, 7.0f);
    Vector3 cubeVelocity = Vector3(0.0f, 0.0f, 0.0f);
    double cubeSquash = 0.0;
    int32_t groundTriangleCount = 0;
    // Random ground points; the first 2990 are sorted by x and triangulated at load, which writes
    // the super-triangle's three corners after them.
    Vector3 groundPoints[kWaterGroundPointCount];
    Triangle groundTriangles[kWaterGroundTriangleCapacity] = {};

private:
    void buildStrands();
    void buildRods();
    void buildGround();
    // Steps after the clock, at t = the clock before this frame's advance: fluid, springs,
    // camera, the shadowed pass, glow and the composite.
    void drawFrame(RenderTarget& target, DemoContext& ctx, double t);
};

// The water scene while its render runs, null otherwise; the receiver callback reaches the scene
// through it.
extern WaterScene* activeWaterScene;

// The receiver callback of the shadowed pass: the music-box layers, then the early layers, on the
// active water scene.
void drawWaterLayers(DemoContext& ctx);

// The speed bumps at scene time t, multiplied into the step one after another.
void waterPacingInPlace(double t, double& step);

// The camera of scene time t: the time windows until 52 s, then the key chain.
void setWaterCamera(DemoContext& ctx, double t);

// The scene perspective's field of view past 75 degrees at scene time t.
double waterFovAdjust(double t);

Scene* makeWaterScene();
