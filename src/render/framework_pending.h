// Mesh-slot access for the passes and queries, and stand-ins for the framework's texture copy and
// mesh loading, which are being finished alongside; each stand-in gives way to the framework's
// own routine when it lands.
#pragma once

#include "assets/model3ds.h"

#include <cstdint>

struct DemoContext;

// The mesh slot; a slot outside 0..999 yields an empty slot that draws nothing.
MeshSlot& meshSlot(DemoContext& ctx, int32_t slot);
const Mesh& slotMesh(const DemoContext& ctx, int32_t slot);

void loadMeshIntoSlot(DemoContext& ctx, int32_t slot, double scale, const char* path);

// The lower-left width x h of the read buffer into the lower-left of the texture (h = 600 when
// width is 800, else height).
void copyFramebufferToTexture(uint32_t glName, int32_t width, int32_t height);
