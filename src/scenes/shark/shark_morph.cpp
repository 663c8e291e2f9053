/*
 * Holds the load-time check of the two morph meshes and the per-frame blend that writes into their
 * object 0. checkSharkMorphMeshes runs morphFramesUsable once on each mesh, reports a failure, and
 * stores the verdicts in a file-level record. sharkMorphUsable reads those verdicts back by mesh
 * slot. morphIntoBaseObject relies on a passing verdict for every index it uses: it reads objects
 * a and b and writes object 0 at the same face-corner position. The check must therefore run after
 * the meshes are loaded and before any blend.
 */
#include "scenes/shark/shark_morph.h"

#include "assets/mesh.h"
#include "framework/demo_context.h"
#include "render/mesh_slots.h"
#include "scenes/shark/shark_scene.h"

#include <cstdio>
#include <string>

namespace {

// The last check's verdicts, by mesh slot.
struct MorphVerdicts {
    bool apes = false;
    bool face = false;
};
// False until checkSharkMorphMeshes runs; each later check overwrites both verdicts.
MorphVerdicts verdicts;

bool cornersInRange(const MeshObject& o) {
    const int32_t vertices = vertexCount(o);
    for (const uint16_t corner : o.triangles) {
        if (corner >= vertices) {
            return false;
        }
    }
    return true;
}

// Checks one morph mesh and says so when it fails.
bool checkMorphMesh(DemoContext& ctx, int32_t slot, int32_t lastObject, const char* file) {
    std::string problem;
    if (morphFramesUsable(slotMesh(ctx, slot), lastObject, &problem)) {
        return true;
    }
    std::fprintf(stderr, "Mesh %s: %s; drawn without its morph\n", file, problem.c_str());
    if (ctx.loadReportFile.is_open()) {
        ctx.loadReportFile << file << " " << slot << " position: " << problem
                           << "; drawn without its morph\n";
    }
    return false;
}

} // namespace

bool morphFramesUsable(const Mesh& mesh, int32_t lastObject, std::string* problem) {
    auto fail = [&](const std::string& why) {
        if (problem != nullptr) {
            *problem = why;
        }
        return false;
    };
    // Objects 0 to lastObject must exist, so the count must exceed lastObject: the face's last
    // object 11 needs at least 12 objects.
    if (objectCount(mesh) <= lastObject) {
        return fail("the morph reads objects 0 to " + std::to_string(lastObject) +
                    ", the model has " + std::to_string(objectCount(mesh)));
    }
    const MeshObject& base = object(mesh, 0);
    if (!cornersInRange(base)) {
        return fail("object 0 has a face corner beyond its vertices");
    }
    for (int32_t i = 1; i <= lastObject; ++i) {
        const MeshObject& o = object(mesh, i);
        // Every frame is compared with object 0 only. Matching counts are what let the blend walk
        // the same corner positions in all three objects.
        if (faceCount(o) != faceCount(base) || vertexCount(o) != vertexCount(base)) {
            return fail("object " + std::to_string(i) + " has " + std::to_string(faceCount(o)) +
                        " faces and " + std::to_string(vertexCount(o)) +
                        " vertices, object 0 has " + std::to_string(faceCount(base)) + " and " +
                        std::to_string(vertexCount(base)));
        }
        if (!cornersInRange(o)) {
            return fail("object " + std::to_string(i) + " has a face corner beyond its vertices");
        }
    }
    return true;
}

void morphIntoBaseObject(Mesh& mesh, int32_t a, int32_t b, float f) {
    MeshObject& base = mesh.objects[0];
    const MeshObject& from = object(mesh, a);
    const MeshObject& to = object(mesh, b);
    const float g = 1.0f - f;
    const size_t corners = from.triangles.size();
    // Corners follow object a's triangle list. A vertex of object 0 used at several corners is
    // written once per corner and keeps the last value. With f = 0.25, a corner at x 2 in a and 6
    // in b gives 0.75·2 + 0.25·6 = 3.
    for (size_t c = 0; c < corners; ++c) {
        const float* p = position(from, from.triangles[c]);
        const float* q = position(to, to.triangles[c]);
        float* out = base.positions.data() + 3 * size_t{base.triangles[c]};
        out[0] = g * p[0] + f * q[0];
        out[1] = g * p[1] + f * q[1];
        out[2] = g * p[2] + f * q[2];
    }
}

void checkSharkMorphMeshes(DemoContext& ctx) {
    verdicts.apes = checkMorphMesh(ctx, kSharkApesMesh, kApeMorphLastObject, "meshes/apes.3ds");
    verdicts.face =
        checkMorphMesh(ctx, kSharkMorphFaceMesh, kFaceMorphLastObject, "meshes/face2.3ds");
}

bool sharkMorphUsable(int32_t meshSlot) {
    if (meshSlot == kSharkApesMesh) {
        return verdicts.apes;
    }
    if (meshSlot == kSharkMorphFaceMesh) {
        return verdicts.face;
    }
    return false;
}
