// DemoContext::loadMesh: reads a model into a mesh slot and loads the textures its materials
// name into the slot's texture range (100000 + 100 x slot + number, normal maps at + 50).
#include "assets/asset_warnings.h"
#include "assets/mesh_textures.h"
#include "assets/model3ds.h"
#include "framework/demo_context.h"

#include <cstdio>

namespace {

void reportProgress(DemoContext& ctx, double step) {
    if (ctx.progressCallback != nullptr) {
        ctx.progressCallback(step);
    }
}

// One number per line to the developer log, when it is open (it opens after loading in the
// shipped order, so normally nothing is written).
void writeLogLine(DemoContext& ctx, size_t value) {
    if (ctx.frameRateLog.is_open()) {
        ctx.frameRateLog << value << std::endl;
    }
}

void scalePositions(Mesh& mesh, double scale) {
    const float factor = static_cast<float>(scale);
    for (MeshObject& object : mesh.objects) {
        for (float& coordinate : object.positions) {
            coordinate *= factor;
        }
    }
}

void logMaterialReferences(DemoContext& ctx, const Mesh& mesh) {
    size_t total = 0;
    for (const MeshObject& object : mesh.objects) {
        total += object.materialRefs.size();
    }
    writeLogLine(ctx, total);
    for (const MeshObject& object : mesh.objects) {
        writeLogLine(ctx, object.materialRefs.size());
    }
}

} // namespace

void DemoContext::loadMesh(int32_t meshSlot, double scale, const char* path) {
    if (meshSlot < 0 || meshSlot >= kMeshSlotCount) {
        std::fprintf(stderr, "Mesh %s: mesh slot %d is outside 0..%d\n", path, meshSlot,
                     kMeshSlotCount - 1);
        return;
    }
    MeshSlot& slot = meshSlots[size_t(meshSlot)];
    reportProgress(*this, 0.2);
    // A missing or unreadable model leaves the mesh empty and the scene draws without it; a
    // damaged one is read as far as it goes. Either way the file is named with its fault.
    const bool loaded = slot.mesh.loadFile(path);
    if (!loaded) {
        const std::string& fault = slot.mesh.fault;
        warnAboutAsset(path, (fault.empty() ? std::string("not a readable 3DS model") : fault) +
                                 "; the scene draws without it");
    } else if (!slot.mesh.fault.empty()) {
        warnAboutAsset(path, slot.mesh.fault + "; read as far as it goes");
    }
    loadReport.push_back({path, meshSlot, 0, 0, kLoadReportMesh});
    scalePositions(slot.mesh, scale);
    logMaterialReferences(*this, slot.mesh);

    const MeshTexturePlan plan = planMeshTextures(slot.mesh);
    slot.textureTable = plan.textureTable;
    for (const std::string& line : plan.refused) {
        std::fprintf(stderr, "Mesh %s: %s\n", path, line.c_str());
    }
    reportProgress(*this, 0.03);

    const int32_t base = kMeshTextureBase + 100 * meshSlot;
    for (const MeshTextureLoad& load : plan.loads) {
        if (load.alphaPath.empty()) {
            loadTexture(load.colourPath.c_str(), base + load.number);
        } else {
            loadTextureWithAlpha(load.colourPath.c_str(), load.alphaPath.c_str(),
                                 base + load.number);
        }
        if (!load.normalPath.empty()) {
            loadNormalMap(load.normalPath.c_str(), base + load.number + kMeshNormalMapOffset);
        }
    }
}
