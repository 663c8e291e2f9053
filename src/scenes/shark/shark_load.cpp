// SharkScene::load: the tree roots and the ripple, render textures, textures, the scatter
// vectors, the projector effects with their meshes, the other meshes (the apes welded and
// scaled), the finale's chains and effects, and the clock at -3 s.
#include "scenes/shark/shark_scene.h"

#include "assets/mesh.h"
#include "framework/demo_context.h"
#include "math/random.h"
#include "render/effects.h"
#include "render/mesh_slots.h"
#include "render/passes.h"
#include "scenes/common/scene_helpers.h"
#include "scenes/shark/shark_morph.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

namespace {

// Passed as the size argument of all four projector effects, which also share the scene's depth
// slot.
constexpr int32_t kShadowDepthSize = 32;

void loadRenderTextures(SharkScene& scene, DemoContext& ctx) {
    ctx.createRenderTexture(scene.slot(kSharkRipple), kSharkRippleSize, kSharkRippleSize);
    createClampedRenderTexture(ctx, scene.slot(kSharkGlowA), 128, 128);
    ctx.createRenderTexture(scene.slot(kSharkGlowB), 128, 128);
    // The screen copy is created at kSharkScreenCopy as it stands, not through scene.slot like the
    // other four targets. It and glow A are the two made with createClampedRenderTexture.
    createClampedRenderTexture(ctx, kSharkScreenCopy, 1024, 1024);
    ctx.createRenderTexture(scene.slot(kSharkCapture), 1024, 1024);
}

void loadSurfaceTextures(SharkScene& scene, DemoContext& ctx) {
    ctx.loadTexture("textures/blob41b.jpg", scene.slot(kSharkBlob));
    ctx.loadTexture("textures/shadow.jpg", scene.slot(kSharkShadowDisc));
    ctx.loadTexture("textures/border.jpg", scene.slot(kSharkBorder));
    ctx.loadTexture("meshes/holes.jpg", scene.slot(kSharkHoles));
    // The water picture is the only surface texture loaded as a normal map.
    ctx.loadNormalMap("textures/water.jpg", scene.slot(kSharkWaterNormals));
    ctx.loadTexture("textures/fin.jpg", scene.slot(kSharkFin));
    ctx.loadTexture("textures/sharkshadow.jpg", scene.slot(kSharkSharkShadow));
    ctx.loadTexture("textures/line.jpg", scene.slot(kSharkLine));
    ctx.loadTexture("textures/flow.jpg", scene.slot(kSharkFlow));
}

void loadPictureTextures(SharkScene& scene, DemoContext& ctx) {
    ctx.loadTexture("textures/clouds4.jpg", scene.slot(kSharkClouds));
    ctx.loadTextureWithAlpha("textures/clouds3.jpg", "textures/cloud3alpha.jpg",
                             scene.slot(kSharkCloudSprite));
    ctx.loadTexture("textures/polaroid.jpg", scene.slot(kSharkPolaroid));
    ctx.loadTextureWithAlpha("textures/256cw.jpg", "textures/cloudalpha.jpg",
                             scene.slot(kSharkPuff));
    // Loads g1.jpg to g10.jpg into kSharkPhotos + 0 to + 9. Each polaroid picks one of these ten
    // slots with randomInt() % 10, so the count here and there must agree.
    for (int32_t k = 0; k < 10; ++k) {
        const std::string path = "textures/g" + std::to_string(k + 1) + ".jpg";
        ctx.loadTexture(path.c_str(), scene.slot(kSharkPhotos + k));
    }
    ctx.loadTexture("textures/strip.jpg", scene.slot(kSharkTitleStrip));
}

void loadProjectorEffects(SharkScene& scene, DemoContext& ctx) {
    // All four effects share this depth slot. Each call pairs a vertex and fragment file with a
    // mesh file and a mesh slot.
    const int32_t depth = scene.slot(kSharkDepth);
    prepareShadowEffect(ctx, "cgeffects/vertex_projection_curly.cpp",
                        "cgeffects/fragment_projection_curly.cpp", "meshes/curlycurl.3ds",
                        kSharkCurlMesh, depth, kShadowDepthSize, scene.slot(kSharkCurlyProgram));
    prepareShadowEffect(ctx, "cgeffects/vertex_projection_middle.cpp",
                        "cgeffects/fragment_projection_middle.cpp", "meshes/middle.3ds",
                        kSharkMiddleMesh, depth, kShadowDepthSize, scene.slot(kSharkMiddleProgram));
    prepareShadowEffect(ctx, "cgeffects/vertex_projection_middle2.cpp",
                        "cgeffects/fragment_projection_middle2.cpp", "meshes/middle.3ds",
                        kSharkMiddleMesh, depth, kShadowDepthSize,
                        scene.slot(kSharkMiddle2Program));
    prepareShadowEffect(ctx, "cgeffects/vertex_projection_middle2.cpp",
                        "cgeffects/fragment_projection_middle2.cpp", "meshes/shark2.3ds",
                        kSharkSwimmerMesh, depth, kShadowDepthSize,
                        scene.slot(kSharkMiddle2Program));
}

void loadEffect(SharkScene& scene, DemoContext& ctx, const char* vertexFile,
                const char* fragmentFile, int32_t program) {
    // Program ids are scene-relative; the effect pair goes into the slot that scene.slot gives for
    // the id.
    loadEffectPair(ctx, vertexFile, fragmentFile, scene.slot(program));
}

void createChains(SharkScene& scene) {
    // Every chain gets kSharkChainNodes nodes linked by connect(0.2, 15.0, 0.1), and each spring
    // then gets a steady force of 2 towards -z. Where the chains start is not set here; load
    // clears chainsPlaced just after.
    for (SpringChain& chain : scene.chains) {
        chain.create(kSharkChainNodes);
        chain.connect(0.2, 15.0, 0.1);
        for (Spring& spring : chain.springs) {
            spring.force = Vector3(0.0f, 0.0f, -2.0f);
        }
    }
}

bool near(const float* a, const float* b, float tolerance) {
    // Each axis is tested on its own, so the match region is a cube of half-side tolerance. A
    // difference exactly equal to the tolerance does not match.
    return std::fabs(a[0] - b[0]) < tolerance && std::fabs(a[1] - b[1]) < tolerance &&
           std::fabs(a[2] - b[2]) < tolerance;
}

// For every vertex j the first vertex i <= j at its position: vertices are visited in x order,
// so only neighbours within the tolerance in x are compared.
std::vector<uint16_t> firstVertexAtEachPosition(const MeshObject& o, float tolerance) {
    const int32_t n = vertexCount(o);
    std::vector<uint16_t> first(static_cast<size_t>(n));
    // Every vertex starts as its own first vertex and stays so when nothing near it has a lower
    // index.
    std::iota(first.begin(), first.end(), 0);
    std::vector<int32_t> byX(static_cast<size_t>(n));
    std::iota(byX.begin(), byX.end(), 0);
    // Stable, so vertices with equal x stay in index order.
    std::stable_sort(byX.begin(), byX.end(),
                     [&](int32_t a, int32_t b) { return position(o, a)[0] < position(o, b)[0]; });
    for (size_t k = 0; k < byX.size(); ++k) {
        const float* p = position(o, byX[k]);
        for (size_t m = k + 1; m < byX.size(); ++m) {
            const float* q = position(o, byX[m]);
            // The list is in x order, so once the x gap reaches the tolerance no later vertex can
            // be near p.
            if (q[0] - p[0] >= tolerance) {
                break;
            }
            if (near(p, q, tolerance)) {
                // The lower index of a near pair wins, and min keeps the lowest over all pairs.
                // Matches do not chain: take x 0, 0.0008 and 0.0016 with equal y and z and
                // tolerance 0.001. Vertex 1 maps to 0, but vertex 2 maps only to 1, since 0 and 2
                // are 0.0016 apart.
                const int32_t lower = std::min(byX[k], byX[m]);
                const int32_t higher = std::max(byX[k], byX[m]);
                first[higher] = std::min<uint16_t>(first[higher], static_cast<uint16_t>(lower));
            }
        }
    }
    return first;
}

} // namespace

// Welds each object before scaling it, so the tolerance is in the mesh's unscaled units (0.001 at
// load, which is 0.00005 after the 0.05 scale). Only corner indices change: duplicate positions
// stay in the array unreferenced, and vertex counts are kept.
void weldAndScaleMesh(Mesh& mesh, float tolerance, float factor) {
    for (MeshObject& o : mesh.objects) {
        const std::vector<uint16_t> first = firstVertexAtEachPosition(o, tolerance);
        for (uint16_t& corner : o.triangles) {
            // A triangle corner outside the vertex range is left as it is; the morph check that
            // follows at load rejects such a mesh.
            if (corner < first.size()) {
                corner = first[corner];
            }
        }
        for (MeshFace& face : o.faces) {
            for (uint16_t* corner : {&face.a, &face.b, &face.c}) {
                if (*corner < first.size()) {
                    *corner = first[*corner];
                }
            }
        }
        for (float& coordinate : o.positions) {
            coordinate *= factor;
        }
    }
}

// Puts both branch trees back at their seeded roots and zeroes their branch counts. Rebuilds the
// ripple and resets its clock, and brings floatOffset to the origin. load calls it first.
void SharkScene::resetSimulations() {
    branchTreeA = branchRoot(Vector3(0.0f, -2.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f),
                             Vector3(0.8f, 0.0f, 0.0f), 3.0, 1.0, 20063, 0);
    branchTreeB = branchRoot(Vector3(20.0f, -2.0f, -4.0f), Vector3(-0.5f, 0.0f, 0.0f),
                             Vector3(-2.3f, 0.0f, 0.0f), 1.7, 0.6, 45863, 1);
    branchCountA = 0;
    branchCountB = 0;
    ripple = RippleSurface(kSharkRippleSize, kSharkRippleSize, kSharkRippleInterval);
    rippleClock = 0.0;
    rippleInterval = kSharkRippleInterval;
    floatOffset = Vector3(0.0f, 0.0f, 0.0f);
}

void SharkScene::load(DemoContext& ctx) {
    resetSimulations();
    loadRenderTextures(*this, ctx);
    loadSurfaceTextures(*this, ctx);
    // No reseed: these continue the shared sequence of the loads before (a preview of this scene
    // alone therefore scatters other vectors than the full presentation).
    for (Vector3& v : scatterVectors) {
        randomVector(v);
    }
    loadPictureTextures(*this, ctx);
    loadProjectorEffects(*this, ctx);

    ctx.loadMesh(kSharkSharksMesh, 1.0, "meshes/shark3.3ds");
    loadEffect(*this, ctx, "cgeffects/vertex_projection_all_cube2.cpp",
               "cgeffects/fragment_projection_all_cube3.cpp", kSharkCubeProgram);
    ctx.loadMesh(kSharkIntroMesh, 1.0, "meshes/intro.3ds");
    loadEffect(*this, ctx, "cgeffects/vertex_projection_apes.cpp", "cgeffects/fragment_apes.cpp",
               kSharkApesProgram);
    ctx.loadMesh(kSharkApesMesh, 1.0, "meshes/apes.3ds");
    ctx.loadMesh(kSharkMorphFaceMesh, 0.76, "meshes/face2.3ds");
    // Must come after the apes are loaded and before the morph check, so the check sees the welded
    // corners the finale will blend through.
    weldAndScaleMesh(meshSlot(ctx, kSharkApesMesh).mesh, 0.001f, 0.05f);
    checkSharkMorphMeshes(ctx);
    createChains(*this);
    chainsPlaced = false;

    loadEffect(*this, ctx, "cgeffects/vertex_projection_face.cpp", "cgeffects/fragment_face.cpp",
               kSharkFaceProgram);
    loadEffect(*this, ctx, "cgeffects/vertex_projection_face.cpp", "cgeffects/fragment_face2.cpp",
               kSharkFace2Program);
    loadEffect(*this, ctx, "cgeffects/vertex_projection_face.cpp", "cgeffects/fragment_face3.cpp",
               kSharkFace3Program);
    ctx.loadMesh(kSharkFaceMesh, 0.8, "meshes/facebix.3ds");
    ctx.loadMesh(kSharkSurroundMesh, 0.8, "meshes/surround.3ds");
    // The credit slots do not follow the file numbers: cred2 goes to kSharkCredits + 0 and cred1
    // to + 1. Only the fourth has its edges clamped.
    ctx.loadTexture("textures/cred2.jpg", slot(kSharkCredits));
    ctx.loadTexture("textures/cred1.jpg", slot(kSharkCredits + 1));
    ctx.loadTexture("textures/cred3.jpg", slot(kSharkCredits + 2));
    ctx.loadTexture("textures/cred4.jpg", slot(kSharkCredits + 3));
    clampTextureEdges(ctx, slot(kSharkCredits + 3));

    loadFragmentEffect(ctx, "cgeffects/fragment_Blur256.cpp", slot(kSharkBlurProgram));
    loadEffect(*this, ctx, "cgeffects/vertex_projection_middle2.cpp",
               "cgeffects/fragment_projection_box2.cpp", kSharkBox2Program);
    loadEffect(*this, ctx, "cgeffects/vertex_projection_middle2.cpp",
               "cgeffects/fragment_projection_box3.cpp", kSharkBox3Program);
    loadEffect(*this, ctx, "cgeffects/vertex_projection_middle2_shark.cpp",
               "cgeffects/fragment_projection_middle2_shark.cpp", kSharkSharkProgram);
    loadEffect(*this, ctx, "cgeffects/vertex_projection_middle2_shark2.cpp",
               "cgeffects/fragment_projection_middle2_shark2.cpp", kSharkShark2Program);
    startClock();
}
