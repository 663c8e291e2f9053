// Models of the water scene's garden: the water surface and its holder. The scene stands both on
// a stalk tip with the tip direction as local z, the holder with a proper basis and the water
// with its side axis negated (a mirror); the music-box half of the scene keeps its models in
// model_water_late.cpp.
#include "pack_asset.h"

#include "common/mesh_builder.h"
#include "common/writer_3ds.h"

#include <vector>

namespace {

// The holder's profile as (r, z): from the foot's centre out and up the outside to the lip, then
// down the inside back to the axis. The stalk below it flares to a radius of about 2, so the foot
// covers it; the inside is 3.7 wide at the water level z = 0.
const std::vector<Vec2> kHolderProfile = {
    {0.0f, -1.9f}, {1.6f, -1.9f}, {2.4f, -1.75f}, {3.2f, -1.25f}, {3.8f, -0.5f},
    {4.15f, 0.3f}, {4.3f, 0.85f}, {4.05f, 0.95f}, {3.9f, 0.6f},   {3.6f, -0.2f},
    {3.0f, -0.9f}, {2.2f, -1.3f}, {1.1f, -1.45f}, {0.0f, -1.5f}};

constexpr float kWaterRadius = 3.5f;

// A bowl round the local z axis; its faces are ordered from the foot up, so the holder builds up
// from the stalk to the lip as more of it is drawn.
Bytes holder() {
    MeshBuild bowl = lathe(kHolderProfile, 40, 35.0f);
    orderFacesBy(bowl, [](const Vec3& centre) { return centre[2]; });
    Model3dsFile file;
    file.objects.push_back(toObject(bowl, "holder"));
    return write3dsChecked(file);
}

// A disc in the local x-y plane with planar texture coordinates for the ripples. The scene draws
// it through a mirroring basis (side axis negated), which turns every face round; so that it
// shows from the holder's open side (+z) with back faces culled, its faces are wound to face -z
// here. Its faces run from the centre outwards, so the water spreads from the middle as more of
// it is drawn.
Bytes water() {
    MeshBuild surface = disc(kWaterRadius, 48, 5, {0.0f, 0.0f, -1.0f});
    Model3dsFile file;
    file.objects.push_back(toObject(surface, "water"));
    return write3dsChecked(file);
}

PackAsset modelAsset(const char* path, Bytes (*make)()) {
    PackAsset a;
    a.path = path;
    a.group = AssetGroup::Model;
    a.build = make;
    return a;
}

} // namespace

std::vector<PackAsset> waterModelAssets() {
    return {modelAsset("meshes/water.3ds", water), modelAsset("meshes/waterholder.3ds", holder)};
}
