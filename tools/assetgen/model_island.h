// The island scene's stand-in models: "meshes/island.3ds", "meshes/fan.3ds" (also the twirl
// scene's), "meshes/saw.3ds" and "meshes/thequad.3ds".
#pragma once

#include "pack_asset.h"

#include <vector>

std::vector<PackAsset> islandModelAssets();
