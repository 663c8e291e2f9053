// Models of the water scene's garden: the water surface and its holder. The music-box half of the
// scene keeps its models in model_water_late.cpp.
#include "pack_asset.h"

#include "common/writer_3ds.h"

std::vector<PackAsset> waterModelAssets() {
    return {};
}
