// Which textures a loaded model's materials need, and in which texture slots: the pure half of
// loading a mesh slot, so the GL side only has to run the loads it is given.
#pragma once

#include "assets/mesh.h"

#include <cstdint>
#include <string>
#include <vector>

struct MeshTextureLoad {
    int number = 0;         // colour map in slot base + number, normal map in base + number + 50
    std::string colourPath; // "meshes/" + map name
    std::string alphaPath;  // "meshes/alpha" + map name for BLEND maps, else empty
    std::string normalPath; // "meshes/" + bump map name, empty without a usable bump map
};

struct MeshTexturePlan {
    std::vector<int> textureTable;      // one texture number per material reference
    std::vector<MeshTextureLoad> loads; // in load order, each number once
    std::vector<std::string> refused;   // one line per map name that is not loaded, and why
};

// Colour maps share one texture when the hashes of their names match.
constexpr int kMeshColourMapSlots = 50;

// MSB-first CRC-32 (polynomial 0x04C11DB7, initial 0, no reflection, no final inversion) of the
// name's bytes, XORed with its length.
uint32_t meshTextureNameHash(const std::string& name);

// A map name is used to build a path only when it stays inside meshes/: no path separator, no "..".
bool isPlainMapName(const std::string& name);

MeshTexturePlan planMeshTextures(const Mesh& mesh);
