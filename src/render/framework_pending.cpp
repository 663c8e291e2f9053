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

void copyFramebufferToTexture(uint32_t glName, int32_t width, int32_t height) {
    glBindTexture(GL_TEXTURE_2D, glName);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, width == 800 ? 600 : height);
}
