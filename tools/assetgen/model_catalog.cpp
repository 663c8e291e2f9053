// 3DS models of the pack, written with the shared chunk writer.
#include "pack_asset.h"

std::vector<PackAsset> modelAssets() {
    return {};
}
