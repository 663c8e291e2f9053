// 3DS models of the pack, written with the shared chunk writer. Each scene adds its models here,
// built with the mesh builders of common/mesh_builder.h and written with write3dsChecked().
// A material's texture map is loaded from "meshes/" + its name, and only when the name contains
// "JPG" in capitals: a model that names one needs that file in the texture catalog as well.
#include "model_island.h"
#include "pack_asset.h"

#include "common/mesh_builder.h"
#include "common/writer_3ds.h"

#include <cmath>

namespace {

void useMaterial(Model3dsObject& o, const std::string& material) {
    Model3dsGroup group;
    group.material = material;
    for (size_t f = 0; f < o.faces.size(); ++f) {
        group.faces.push_back(uint16_t(f));
    }
    o.groups = {group};
}

// Scales a shape's local vertices before it is placed.
void scaleVertices(Model3dsObject& o, float sx, float sy, float sz) {
    for (auto& v : o.vertices) {
        v = {v[0] * sx, v[1] * sy, v[2] * sz};
    }
}

// The logo scene's light test: a floor with blocks and a pillar for the projector to fall on.
Bytes lightTest() {
    Model3dsFile file;
    file.materials = {colourMaterial("FLOOR", {0.55f, 0.55f, 0.6f}, 0.1f),
                      colourMaterial("BLOCK", {0.85f, 0.6f, 0.35f}, 0.4f),
                      colourMaterial("PILLAR", {0.4f, 0.6f, 0.9f}, 0.7f)};
    Model3dsObject floor = makeGrid("floor", 12, 12, 8.0f);
    useMaterial(floor, "FLOOR");
    file.objects.push_back(floor);
    const float blocks[4][4] = {// x, y, size, turn (radians about z)
                                {-1.8f, -1.2f, 1.0f, 0.3f},
                                {1.5f, -0.8f, 0.7f, -0.5f},
                                {0.3f, 1.7f, 1.3f, 0.9f},
                                {-2.4f, 2.0f, 0.5f, 0.1f}};
    for (int i = 0; i < 4; ++i) {
        Model3dsObject block = makeCube("block" + std::to_string(i), blocks[i][2], false);
        const float c = std::cos(blocks[i][3]), s = std::sin(blocks[i][3]);
        placeObject(block, {c, s, 0}, {-s, c, 0}, {0, 0, 1},
                    {blocks[i][0], blocks[i][1], 0.5f * blocks[i][2]});
        useMaterial(block, "BLOCK");
        file.objects.push_back(block);
    }
    Model3dsObject pillar = makeCube("pillar", 1.0f, false);
    scaleVertices(pillar, 0.5f, 0.5f, 3.0f);
    placeObject(pillar, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2.2f, 1.6f, 1.5f});
    useMaterial(pillar, "PILLAR");
    file.objects.push_back(pillar);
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

// The scenes' model files (model_<scene>.cpp).
Bytes moonHouseModel();
Bytes moonSphereModel();
Bytes twirlShellModel();
Bytes twirlHolderModel();
Bytes twirlBoxModel();
std::vector<PackAsset> waterModelAssets();     // model_water.cpp
std::vector<PackAsset> waterLateModelAssets(); // model_water_late.cpp
Bytes sharkCurlModel();
Bytes sharkMiddleModel();
Bytes sharkSwimmerModel();
Bytes sharkSharksModel();
Bytes sharkIntroModel();
Bytes sharkFaceModel();
Bytes sharkMorphFaceModel();
Bytes sharkSurroundModel();
Bytes sharkApesModel();

std::vector<PackAsset> modelAssets() {
    std::vector<PackAsset> models = {modelAsset("meshes/lighttest.3ds", lightTest),
                                     modelAsset("meshes/house1.3ds", moonHouseModel),
                                     modelAsset("meshes/moon.3ds", moonSphereModel),
                                     modelAsset("meshes/twirl-empty.3ds", twirlShellModel),
                                     modelAsset("meshes/holderdown.3ds", twirlHolderModel),
                                     modelAsset("meshes/curlybox.3ds", twirlBoxModel),
                                     modelAsset("meshes/curlycurl.3ds", sharkCurlModel),
                                     modelAsset("meshes/middle.3ds", sharkMiddleModel),
                                     modelAsset("meshes/shark2.3ds", sharkSwimmerModel),
                                     modelAsset("meshes/shark3.3ds", sharkSharksModel),
                                     modelAsset("meshes/intro.3ds", sharkIntroModel),
                                     modelAsset("meshes/apes.3ds", sharkApesModel),
                                     modelAsset("meshes/facebix.3ds", sharkFaceModel),
                                     modelAsset("meshes/surround.3ds", sharkSurroundModel),
                                     modelAsset("meshes/face2.3ds", sharkMorphFaceModel)};
    for (std::vector<PackAsset> scene :
         {islandModelAssets(), waterModelAssets(), waterLateModelAssets()}) {
        models.insert(models.end(), scene.begin(), scene.end());
    }
    return models;
}
