// The twirl scene, fourth in render order: in a black fogged void a twirled shell spins away, a
// glowing rope swings between moving anchors, a fan flies past, a curl grows turn by turn and a
// frozen frame finally tilts in like a photograph. Starts with moonDone, hands over (twirlDone)
// at local 81.35 s and draws until 87.8 s.
#pragma once

#include "math/spline.h"
#include "math/spring_chain.h"
#include "math/vector3.h"
#include "render/particles.h"
#include "scenes/common/scene_clock.h"
#include "scenes/twirl/curl_line.h"

#include <cstdint>
#include <vector>

struct DemoContext;
struct RenderTarget;

constexpr double kTwirlHandOverTime = 81.35;
constexpr double kTwirlEndTime = 87.8;

// Texture slots (the table's base is 0).
enum TwirlTexture : int32_t {
    kTwirlTextureBase = 400,
    kTwirlGlowA = 401,      // 128 x 128 render texture, also the shells' texture
    kTwirlGlowB = 414,      // 128 x 128 render texture
    kTwirlScreenCopy = 100, // 1024 x 1024, the shadowed pass output
    kTwirlFrozen = 203,     // 1024 x 1024, the frame copied from local 38 s on
    kTwirlDepth = 405,      // 32 x 32 depth texture of the effects
    kTwirlSky = 480,        // six night faces 480 .. 485 with consecutive GL names
    kTwirlBlob = 410,
    kTwirlClouds = 411,
    kTwirlStarBurst = 412,
    kTwirlEnvironment = 413, // loaded, never bound
    kTwirlHoles = 415,
    kTwirlLeaf = 425, // with alpha
};

// Mesh slots.
enum TwirlMesh : int32_t {
    kTwirlShellMesh = 400,
    kTwirlHolderMesh = 401, // loaded, never drawn
    kTwirlFanMesh = 402,
    kTwirlBoxMesh = 403,
};

// Program slots: a pair at s keeps its fragment program in s + 1.
enum TwirlProgram : int32_t {
    kTwirlBlurProgram = 400, // fragment only
    kTwirlShellProgram = 402,
    kTwirlReflectionProgram = 404, // loaded, never drawn
    kTwirlFanProgram = 406,
    kTwirlBoxProgram = 410,
    kTwirlCircularBlurProgram = 412, // fragment only
};

constexpr int32_t kTwirlScatterCount = 1000;
constexpr int32_t kTwirlSplineRecords = 50;
constexpr int32_t kTwirlHelixTraces = 20;
constexpr int32_t kTwirlHelixPoints = 40;
constexpr int32_t kTwirlRopeNodes = 20;
constexpr int32_t kTwirlTrailRecords = 2002;
constexpr int32_t kLeafRingLimit = 1800;
constexpr int32_t kSparkRingLimit = 1900;

// The clock is max(0, clockSum); the speed bumps scale the shared step in place.
class TwirlScene : public ClockedScene {
public:
    TwirlScene();
    void render(double* timeStep, RenderTarget& target, DemoContext& ctx,
                FrameInputs* frame) override;
    void load(DemoContext& ctx) override;

    CurlLine curl;
    // Points scattered over the shell mesh at load: positions, normals, crosses, attributes.
    std::vector<Vector3> scatterPositions;
    std::vector<Vector3> scatterNormals;
    std::vector<Vector3> scatterCrosses;
    std::vector<Vector3> scatterAttributes;
    // The scene's curve records; the first 20 hold the helix traces over the scatter points.
    std::vector<Spline> helixTraces = std::vector<Spline>(kTwirlSplineRecords);
    SpringChain rope;
    TrailSet leafTrails = TrailSet(kTwirlTrailRecords);
    TrailSet sparkTrails = TrailSet(kTwirlTrailRecords);
    int32_t leafRing = 0;
    int32_t sparkRing = 0;

private:
    void loadRope();
    void traceHelices(DemoContext& ctx);
    void loadTextures(DemoContext& ctx);
};

// The speed bumps at scene time t, multiplied into the step one after another.
void twirlPacingInPlace(double t, double& step);

// The scene camera at time t: the key chain, written into the context's camera (key 0 also
// resets the object transform).
void setTwirlCamera(DemoContext& ctx, double t, double wheel);
// The offscreen field-of-view adjustment at time t (degrees added to 75).
double twirlFovAdjust(double t);
// Passes of the two glow steps at time t.
int32_t twirlGlowPasses(double t);
int32_t twirlCircularGlowPasses(double t);

// The scene's layers inside the shadowed pass (twirl_layers*.cpp).
void drawTwirlLayers(TwirlScene& scene, DemoContext& ctx);

// The twirl scene while its render runs, null otherwise; the receiver callback reaches it
// through this.
extern TwirlScene* activeTwirlScene;

Scene* makeTwirlScene();
