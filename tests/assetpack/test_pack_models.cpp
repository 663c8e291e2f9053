// The pack's models load with the program's own 3DS reader, and every texture their materials
// name is in the pack.
#include "pack_support.h"

#include "assets/mesh_textures.h"
#include "assets/model3ds.h"

using namespace packtest;

// Each manifest model present in the run directory must load, hold at least one object and have no
// refused texture loads. Models missing from the directory are skipped, so the counter checked at
// the end confirms that at least one model was actually examined.
TEST(PackModels, EveryModelLoadsAndItsTexturesArePresent) {
    REQUIRE_PACK();
    int models = 0;
    for (const ManifestEntry& e : kManifest) {
        if (e.kind != ManifestKind::Model || !fs::exists(runDir() / e.path)) {
            continue;
        }
        SCOPED_TRACE(e.path);
        ++models;
        Mesh3ds mesh;
        ASSERT_TRUE(mesh.loadFile((runDir() / e.path).c_str()));
        EXPECT_FALSE(mesh.objects.empty());
        const MeshTexturePlan plan = planMeshTextures(mesh);
        EXPECT_TRUE(plan.refused.empty());
        for (const MeshTextureLoad& load : plan.loads) {
            // The colour, alpha and normal paths of every planned load are checked together. An
            // empty path means that map is not used and passes.
            for (const std::string& t : {load.colourPath, load.alphaPath, load.normalPath}) {
                EXPECT_TRUE(t.empty() || fs::exists(runDir() / t)) << t;
            }
        }
    }
    EXPECT_GE(models, 1) << "the logo scene's light test at least";
}

TEST(PackModels, LightTestHoldsAFloorWithBlocksAndAPillar) {
    REQUIRE_PACK();
    Mesh3ds mesh;
    ASSERT_TRUE(mesh.loadFile((runDir() / "meshes/lighttest.3ds").c_str()));
    std::vector<std::string> names;
    for (const MeshObject& o : mesh.objects) {
        names.push_back(o.name);
        EXPECT_FALSE(o.triangles.empty()) << o.name;
    }
    // Vector equality is exact, so a renamed, reordered, extra or missing object fails the test,
    // not only a missing one.
    EXPECT_EQ(names, (std::vector<std::string>{"floor", "block0", "block1", "block2", "block3",
                                               "pillar"}));
    EXPECT_EQ(mesh.materials.size(), 3u);
}
