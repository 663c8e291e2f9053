/*
 * Keeps every mesh slot in one table of kMeshSlots entries, created on first use and shared by all
 * contexts whatever context is passed. Slots are handed out by index, and mesh files are loaded
 * into a slot's mesh.
 */
#include "render/framework_pending.h"

#include "framework/demo_context.h"

#include <GL/gl.h>

#include <vector>

namespace {

std::vector<MeshSlot>& slots() {
    static std::vector<MeshSlot> table(kMeshSlots);
    return table;
}

} // namespace

MeshSlot& meshSlot(DemoContext&, int32_t slot) {
    static MeshSlot empty;
    if (slot < 0 || slot >= kMeshSlots) {
        // Each out-of-range call resets the blank slot, so earlier writes through it do not carry
        // over.
        empty = MeshSlot();
        return empty;
    }
    return slots()[slot];
}

const Mesh& slotMesh(const DemoContext& ctx, int32_t slot) {
    return meshSlot(const_cast<DemoContext&>(ctx), slot).mesh;
}

void loadMeshIntoSlot(DemoContext& ctx, int32_t slot, double, const char* path) {
    meshSlot(ctx, slot).mesh.loadFile(path);
}

// copyFramebufferToTexture is the framework's own now (src/assets/textures_gl.cpp).
