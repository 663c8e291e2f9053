// Stand-ins for the texture copy and mesh-slot storage of the framework, which is being finished
// alongside; each is replaced by the framework's own routine when it lands.
#pragma once

#include "assets/model3ds.h"

#include <cstdint>

struct DemoContext;

constexpr int32_t kMeshSlots = 1000;

// The mesh slot; a slot outside 0..999 yields an empty slot that draws nothing.
MeshSlot& meshSlot(DemoContext& ctx, int32_t slot);
const Mesh& slotMesh(const DemoContext& ctx, int32_t slot);

void loadMeshIntoSlot(DemoContext& ctx, int32_t slot, double scale, const char* path);

// The lower-left width x h of the read buffer into the lower-left of the texture (h = 600 when
// width is 800, else height).
void copyFramebufferToTexture(uint32_t glName, int32_t width, int32_t height);
