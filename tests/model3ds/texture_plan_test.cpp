// The textures a model asks for: shared names load once, BLEND maps take an alpha file, only
// upper-case JPG names load, and no map name may lead a path outside meshes/.
#include "assets/mesh_textures.h"
#include "support/model3ds_fixtures.h"

#include <gtest/gtest.h>

namespace {

TEST(MeshTextures, NameHashIsPlainCrc32XoredWithLength) {
    // CRC-32/POSIX of "123456789" is 0x765E7680 after its final inversion.
    EXPECT_EQ(meshTextureNameHash("123456789"), (0x765E7680u ^ 0xFFFFFFFFu) ^ 9u);
    EXPECT_EQ(meshTextureNameHash(""), 0u);
}

Mesh3ds meshWithMaps(const std::vector<std::pair<std::string, std::string>>& colourAndBump) {
    Model3dsFile m;
    for (size_t i = 0; i < colourAndBump.size(); ++i) {
        Model3dsMaterial mat;
        mat.name = "M" + std::to_string(i);
        mat.textureMap.fileName = colourAndBump[i].first;
        mat.bumpMap.fileName = colourAndBump[i].second;
        m.materials.push_back(mat);
        Model3dsObject o = makeCube("O" + std::to_string(i), 1, false);
        o.groups = {{mat.name, {0, 1}}};
        m.objects.push_back(o);
    }
    Mesh3ds mesh;
    EXPECT_TRUE(loadModel(mesh, m));
    return mesh;
}

TEST(MeshTextures, PlanFollowsMaterialReferences) {
    const Mesh3ds mesh = meshWithMaps({{"BARK.JPG", "BARK_H.JPG"},
                                       {"LEAFBLEND.JPG", ""},
                                       {"BARK.JPG", ""},
                                       {"wood.jpg", ""},
                                       {"", ""},
                                       {"STONE.JPG", ""}});
    const MeshTexturePlan plan = planMeshTextures(mesh);
    // Entries are numbered in order; the second BARK.JPG takes the first one's number, and the
    // reference without a colour map adds no entry.
    EXPECT_EQ(plan.textureTable, (std::vector<int>{0, 1, 0, 3, 4, 0}));
    ASSERT_EQ(plan.loads.size(), 3u);
    EXPECT_EQ(plan.loads[0].colourPath, "meshes/BARK.JPG");
    EXPECT_EQ(plan.loads[0].normalPath, "meshes/BARK_H.JPG");
    EXPECT_EQ(plan.loads[0].alphaPath, "");
    EXPECT_EQ(plan.loads[1].colourPath, "meshes/LEAFBLEND.JPG");
    EXPECT_EQ(plan.loads[1].alphaPath, "meshes/alphaLEAFBLEND.JPG");
    EXPECT_EQ(plan.loads[2].number, 4);
    EXPECT_EQ(plan.loads[2].colourPath, "meshes/STONE.JPG");
    EXPECT_TRUE(plan.refused.empty());
}

TEST(MeshTextures, NamesThatLeaveTheMeshFolderAreRefused) {
    const Mesh3ds mesh = meshWithMaps({{"../../etc/X.JPG", ""},
                                       {"sub/ROCK.JPG", ""},
                                       {"C:\\ROCK2.JPG", ""},
                                       {"SAFE.JPG", "../BUMP.JPG"},
                                       {"..JPG", ""}});
    const MeshTexturePlan plan = planMeshTextures(mesh);
    ASSERT_EQ(plan.loads.size(), 1u);
    EXPECT_EQ(plan.loads[0].colourPath, "meshes/SAFE.JPG");
    EXPECT_EQ(plan.loads[0].normalPath, "");
    EXPECT_EQ(plan.refused.size(), 5u);
}

TEST(MeshTextures, NoMoreColourMapsThanTheirSlots) {
    std::vector<std::pair<std::string, std::string>> maps;
    for (int i = 0; i < kMeshColourMapSlots + 2; ++i) {
        maps.push_back({"T" + std::to_string(i) + ".JPG", ""});
    }
    const MeshTexturePlan plan = planMeshTextures(meshWithMaps(maps));
    EXPECT_EQ(plan.loads.size(), size_t(kMeshColourMapSlots));
    EXPECT_EQ(plan.refused.size(), 2u);
}

} // namespace
