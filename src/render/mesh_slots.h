// Mesh-slot access for the passes and the object queries. A slot outside 0..999 reads as an empty
// slot that draws nothing and has no objects.
#pragma once

#include "assets/model3ds.h"

#include <cstdint>

struct DemoContext;

MeshSlot& meshSlot(DemoContext& ctx, int32_t slot);
const Mesh& slotMesh(const DemoContext& ctx, int32_t slot);
