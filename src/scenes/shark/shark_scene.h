// The shark scene, the last segment: a title strip slides in while the water scene finishes, then
// growing branch trees, boxes, an aquarium with sharks, strands, faces, apes and credits, until
// the final fade to black ends the presentation (demoEnded). Starts the frame after waterDone
// with its clock at -3 s.
//
// The scene (load, clock, trees, ripple, camera, passes and composite) lives in shark_scene.cpp
// and shark_load.cpp; what the shadowed pass draws comes from two layer routines, the first
// (shark_layers_a.cpp, seconds 0.08 to 100) and the finale (shark_finale.cpp, from second 79).
#pragma once

#include "math/ripple_surface.h"
#include "math/spring_chain.h"
#include "math/vector3.h"
#include "scenes/common/scene_clock.h"
#include "scenes/shark/branch_tree.h"

#include <cstdint>

class Mesh;
struct DemoContext;
struct RenderTarget;

constexpr double kSharkStartTime = -3.0;
constexpr double kSharkFadeStart = 133.5;
constexpr double kSharkFadeRate = 0.16;
constexpr double kSharkFadeEnd = 1.25; // fade amount at which the presentation ends

// Texture slots as offsets from SharkScene::slotBase (700), except the shared screen copy.
enum SharkTexture : int32_t {
    kSharkGlowA = 1,       // 128 x 128 render texture, clamped: glow of the shadowed pass
    kSharkGlowB = 4,       // 128 x 128 render texture: glow of the captures
    kSharkDepth = 5,       // 32 x 32 depth texture of the projector effects
    kSharkBlob = 10,       // round glow: bubbles, dust, lamps
    kSharkShadowDisc = 11, // the polaroids' shadow
    kSharkBorder = 13,     // darkening border of the intro capture
    kSharkClouds = 14,     // the polaroids' clouds
    kSharkHoles = 15,      // surface of the boxes and the sharks
    kSharkFlow = 20,       // blobs on tree B
    kSharkWaterNormals = 30,
    kSharkFin = 31,
    kSharkSharkShadow = 32,
    kSharkLine = 33,        // texture of the strand tubes
    kSharkPolaroid = 60,    // the polaroid frame
    kSharkPuff = 61,        // cloud puff with alpha
    kSharkPhotos = 62,      // ten photographs, 62 .. 71
    kSharkRipple = 83,      // 512 x 512 render texture: the ripple image
    kSharkTitleStrip = 86,  // the title strip
    kSharkCloudSprite = 90, // drifting clouds, with alpha
    kSharkCapture = 98,     // 1024 x 1024 render texture: the aquarium and intro captures
    kSharkCredits = 114,    // four credit cards, 114 .. 117
};
constexpr int32_t kSharkScreenCopy = 100; // 1024 x 1024, shared by every scene
// Never filled: the light texture of the curl and the tumbling boxes (GL name 0).
constexpr int32_t kSharkEmptyTextureSlot = 1000;

// Program slots as offsets from slotBase; a pair at s uses s and s + 1.
enum SharkProgram : int32_t {
    kSharkBlurProgram = 0,     // fragment-only glow blur
    kSharkCurlyProgram = 2,    // the wire curl
    kSharkMiddleProgram = 8,   // tumbling boxes
    kSharkMiddle2Program = 10, // floating boxes, swimming sharks
    kSharkBox2Program = 12,    // the aquarium until 65 s
    kSharkBox3Program = 14,    // the aquarium from 65 s
    kSharkSharkProgram = 16,   // the aquarium's shark
    kSharkCubeProgram = 18,    // loaded, never used
    kSharkApesProgram = 20,
    kSharkFaceProgram = 22,
    kSharkFace2Program = 24,
    kSharkFace3Program = 26,
    kSharkShark2Program = 28, // the finale's sharks
};

// Mesh slots (absolute).
enum SharkMesh : int32_t {
    kSharkCurlMesh = 700,      // "meshes/curlycurl.3ds"
    kSharkMiddleMesh = 701,    // "meshes/middle.3ds", a textured cube
    kSharkSwimmerMesh = 702,   // "meshes/shark2.3ds", a small shark turned along its path
    kSharkSharksMesh = 703,    // "meshes/shark3.3ds", object 1 a shark pointing +y
    kSharkIntroMesh = 704,     // "meshes/intro.3ds", loaded, not drawn
    kSharkApesMesh = 705,      // "meshes/apes.3ds", walk-cycle objects, welded and scaled
    kSharkFaceMesh = 706,      // "meshes/facebix.3ds"
    kSharkSurroundMesh = 707,  // "meshes/surround.3ds"
    kSharkMorphFaceMesh = 709, // "meshes/face2.3ds"
};

constexpr int32_t kSharkChainCount = 9;
constexpr int32_t kSharkChainNodes = 10;
constexpr int32_t kSharkScatterCount = 1000;
constexpr int32_t kSharkRippleSize = 512;
constexpr double kSharkRippleInterval = 0.02;

// The clock equals clockSum and is negative during the title strip; the speed bumps scale the
// shared step in place. demoEnded is set once the end fade is complete, (t - 133.5) x 0.16 >
// 1.25; the frame that sets it is still drawn.
class SharkScene : public ClockedScene {
public:
    SharkScene();
    void render(double* timeStep, RenderTarget& target, DemoContext& ctx,
                FrameInputs* frame) override;
    void load(DemoContext& ctx) override;

    int32_t slot(int32_t offset) const { return slotBase + offset; }
    // The load's first step: the two tree roots, an empty ripple and floatOffset at the origin.
    void resetSimulations();
    // One frame of tree growth at scene time t: tree A while -0.5 < t < 20, tree B while
    // 23 < t < 42.
    void growTrees(double t, double step);

    int32_t slotBase = 700;

    // The finale's strands: nine chains of ten nodes, placed once by the finale.
    SpringChain chains[kSharkChainCount];
    bool chainsPlaced = false;

    // The ripple image of texture 783 (from 89 s), stepped every rippleInterval of scene time.
    RippleSurface ripple;
    double rippleClock = 0.0;
    double rippleInterval = kSharkRippleInterval;

    BranchNode branchTreeA;
    BranchNode branchTreeB;
    int32_t branchCountA = 0;
    int32_t branchCountB = 0;

    Vector3 scatterVectors[kSharkScatterCount]; // drawn at load
    Vector3 floatOffset; // the aquarium box's object offset in the current frame

    // Whether the borrowed sky box and bird textures have been looked at (and loaded when the
    // scenes that own them were not loaded, as in a preview of this scene alone).
    bool borrowedTexturesChecked = false;
};

// The speed bumps at scene time t, multiplied into the step one after another.
void sharkPacingInPlace(double t, double& step);

// The scene camera at time t: the key chain, written into the context's camera.
void setSharkCamera(DemoContext& ctx, double t);
// The offscreen field-of-view adjustment at time t (degrees added to 75): 5 degrees wider from
// 89 s on.
double sharkFovAdjust(double t);

// The scene while its render runs (null otherwise) and its localTime, stored by render before the
// shadowed pass: the receiver callback reaches the scene through them, and the coils read the
// time.
extern SharkScene* activeSharkScene;
extern double sharkPassTime;

// The receiver callback of the shadowed pass: the first layer routine, then the finale's.
void drawSharkReceivers(DemoContext& ctx);

// Merges coinciding vertices of every object (positions equal within `tolerance` in x, y and z):
// each face corner that refers to a vertex is made to refer to the first earlier vertex at its
// position. Then every position is multiplied by `factor`.
void weldAndScaleMesh(Mesh& mesh, float tolerance, float factor);

Scene* makeSharkScene();
