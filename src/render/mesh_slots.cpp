/*
 * Maps a slot index to the context's own meshSlots array; each out-of-range index gets one shared
 * blank slot, reset at every such call.
 */
#include "render/mesh_slots.h"

#include "framework/demo_context.h"

MeshSlot& meshSlot(DemoContext& ctx, int32_t slot) {
    static MeshSlot empty;
    if (slot < 0 || slot >= DemoContext::kMeshSlotCount) {
        empty = MeshSlot();
        return empty;
    }
    return ctx.meshSlots[slot];
}

const Mesh& slotMesh(const DemoContext& ctx, int32_t slot) {
    return meshSlot(const_cast<DemoContext&>(ctx), slot).mesh;
}
