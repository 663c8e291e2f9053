// DemoContext::loadMesh on real GL: the textures a model names land in its slot range, with the
// progress calls, report entries, scaling and log lines around them.
#include "common/writer_3ds.h"
#include "texture_fixture.h"

#include <fstream>
#include <sstream>

using textest::LoaderTest;
using textest::solidImage;
using textest::writeScrambledJpeg;

namespace {

// Builds a material whose colour map is texture and whose bump map is bump; an empty string leaves
// that map's file name empty, which the untextured "plain" material and the bump-less materials
// below depend on.
Model3dsMaterial material(const std::string& name, const std::string& texture,
                          const std::string& bump = "") {
    Model3dsMaterial m;
    m.name = name;
    m.textureMap.fileName = texture;
    m.bumpMap.fileName = bump;
    return m;
}

// One small grid object per material, in order, each with a single material group.
Model3dsFile modelWith(const std::vector<Model3dsMaterial>& materials) {
    Model3dsFile model;
    model.materials = materials;
    for (size_t i = 0; i < materials.size(); ++i) {
        Model3dsObject object = makeGrid("obj" + std::to_string(i), 1, 1, 1.0f);
        Model3dsGroup group;
        group.material = materials[i].name;
        // Every face of the grid joins the single group, so the whole object is drawn with
        // material i.
        for (uint16_t f = 0; f < object.faces.size(); ++f) {
            group.faces.push_back(f);
        }
        object.groups = {group};
        model.objects.push_back(object);
    }
    model.nodes.clear();
    return model;
}

// Writes the model as the loader expects to find it: serialised by write3ds, scrambled with the
// asset mask, under a parent directory created on demand.
void writeScrambledModel(const std::string& path, const Model3dsFile& model) {
    std::vector<uint8_t> bytes = write3ds(model);
    scrambleBytes(bytes, assetScrambleMask);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // ASSERT_TRUE in a void helper returns only from the helper; the failure is recorded but the
    // calling test goes on.
    ASSERT_TRUE(writeFile(path, bytes));
}

} // namespace

TEST_F(LoaderTest, MeshTexturesAreNumberedSharedAndLoadedByTheirNames) {
    writeScrambledJpeg(path("meshes/WOOD.JPG"), solidImage(8, 8, 3, 90));
    writeScrambledJpeg(path("meshes/BUMP.JPG"), solidImage(8, 8, 3, 50));
    writeScrambledJpeg(path("meshes/LEAFBLEND.JPG"), solidImage(8, 8, 3, 160));
    writeScrambledJpeg(path("meshes/alphaLEAFBLEND.JPG"), solidImage(8, 8, 3, 200));
    writeScrambledJpeg(path("meshes/stone.jpg"), solidImage(8, 8, 3, 10));
    writeScrambledModel(path("meshes/scene.3ds"),
                        modelWith({material("a", "WOOD.JPG", "BUMP.JPG"), material("b", "WOOD.JPG"),
                                   material("plain", ""), material("c", "LEAFBLEND.JPG"),
                                   material("d", "stone.jpg")}));
    const int slot = 7;
    // Each mesh slot owns a block of 100 texture names, so slot 7 starts at kMeshTextureBase +
    // 700.
    const int base = kMeshTextureBase + 100 * slot;
    ctx.loadMesh(slot, 1.0, "meshes/scene.3ds");

    // Entries: WOOD 0, WOOD again -> 0, LEAFBLEND 2, stone 3; the untextured reference makes no
    // entry, so the table (one int per reference) is filled from the front.
    EXPECT_EQ(ctx.meshSlots[slot].textureTable, (std::vector<int>{0, 0, 2, 3, 0}));
    EXPECT_NE(ctx.textureNames[base + 0], 0u);
    EXPECT_NE(ctx.textureNames[base + 0 + kMeshNormalMapOffset], 0u);
    EXPECT_NE(ctx.textureNames[base + 2], 0u);
    // No entry in the table above is numbered 1, because the repeated WOOD reference reuses 0, so
    // the name at base + 1 stays unused.
    EXPECT_EQ(ctx.textureNames[base + 1], 0u);
    EXPECT_EQ(ctx.textureNames[base + 3], 0u); // lower-case "jpg" is never loaded

    std::vector<std::string> reported;
    for (const LoadReportEntry& e : ctx.loadReport) {
        reported.push_back(e.name + " " + std::to_string(e.slot) + " " + std::to_string(e.kind));
    }
    EXPECT_EQ(reported,
              (std::vector<std::string>{
                  "meshes/scene.3ds 7 1", "meshes/WOOD.JPG " + std::to_string(base) + " 0",
                  "meshes/BUMP.JPG " + std::to_string(base + 50) + " 0",
                  "meshes/LEAFBLEND.JPG " + std::to_string(base + 2) + " 0"}));
    // The mesh itself makes the 0.2 and 0.03 steps, as the missing-model test shows; WOOD and
    // LEAFBLEND add 0.1 each, while BUMP (a normal map) and the never-loaded stone.jpg add none.
    EXPECT_EQ(textest::progressSteps(), (std::vector<double>{0.2, 0.03, 0.1, 0.1}));

    // The BLEND texture carries the alpha picture's green from row 1 up.
    const textest::TextureImage leaf = textest::readTexture(ctx.textureNames[base + 2], GL_RGBA);
    // Texel 0 lies in texture row 0, whose alpha stays 0; the texel at x 1, row 2 must carry the
    // alpha picture's 200, within 1 for JPEG rounding.
    EXPECT_EQ(leaf.texels[3], 0);
    EXPECT_NEAR(leaf.texels[(8 * 2 + 1) * 4 + 3], 200, 1);
}

TEST_F(LoaderTest, MeshScaleMultipliesEveryPositionAndLogLinesCountReferences) {
    writeScrambledModel(path("meshes/plain.3ds"),
                        modelWith({material("a", ""), material("b", ""), material("c", "")}));
    // The unscaled load into slot 8 is the reference; the log is opened only after it, so
    // developer.log holds the lines of the slot-9 load alone.
    ctx.loadMesh(8, 1.0, "meshes/plain.3ds");
    ctx.frameRateLog.open(path("developer.log"));
    ctx.loadMesh(9, 2.5, "meshes/plain.3ds");
    ctx.frameRateLog.close();

    const Mesh& one = ctx.meshSlots[8].mesh;
    const Mesh& scaled = ctx.meshSlots[9].mesh;
    // Three objects, one per material, as modelWith builds them.
    ASSERT_EQ(scaled.objects.size(), 3u);
    for (size_t o = 0; o < one.objects.size(); ++o) {
        ASSERT_EQ(scaled.objects[o].positions.size(), one.objects[o].positions.size());
        for (size_t i = 0; i < one.objects[o].positions.size(); ++i) {
            // Each coordinate must be the scale-1 value times 2.5, so a 1.0 at scale 1 reads 2.5
            // here.
            EXPECT_FLOAT_EQ(scaled.objects[o].positions[i], one.objects[o].positions[i] * 2.5f);
        }
    }
    EXPECT_EQ(tvtest::readFile(path("developer.log")), "3\n1\n1\n1\n");
}

TEST_F(LoaderTest, MissingModelLeavesAnEmptySlotAndGoesOn) {
    ctx.loadMesh(10, 1.0, "meshes/none.3ds");
    // The slot is left empty, and the load still makes one mesh report entry and the mesh's own
    // two progress steps.
    EXPECT_TRUE(ctx.meshSlots[10].mesh.objects.empty());
    EXPECT_TRUE(ctx.meshSlots[10].textureTable.empty());
    ASSERT_EQ(ctx.loadReport.size(), 1u);
    EXPECT_EQ(ctx.loadReport[0].kind, kLoadReportMesh);
    EXPECT_EQ(textest::progressSteps(), (std::vector<double>{0.2, 0.03}));
}

TEST_F(LoaderTest, ModelTextureNamesCannotLeaveTheDataDirectory) {
    // A readable picture outside meshes/ that a hostile name points at.
    writeScrambledJpeg(path("SECRET.JPG"), solidImage(8, 8, 3, 1));
    writeScrambledJpeg(path("meshes/OK.JPG"), solidImage(8, 8, 3, 1));
    writeScrambledModel(
        path("meshes/hostile.3ds"),
        modelWith({material("a", "../SECRET.JPG"), material("b", "OK.JPG", "../SECRET.JPG")}));
    ::testing::internal::CaptureStderr();
    // stderr is captured around the load so the rejected name can be searched for in it.
    ctx.loadMesh(11, 1.0, "meshes/hostile.3ds");
    const std::string log = ::testing::internal::GetCapturedStderr();
    // Slot 11 starts 1100 names past kMeshTextureBase.
    const int base = kMeshTextureBase + 1100;
    // Entry 0 names ../SECRET.JPG, which leads out of meshes/, so nothing is loaded for it even
    // though that file exists and is readable.
    EXPECT_EQ(ctx.textureNames[base + 0], 0u);
    EXPECT_NE(ctx.textureNames[base + 1], 0u);
    // The bump map of entry 1 is refused in the same way, while its colour map OK.JPG is loaded.
    EXPECT_EQ(ctx.textureNames[base + 1 + kMeshNormalMapOffset], 0u);
    EXPECT_NE(log.find("../SECRET.JPG"), std::string::npos) << log;
}
