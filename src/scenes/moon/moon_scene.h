// The moon scene, third in render order: a house traced by wire, a moon rising on barbed-wire
// threads, rosettes, birds, sparks and a reflecting water plane; the moon finally shatters.
// Starts with islandDone and draws until it hands over (moonDone) at local 61.2 s.
#pragma once

#include "math/spline.h"
#include "math/spring_chain.h"
#include "math/vector3.h"
#include "scenes/common/scene_clock.h"

#include <array>
#include <cstdint>
#include <vector>

struct DemoContext;
struct RenderTarget;

constexpr double kMoonHandOverTime = 61.2;

// Texture slots (the scene's file textures sit at base 300 + offset).
enum MoonTextureSlot : int32_t {
    kMoonTextureBase = 300,
    kMoonScreenCopy = 300,     // 1024 x 1024 copy of the shadowed pass
    kMoonGlowA = 301,          // 128 x 128 glow work textures
    kMoonGlowB = 311,          // 128 x 128
    kMoonDepth = 305,          // 32 x 32 depth texture, also the house and moon decal
    kMoonBlob = 310,           // round glow: the dark spot under each rose
    kMoonCapturedFrame = 320,  // 1024 x 1024: what the water reflects
    kMoonWaterNormals = 330,   // ripple normal map
    kMoonBarbWire = 331,       // colour + alpha
    kMoonBarbRibbon = 332,     // one picture as colour and alpha
    kMoonDisc = 340,           // moon picture (bound under the sparks, never shown)
    kMoonBirdFirst = 350,      // 350 .. 357: one wing beat in eight frames
    kMoonRose = 358,           // the roses of the last act
    kMoonUnloadedLight = 1000, // never loaded: the receivers' "light" reads GL texture 0
};

// Mesh slots.
enum MoonMeshSlot : int32_t {
    kMoonHouseMesh = 300,
    kMoonMoonMesh = 301,
};

// Program slots: pairs at s and s + 1, fragment-only effects at s.
enum MoonProgramSlot : int32_t {
    kMoonBlurEffect = 300,
    kMoonHouseEffect = 302,
    kMoonCircularBlurEffect = 304,
    kMoonMoonEffect = 308,
    kMoonSeaEffect = 315, // loaded, never drawn
    kMoonWaterEffect = 318,
};

constexpr int32_t kMoonThreadCount = 14;
constexpr int32_t kMoonThreadNodes = 40;
constexpr int32_t kMoonScatterCount = 1000;
constexpr int32_t kMoonWirePathPoints = 100;
constexpr int32_t kMoonWireAnchorCount = 6;

// The clock is max(0, clockSum); the inputs copy is refreshed every frame, also while the scene
// waits or is over. The frame that sets moonDone is the scene's last. The water layer captures
// the picture while frameCount is below 2.
class MoonScene : public ClockedScene {
public:
    MoonScene();
    void render(double* timeStep, RenderTarget& target, DemoContext& ctx,
                FrameInputs* frame) override;
    void load(DemoContext& ctx) override;

    // Points the barbed wire is tied to, at the front (z 1) and back (z -1) of the house.
    std::array<Vector3, kMoonWireAnchorCount> wireAnchors;
    // The barbed wire round the house and its inner twin, which the sparks run along and which
    // the wire falls from after 17 s. Both empty when the house offers too few edges.
    Spline wirePath;
    Spline wirePathInner;
    // 1000 points scattered on the moon at load: thread k hangs from point k.
    std::vector<Vector3> moonPoints;
    std::vector<Vector3> moonNormals;
    std::vector<Vector3> moonCrosses;
    std::vector<Vector3> moonAttributes;
    // The fourteen barbed-wire threads between the moon and the ground.
    std::array<SpringChain, kMoonThreadCount> threads;
    // Each thread's load-time foot on the ground plane; its ground point is placed from it.
    std::array<Vector3, kMoonThreadCount> threadBases;
    // Where the moon mesh is drawn this frame: it rises from 36 s.
    Vector3 moonOffset;
};

// The moon scene while its render runs, null otherwise; the receiver callback reaches the scene
// through it.
extern MoonScene* activeMoonScene;

// Everything drawn inside the shadowed pass, in its fixed order (moon_layers.cpp).
void drawMoonLayers(MoonScene& scene, DemoContext& ctx);
// The moon's height this frame: (1, max(0, 0.5 (t - 36)) - 4, 0).
Vector3 moonOffsetAt(double t);
// The scene camera at local time t (eye, target, up into ctx): the view rises from beside the
// house towards the moon, slides back, swings about the house after 45 s and finally dollies
// along -z towards a rose.
void setMoonCamera(DemoContext& ctx, double t);
// The offscreen view's widening at local time t: 125 degrees until 37 s, narrowing to 95.
double moonFovAdjust(double t);

Scene* makeMoonScene();
