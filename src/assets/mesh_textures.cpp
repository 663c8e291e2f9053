/*
 * Turns a loaded mesh's material references into a texture plan. collectEntries makes one entry
 * for each object material reference that names a colour map, and numbers it by the first earlier
 * entry whose name hash matches. planMeshTextures copies those numbers into the texture table,
 * then emits at most one load per number, building paths under meshes/ and recording a refusal
 * line for each name it will not load. Nothing here opens files or touches GL.
 */
#include "assets/mesh_textures.h"

#include <algorithm>

uint32_t meshTextureNameHash(const std::string& name) {
    uint32_t crc = 0;
    for (unsigned char c : name) {
        crc ^= uint32_t(c) << 24;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        }
    }
    return crc ^ static_cast<uint32_t>(name.size());
}

bool isPlainMapName(const std::string& name) {
    return name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos;
}

namespace {

struct TextureEntry {
    std::string colourName;
    std::string bumpName;
    uint32_t hash;
    int number;
};

// One entry per reference that has a valid material index and a non-empty colour map name; skipped
// references still count in `references`. Numbers are entry positions, not dense: maps A, A, B
// give numbers 0, 0, 2.
std::vector<TextureEntry> collectEntries(const Mesh& mesh, size_t& references) {
    std::vector<TextureEntry> entries;
    references = 0;
    for (const MeshObject& o : mesh.objects) {
        for (int ref : o.materialRefs) {
            ++references;
            if (ref < 0 || static_cast<size_t>(ref) >= mesh.materials.size()) {
                continue;
            }
            const MeshMaterial& m = mesh.materials[ref];
            if (m.textureMap.fileName.empty()) {
                continue;
            }
            const uint32_t hash = meshTextureNameHash(m.textureMap.fileName);
            int number = static_cast<int>(entries.size());
            for (const TextureEntry& earlier : entries) {
                if (earlier.hash == hash) {
                    number = earlier.number;
                    break;
                }
            }
            entries.push_back({m.textureMap.fileName, m.bumpMap.fileName, hash, number});
        }
    }
    return entries;
}

} // namespace

MeshTexturePlan planMeshTextures(const Mesh& mesh) {
    MeshTexturePlan plan;
    size_t references = 0;
    const std::vector<TextureEntry> entries = collectEntries(mesh, references);
    // The table's first entries.size() slots take the entries' numbers in entry order; any
    // remaining slots stay 0.
    plan.textureTable.assign(references, 0);
    for (size_t k = 0; k < entries.size() && k < references; ++k) {
        plan.textureTable[k] = entries[k].number;
    }
    std::vector<int> planned;
    for (const TextureEntry& e : entries) {
        // Each number is planned only once, from its first entry, so that entry's colour and bump
        // names decide the load.
        if (std::find(planned.begin(), planned.end(), e.number) != planned.end()) {
            continue;
        }
        planned.push_back(e.number);
        // Case-sensitive substring test anywhere in the name: "WALL.JPG" passes, while "wall.jpg"
        // is skipped without a refusal line.
        if (e.colourName.find("JPG") == std::string::npos) {
            continue; // only upper-case .JPG names are shipped textures
        }
        if (!isPlainMapName(e.colourName)) {
            plan.refused.push_back("map name '" + e.colourName + "' leaves meshes/: not loaded");
            continue;
        }
        // Numbers are entry positions, so this limit can be reached with fewer than 50 distinct
        // maps when many references come before a new one.
        if (e.number >= kMeshColourMapSlots) {
            plan.refused.push_back("map '" + e.colourName + "': more than " +
                                   std::to_string(kMeshColourMapSlots) +
                                   " textures in one mesh, not loaded");
            continue;
        }
        MeshTextureLoad load;
        load.number = e.number;
        load.colourPath = "meshes/" + e.colourName;
        if (e.colourName.find("BLEND") != std::string::npos) {
            load.alphaPath = "meshes/alpha" + e.colourName;
        }
        if (!e.bumpName.empty()) {
            if (isPlainMapName(e.bumpName)) {
                load.normalPath = "meshes/" + e.bumpName;
            } else {
                plan.refused.push_back("bump map name '" + e.bumpName +
                                       "' leaves meshes/: not loaded");
            }
        }
        plan.loads.push_back(load);
    }
    return plan;
}
